#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <functional>

/*
    The known plug-in list's custom scanner: no plug-in file is ever opened
    in the program itself. For each file it runs the scan child (the
    program's own executable, "--qostudio-scan-plugin <format> <plug-in>
    <result.xml>") in a private 0700 exchange folder, waits for it with a
    time limit and takes the plug-in descriptions from its result file.

    A file whose child crashes (the exit code 128 + signal of a signal
    death), hangs past the limit, ends with another code or leaves no valid
    result (a result file above 1 MiB counts as none and is never read) is reported to the failure callback, which
   quarantines it; a quarantined file is skipped without a child. A child that cannot start quarantines nothing. A stop
   request kills the running child at once and quarantines nothing either.

    Runs on the scan thread, one child at a time; blocks it for at most the
    time limit per file.
*/
namespace qo::desktop
{

struct OutOfProcessPluginScannerOptions
{
    /** The program whose scan mode runs; the running executable when empty. */
    juce::File executable;
    /** A child running longer is killed and its file quarantined ("timeout"). */
    std::chrono::milliseconds timeLimit{30000};
    /** Where each child's private exchange folder is made; the temporary folder when empty. */
    juce::File exchangeRoot;
    /** (format, plug-in) -> whether to skip the file without a child; may be empty. */
    std::function<bool (const juce::String&, const juce::String&)> isQuarantined;
    /** (format, plug-in, reason) of a failed file; may be empty. */
    std::function<void (const juce::String&, const juce::String&, const juce::String&)> onFailure;
    /** Receives each line for the scan log; may be empty. */
    std::function<void (const juce::String&)> log;
    /** Polled while a child runs: true kills it, and the file counts as handled. */
    std::function<bool()> shouldStop;
};

class OutOfProcessPluginScanner final : public juce::KnownPluginList::CustomScanner
{
public:
    explicit OutOfProcessPluginScanner (OutOfProcessPluginScannerOptions options);

    /** True when the file was handled (its usable types appended, possibly none); false when
        its scan failed. */
    bool findPluginTypesFor (juce::AudioPluginFormat& format, juce::OwnedArray<juce::PluginDescription>& results,
                             const juce::String& fileOrIdentifier) override;

    /** The same for a format known by name only. */
    bool scanFile (const juce::String& formatName, juce::OwnedArray<juce::PluginDescription>& results,
                   const juce::String& fileOrIdentifier);

    void scanFinished() override {}

private:
    void log (const juce::String& line) const;
    void fail (const juce::String& format, const juce::String& plugin, const juce::String& reason) const;

    const OutOfProcessPluginScannerOptions options;
};

} // namespace qo::desktop
