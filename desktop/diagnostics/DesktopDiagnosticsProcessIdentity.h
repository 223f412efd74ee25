#pragma once

#include <juce_core/juce_core.h>

namespace qo::desktop
{

/**
    Names one running process so that another process can later tell whether
    it is still alive: its id and its start time in clock ticks after boot
    (field 22 of /proc/<pid>/stat). The start time tells a reused id apart
    from the process that first had it.

    Any thread.
*/
struct DesktopDiagnosticsProcessIdentity
{
    int processId = 0;
    /** 0 when unknown; then only the id is checked. */
    juce::int64 startTime = 0;

    /** This process. */
    static DesktopDiagnosticsProcessIdentity current();

    /** The start time of a process, 0 when it cannot be read. */
    static juce::int64 readStartTime (int processId);

    /** True while the named process exists and, when a start time is known,
        started at that time. An id of 0 or less names no process. */
    bool isAlive() const;
};

} // namespace qo::desktop
