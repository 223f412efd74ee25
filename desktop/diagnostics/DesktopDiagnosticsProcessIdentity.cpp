#include "desktop/diagnostics/DesktopDiagnosticsProcessIdentity.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace qo::desktop
{

DesktopDiagnosticsProcessIdentity DesktopDiagnosticsProcessIdentity::current()
{
    const auto id = (int)::getpid();
    return {id, readStartTime (id)};
}

juce::int64 DesktopDiagnosticsProcessIdentity::readStartTime (int processId)
{
    if (processId <= 0)
        return 0;

    std::ifstream stream ("/proc/" + std::to_string (processId) + "/stat");
    std::string line;

    if (! std::getline (stream, line))
        return 0;

    // The command name in parentheses may itself hold spaces and parentheses;
    // the fields after the last ')' start with field 3 (state).
    const auto close = line.rfind (')');

    if (close == std::string::npos)
        return 0;

    std::istringstream fields (line.substr (close + 1));
    std::string field;
    constexpr int startTimeField = 22;

    for (int index = 3; index <= startTimeField; ++index)
        if (! (fields >> field))
            return 0;

    try
    {
        return (juce::int64)std::stoll (field);
    }
    catch (...)
    {
        return 0;
    }
}

bool DesktopDiagnosticsProcessIdentity::isAlive() const
{
    if (processId <= 0)
        return false;

    // EPERM means the process exists but belongs to someone else.
    if (::kill ((pid_t)processId, 0) != 0 && errno != EPERM)
        return false;

    if (startTime == 0)
        return true;

    const auto actual = readStartTime (processId);
    return actual == 0 || actual == startTime;
}

} // namespace qo::desktop
