/*
 * Finds the encoder program and runs it once per file under a time limit that grows with the
 * audio's length. The search tries the named path, the executable's folder and then the search
 * path, and yields an empty file when nothing matches, which callers must test before running it.
 * A run counts only if both the exit and the output file are good; otherwise the output is
 * removed.
 */
#include "desktop/render/LameMp3Encoder.h"

#include "desktop/plugins/probing/PluginChildRunner.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace qo::desktop
{

namespace
{
    constexpr const char* lameProgramName = "lame";
    constexpr int lameBaseTimeLimitMilliseconds = 30000;
    // LAME encodes far faster than real time on any machine this runs on; a limit of the audio's
    // own length on top of the base is only reached by a program that hangs.
    constexpr double lameMillisecondsPerAudioSecond = 1000.0;
} // namespace

juce::File findLameExecutableIn (const juce::String& lamePathVariable, const juce::File& executableFolder,
                                 const juce::String& pathVariable)
{
    // A relative path is passed over, not resolved against the working folder; a name that leads
    // to no file falls through to the next place.
    if (const auto named = lamePathVariable.trim(); named.isNotEmpty() && juce::File::isAbsolutePath (named))
        if (const juce::File file (named); file.existsAsFile())
            return file;

    if (executableFolder != juce::File())
        if (const auto beside = executableFolder.getChildFile (lameProgramName); beside.existsAsFile())
            return beside;

    for (const auto& entry : juce::StringArray::fromTokens (pathVariable, ":", {}))
    {
        const auto folder = entry.trim();

        if (folder.isEmpty() || ! juce::File::isAbsolutePath (folder))
            continue;

        if (const auto candidate = juce::File (folder).getChildFile (lameProgramName); candidate.existsAsFile())
            return candidate;
    }

    return {};
}

juce::File findLameExecutable()
{
    const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    return findLameExecutableIn (juce::SystemStats::getEnvironmentVariable ("QOSTUDIO_LAME_PATH", {}),
                                 executable.getParentDirectory(),
                                 juce::SystemStats::getEnvironmentVariable ("PATH", {}));
}

int lameTimeLimitMilliseconds (double audioSeconds) noexcept
{
    // NaN and infinity count as no audio, leaving just the base limit. The one-day cap keeps the
    // sum within int: 30000 + 86400000 ms. Three minutes of audio give 30000 + 180000 = 210000 ms.
    const auto seconds = std::isfinite (audioSeconds) ? std::clamp (audioSeconds, 0.0, 86400.0) : 0.0;
    return lameBaseTimeLimitMilliseconds + static_cast<int> (seconds * lameMillisecondsPerAudioSecond);
}

bool runLameEncoder (const juce::File& lame, const juce::File& wav, const juce::File& mp3, int kbps,
                     double audioSeconds, const std::atomic<bool>* stop)
{
    PluginChildLimits limits;
    limits.timeLimit = std::chrono::milliseconds (lameTimeLimitMilliseconds (audioSeconds));

    // The flag is captured by pointer, so it must stay alive until the call returns.
    if (stop != nullptr)
        limits.shouldStop = [stop] { return stop->load(); };

    const auto run = runPluginChild (
        lame, {"--quiet", "--cbr", "-b", juce::String (kbps), wav.getFullPathName(), mp3.getFullPathName()}, limits);

    // Status 0 alone is not enough: the file must also exist and hold data.
    if (run.ending == PluginChildRun::Ending::exited && run.exitCode == 0 && mp3.existsAsFile() && mp3.getSize() > 0)
        return true;

    // A stopped or failed run can leave part of an MP3, which must not pass for a finished one.
    mp3.deleteFile();
    return false;
}

} // namespace qo::desktop
