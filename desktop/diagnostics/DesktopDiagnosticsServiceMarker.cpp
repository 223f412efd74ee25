/*
 * Writes the JSON session marker that tells a later start how this run ended, and judges the
 * markers that earlier runs left behind. On the way out, run fields and the latest snapshot become
 * a JSON object, which is compared with the last one handed over and then passed to the writing
 * thread. On the way in, a marker is reduced to whether it exists, ended cleanly, names a run and
 * has a live owner; unclean ones are copied aside and logged. The check of earlier runs has to
 * come before this run's first marker, which replaces the file being checked.
 */
#include "desktop/diagnostics/DesktopDiagnosticsService.h"

#include "desktop/diagnostics/DesktopDiagnosticsFiles.h"

#include <limits>

namespace qo::desktop
{
namespace
{
    juce::var makeObject (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        // The returned var shares ownership of this reference-counted object, so nobody deletes it
        // by hand. Properties keep the order in which they are listed.
        auto* object = new juce::DynamicObject();

        for (const auto& [name, value] : properties)
            object->setProperty (name, value);

        return juce::var (object);
    }

    juce::String withCrLf (const juce::String& text)
    {
        // Existing CRLF pairs are first reduced to LF; replacing LF directly would turn "a\r\nb"
        // into "a\r\r\nb".
        return text.replace ("\r\n", "\n").replace ("\n", "\r\n");
    }
} // namespace

DesktopDiagnosticsService::PreviousMarker DesktopDiagnosticsService::readMarker (const juce::File& marker)
{
    PreviousMarker previous;

    if (! marker.existsAsFile())
        return previous;

    previous.exists = true;
    const auto parsed = juce::JSON::parse (readSmallRegularFile (marker, largestMarkerBytes));

    // A marker that is empty, too large or cut off counts as existing, not clean, without an id
    // and without a live owner. Callers thus treat it as a crashed run rather than ignoring it.
    if (! parsed.isObject())
        return previous;

    // A marker that lacks the property counts as unclean: only an explicit value can vouch for a
    // clean end.
    previous.clean = (bool)parsed.getProperty ("cleanExit", false);

    const auto id = parsed.getProperty ("sessionId", {});

    if (id.isString() && id.toString().isNotEmpty())
        previous.sessionId = id.toString();

    const auto processId = parsed.getProperty ("processId", {});

    // A process id stored as text or as a fraction is not accepted, which leaves `ownerAlive`
    // false.
    if (processId.isInt() || processId.isInt64())
    {
        const auto pid = (juce::int64)processId;

        // The range is checked before narrowing to int. Otherwise 4294967297 would wrap to 1 and
        // the marker would seem to belong to process 1.
        if (pid > 0 && pid <= std::numeric_limits<int>::max())
            previous.ownerAlive =
                DesktopDiagnosticsProcessIdentity{(int)pid, (juce::int64)parsed.getProperty ("processStartTime", 0)}
                    .isAlive();
    }

    return previous;
}

void DesktopDiagnosticsService::checkPreviousRun (const PreviousMarker& previous)
{
    // The folder must exist before an unclean marker can be copied into it.
    createPrivateDirectory (getSessionMarkerFolder());

    // While another live instance owns the shared marker, `previous` describes that running
    // instance, so its missing clean exit is no crash. The shared marker is handled before the
    // instance markers, which gives it first claim on being the run reported to the controller.
    if (! sharingWithLiveInstance && previous.exists && ! previous.clean)
        reportUncleanRun (currentSessionMarker, previous.sessionId);

    adoptOrphanedInstanceMarkers();
}

void DesktopDiagnosticsService::adoptOrphanedInstanceMarkers()
{
    // Markers of instances that ran beside another: a clean one has nothing
    // left to tell; an unclean one whose process is gone is a crashed run.
    auto markers = getSessionMarkerFolder().findChildFiles (juce::File::findFiles, false, "instance-*.json");
    // Only the first unclean run fills `previousSessionId`, so this order makes the latest crash
    // the reported one when the shared marker told of none.
    sortNewestFirst (markers);

    for (const auto& marker : markers)
    {
        // A run that shares with a live instance has a marker matching this pattern itself, and
        // must not judge or delete it.
        if (marker == currentSessionMarker)
            continue;

        const auto orphan = readMarker (marker);

        // An unclean marker with a live owner is still in use and stays. A clean one is deleted
        // whether or not its process is still there, and an unclean one without an owner is
        // reported first.
        if (! orphan.clean && orphan.ownerAlive)
            continue;

        if (! orphan.clean)
            reportUncleanRun (marker, orphan.sessionId);

        // Left in place, the marker would be reported as a new crash at every later start.
        marker.deleteFile();
    }
}

void DesktopDiagnosticsService::reportUncleanRun (const juce::File& marker, const juce::String& id)
{
    const auto reportedId = id.isNotEmpty() ? id : juce::String ("unknown");
    // A copy is needed because the shared marker's path is reused by this run's own marker.
    const auto copy = getSessionMarkerFolder().getChildFile ("previous-unclean-session-" +
                                                             formatDiagnosticsTimestamp (now()) + ".json");
    copyPrivateFile (marker, copy);

    // The first unclean run found is the one reported to the controller; any
    // further ones are kept and logged all the same.
    if (! previousSessionDidNotExitCleanly)
    {
        previousSessionDidNotExitCleanly = true;
        previousSessionId = reportedId;
        previousUncleanSessionMarker = copy;
    }

    juce::Logger::writeToLog ("QO Studio diagnostics: previous session did not exit cleanly");
    juce::Logger::writeToLog ("  previousSessionId=" + reportedId);
    juce::Logger::writeToLog ("  previousSessionMarker=" + copy.getFullPathName());
}

void DesktopDiagnosticsService::writeSessionMarker (bool cleanExit, const juce::String& status)
{
    // Passing false hands the marker over even when nothing has changed, so the wait below covers
    // a fresh heartbeat time.
    handSessionMarker (cleanExit, status, false);
    markerWriter.waitUntilWritten();
}

void DesktopDiagnosticsService::handSessionMarker (bool cleanExit, const juce::String& status, bool onlyWhenChanged)
{
    if (! isStarted())
        return;

    // The marker without its times says whether anything but the clock moved. A failed write
    // is left for the next heartbeat or snapshot to retry.
    const auto state = juce::JSON::toString (makeSessionMarker (cleanExit, status, {}), true, 15);

    // `lastWrittenMarkerState` records what was handed over, not what reached the disk. Without
    // the failure check, an unchanged state would be skipped after a failed write and the file
    // would stay outdated.
    if (onlyWhenChanged && state == lastWrittenMarkerState && ! markerWriter.lastWriteFailed())
        return;

    const auto text =
        withCrLf (juce::JSON::toString (makeSessionMarker (cleanExit, status, now().toISO8601 (true)), false, 15));
    // The memory block holds its own copy of the bytes, so the writing thread does not depend on
    // `text`.
    markerWriter.hand (currentSessionMarker, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    lastWrittenMarkerState = state;
}

// Reads members without changing them, so one call with an empty time can serve the comparison and
// a second with the real time the file. A new property that changes by itself, like a clock, must
// come from `timeNow`, or the comparison would never find two markers equal.
juce::var DesktopDiagnosticsService::makeSessionMarker (bool cleanExit, const juce::String& status,
                                                        const juce::String& timeNow) const
{
    const auto& s = statusSnapshot;

    const auto performanceMetrics = makeObject ({
        {"callbackBlocks", s.callbackBlocks},
        {"callbackMisses", s.callbackMisses},
        {"callbackDeadlineMisses", s.callbackDeadlineMisses},
        // An xrun is a missed callback deadline.
        {"xruns", s.callbackDeadlineMisses},
        {"actualCallbackBlockSize", s.actualCallbackBlockSize},
        {"callbackDeadlineMs", s.callbackDeadlineMs},
        {"callbackLastMs", s.callbackLastMs},
        {"callbackAverageMs", s.callbackAverageMs},
        {"callbackMaximumMs", s.callbackMaximumMs},
        {"renderAheadUnderruns", s.renderAheadUnderruns},
        // A dropout is a render-ahead underrun.
        {"dropouts", s.renderAheadUnderruns},
        {"renderAheadBlocksRendered", s.renderAheadBlocksRendered},
        {"renderAheadBlocksConsumed", s.renderAheadBlocksConsumed},
        {"renderAheadFifoSamples", s.renderAheadFifoSamples},
        {"renderAheadFifoCapacitySamples", s.renderAheadFifoCapacitySamples},
        {"renderAheadFifoFillPercent", s.renderAheadFifoFillPercent},
        {"renderAheadProcessBlockSize", s.renderAheadProcessBlockSize},
        {"insertLockSkips", s.insertLockSkips},
        {"externalPluginProcessCalls", s.externalPluginProcessCalls},
        {"externalPluginProcessAverageMs", s.externalPluginProcessAverageMs},
        {"externalPluginProcessMaximumMs", s.externalPluginProcessMaximumMs},
        {"externalPluginProcessMaximumBlockSize", s.externalPluginProcessMaximumBlockSize},
        {"externalPluginProcessMaximumPluginName", s.externalPluginProcessMaximumPluginName},
        {"externalPluginProcessMaximumEffectId", s.externalPluginProcessMaximumEffectId},
        {"externalPlugins", s.externalPlugins},
    });

    auto* marker = new juce::DynamicObject();
    marker->setProperty ("schemaVersion", 1);
    marker->setProperty ("sessionId", sessionId);
    // Fixed for the whole run, so it can stay in the compared state.
    marker->setProperty ("startedAt", juce::Time (startedAt).toISO8601 (true));
    marker->setProperty ("lastHeartbeatAt", timeNow);
    marker->setProperty ("cleanExit", cleanExit);
    marker->setProperty ("status", status);
    marker->setProperty ("safeModeRequested", safeModeRequested);

    // Present only after a clean end, where it equals the last heartbeat time.
    if (cleanExit)
        marker->setProperty ("endedAt", timeNow);

    marker->setProperty ("applicationName", applicationName);
    marker->setProperty ("appVersion", appVersion);
    marker->setProperty ("desktopHeaderBuildVersion", desktopHeaderBuildVersion);
    marker->setProperty ("buildConfiguration", "Release");
    marker->setProperty ("platform", "Linux");
    marker->setProperty ("os", juce::SystemStats::getOperatingSystemName());
    marker->setProperty ("audio", makeObject ({{"device", s.device},
                                               {"performance", s.performance},
                                               {"performanceMetrics", performanceMetrics}}));
    marker->setProperty ("midi",
                         makeObject ({{"inputs", toVarArray (s.midiInputs)}, {"outputs", toVarArray (s.midiOutputs)}}));
    marker->setProperty ("lastProject", makeObject ({{"name", s.lastProjectName},
                                                     {"fingerprint", s.lastProjectFingerprint},
                                                     {"path", s.lastProjectPath}}));
    marker->setProperty ("workspaceMode", s.workspaceMode);
    // In a marker left by a crash, these flags show which long operations were running at the last
    // write.
    marker->setProperty ("operations", makeObject ({{"vstScanActive", s.vstScanActive},
                                                    {"importActive", s.importActive},
                                                    {"renderActive", s.renderActive},
                                                    {"exportActive", s.exportActive},
                                                    {"recordingActive", s.recordingActive}}));

    // Who wrote the marker, so a later start can tell a live instance from a
    // crashed run.
    marker->setProperty ("processId", process.processId);
    // The system can give a process id to an unrelated program later; the start time stored with
    // it lets a reader tell the two apart.
    marker->setProperty ("processStartTime", process.startTime);

    return juce::var (marker);
}

} // namespace qo::desktop
