#pragma once

#include "audio/engine/EnginePerformanceStats.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

/*
    Where the main window reads the audio status (device, coordinator and
    engine performance figures) without knowing the player controller: the
    controller installs a builder of `PerformanceStatusSnapshot` in its
    constructor and removes it (installs an empty function) in its destructor.

        provider.setSnapshotProvider ([this] { return buildPerformanceStatusSnapshot(); });
        const auto status = provider.getSnapshot();   // a default snapshot when none is installed

    The builder is installed, replaced and called under the provider's mutex,
    so a reader never calls a builder that is being removed. The builder runs
    on the reader's thread.
*/
namespace qo::runtime
{

/** The audio status as the controller fills it; a default one has empty texts, zeros and
    false everywhere. */
struct PerformanceStatusSnapshot
{
    std::string status;
    std::string statusReason;
    std::string statusError;
    std::string deviceName;
    double sampleRate = 0.0;
    int bufferSize = 0;
    int inputLatencySamples = 0;
    int outputLatencySamples = 0;
    double inputLatencyMs = 0.0;
    double outputLatencyMs = 0.0;
    int statusGeneration = 0;
    bool audioDeviceOpen = false;

    /** The engine's figures as the engine reports them. */
    audio::EnginePerformanceStats engine;
};

class PerformanceStatusProvider
{
public:
    using SnapshotFunction = std::function<PerformanceStatusSnapshot()>;

    /** Any thread. Drops the installed builder and installs this one (empty removes it). */
    void setSnapshotProvider (SnapshotFunction provider);

    /** Any thread. The installed builder's snapshot, or a default one. */
    PerformanceStatusSnapshot getSnapshot() const;

    bool hasSnapshotProvider() const;

private:
    mutable std::mutex lock;
    SnapshotFunction snapshotProvider;
};

} // namespace qo::runtime
