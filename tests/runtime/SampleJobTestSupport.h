#pragma once

#include "runtime/ProjectSession.h"
#include "tests/audio/support/FloatWavFile.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TestHome.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

/*
    Helpers of the pad sample job tests: WAV files written into the test
    program's temporary home, pads loaded with them, the asset files a
    session holds, and a catcher that receives one completion and lets the
    test dispatch messages until it arrived.

        auto wav = qo::runtime::test::writeTestWav ("quiet.wav", 1, 4410, 44100.0, sineAt (0.25f));
        ASSERT_TRUE (session.loadAudioFileIntoPad (pad, wav, nullptr, {}, true).ok);
        CompletionCatcher<PadNormalizeCompletion> done;
        session.requestPadSampleNormalize (pad, nullptr, done.callback());
        ASSERT_TRUE (done.wait());
*/
namespace qo::runtime::test
{

/** Value of a channel at a frame. */
using TestSignal = std::function<float (int channel, int frame)>;

/** A fresh folder under the temporary home; each call gives a new one. */
inline juce::File makeTestFolder (const juce::String& prefix)
{
    const auto home = juce::File (juce::String (qo::test::temporaryHome().string()));
    const auto folder = home.getChildFile ("sample-job-tests").getNonexistentChildFile (prefix, {}, false);
    folder.createDirectory();
    return folder;
}

/** A 32-bit float WAV (every value reads back exactly) of the signal. */
inline juce::File writeTestWavTo (const juce::File& file, int channels, int frames, double sampleRate,
                                  const TestSignal& signal)
{
    file.getParentDirectory().createDirectory();
    return qo::test::writeFloatWav (file, channels, frames, sampleRate, signal);
}

/**
    A mono 44.1 kHz sample of `length` frames stored as "assets/<name>" and shown as "MY <name>";
    the test writes the file itself.
*/
inline domain::AudioSampleSource storedSampleNamed (const std::string& name, std::int64_t length)
{
    domain::AudioSampleSource source;
    source.asset = {"asset-" + name, "assets/" + name, "MY " + name, "wav", "hash-" + name};
    source.metadata = {44100.0, 1, length, (double)length / 44100.0};
    return source;
}

/** The same, in a fresh folder under the temporary home. */
inline juce::File writeTestWav (const juce::String& name, int channels, int frames, double sampleRate,
                                const TestSignal& signal)
{
    return writeTestWavTo (makeTestFolder ("wav").getChildFile (name), channels, frames, sampleRate, signal);
}

/** A file that no audio reader opens. */
inline juce::File writeNotAudio (const juce::String& name)
{
    const auto file = makeTestFolder ("garbage").getChildFile (name);
    file.replaceWithText ("this is not audio, only text that pretends to be");
    return file;
}

/** A 441 Hz sine of the given peak. */
inline TestSignal sineAt (float peak)
{
    return [peak] (int, int frame)
    { return peak * (float)std::sin (2.0 * juce::MathConstants<double>::pi * 441.0 * frame / 44100.0); };
}

inline TestSignal silentSignal()
{
    return [] (int, int) { return 0.0f; };
}

/** Short clicks every `interval` frames. */
inline TestSignal clicksEvery (int interval)
{
    return [interval] (int, int frame) { return frame % interval < 64 ? 0.9f : 0.0f; };
}

/** The regular files in the assets folder that the session resolves against now. */
/** The project's pad with the id, for arranging a test's project before the session takes it. */
inline domain::PadTrack& padOf (domain::Project& project, const domain::PadTrackId& id)
{
    for (auto& group : project.groups())
        for (auto& pad : group.padTracks())
            if (pad.id() == id)
                return pad;

    throw std::logic_error ("no such pad");
}

inline std::vector<juce::File> assetFilesOf (const ProjectSession& session)
{
    std::vector<juce::File> files;

    for (const auto& entry : juce::RangedDirectoryIterator (session.getAssetRootDirectory().getChildFile ("assets"),
                                                            false, "*", juce::File::findFiles))
        files.push_back (entry.getFile());

    std::sort (files.begin(), files.end());
    return files;
}

/** The file of the pad's sample under the session's asset root; empty without a sample. */
inline juce::File sampleFileOf (const ProjectSession& session, const domain::PadTrackId& padTrackId)
{
    const auto* pad = session.findPadTrack (padTrackId);

    if (pad == nullptr || ! pad->source().audioSample.has_value())
        return {};

    return session.getAssetRootDirectory().getChildFile (pad->source().audioSample->asset.packageRelativeAssetPath);
}

/** The pad's sample, if any. */
inline std::optional<domain::AudioSampleSource> sampleOf (const ProjectSession& session,
                                                          const domain::PadTrackId& padTrackId)
{
    const auto* pad = session.findPadTrack (padTrackId);
    return pad != nullptr ? pad->source().audioSample : std::nullopt;
}

/** Receives the completion of one request; counts calls so a second one shows. */
template <typename Completion> class CompletionCatcher
{
public:
    std::function<void (Completion)> callback()
    {
        return [state = state] (Completion completion)
        {
            ++state->calls;
            state->received = std::move (completion);
        };
    }

    /** Dispatches messages until the completion arrived (false after about ten seconds). */
    bool wait() const
    {
        return qo::test::runMessagesUntil ([state = state] { return state->received.has_value(); });
    }

    bool arrived() const { return state->received.has_value(); }
    int calls() const { return state->calls; }
    const Completion& completion() const { return *state->received; }

private:
    struct State
    {
        std::optional<Completion> received;
        int calls = 0;
    };

    std::shared_ptr<State> state = std::make_shared<State>();
};

} // namespace qo::runtime::test
