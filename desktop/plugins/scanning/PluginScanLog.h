#pragma once

#include <juce_core/juce_core.h>

/*
    The plug-in scan log: "plugin-scan.log" in the settings folder, readable
    by the user only (0600), appended to and never truncated. One line per
    event: the local time, " | ", an area word ("scan"), " | ", the text.
    Every scan line also goes to the main log behind "QO Studio VST scan: ".

    Any thread: lines of the scan thread and the message thread are written
    under one process-wide lock, so they never interleave.
*/
namespace qo::desktop
{

inline constexpr const char* pluginScanLogFileName = "plugin-scan.log";

/** One line with the area and the text; the folder is made (0700) when missing. */
void appendPluginScanLogLine (const juce::File& logFile, const juce::String& area, const juce::String& text);

/** Where the host writes its scan log. */
class PluginScanLog
{
public:
    explicit PluginScanLog (juce::File file)
        : logFile (std::move (file))
    {
    }

    /** "QO Studio VST scan: " + text to the main log, and the text under "scan" to the file. */
    void write (const juce::String& text) const;

    const juce::File& getFile() const noexcept { return logFile; }

private:
    const juce::File logFile;
};

} // namespace qo::desktop
