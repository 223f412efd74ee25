#include "desktop/plugins/scanning/PluginScanLog.h"

#include "desktop/diagnostics/DesktopDiagnosticsFiles.h"

#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace qo::desktop
{

namespace
{
    std::mutex& scanLogLock()
    {
        static std::mutex lock;
        return lock;
    }
} // namespace

void appendPluginScanLogLine (const juce::File& logFile, const juce::String& area, const juce::String& text)
{
    if (logFile == juce::File())
        return;

    const auto line =
        juce::Time::getCurrentTime().toString (true, true, true, true) + " | " + area + " | " + text + "\n";
    const std::lock_guard<std::mutex> lock (scanLogLock());

    if (! logFile.getParentDirectory().isDirectory())
        createPrivateDirectory (logFile.getParentDirectory());

    // Opened with 0600 on creation; an older file keeps its mode but is narrowed as well.
    const auto descriptor =
        ::open (logFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);

    if (descriptor < 0)
        return;

    ::fchmod (descriptor, 0600);
    const auto utf8 = line.toStdString();
    [[maybe_unused]] const auto written = ::write (descriptor, utf8.data(), utf8.size());
    ::close (descriptor);
}

void PluginScanLog::write (const juce::String& text) const
{
    juce::Logger::writeToLog ("QO Studio VST scan: " + text);
    appendPluginScanLogLine (logFile, "scan", text);
}

} // namespace qo::desktop
