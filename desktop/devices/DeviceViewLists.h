#pragma once

#include "audio/devices/RecordingInputSources.h"

#include <functional>
#include <vector>

/*
    The device-derived lists the views read: what the song timeline's track
    headers and input menus show as recording inputs. Building a list talks
    to the drivers (the channel names of a device that is not open are read
    by opening a JACK client or an ALSA device), which a paint must never
    do: a header repainted at 30 Hz during playback would open and close a
    JACK client each time and keep the message thread from the user's clicks.
    So the device side rebuilds the lists when the device changes (and when a
    menu or the settings open), and views read the last lists built.

    Message thread only.
*/
namespace qo::desktop
{

class DeviceViewLists
{
public:
    using RecordingInputsBuilder = std::function<std::vector<audio::RecordingInputSourceChoice>()>;

    /** `buildRecordingInputs` asks the device side; it runs only in `refresh`. */
    explicit DeviceViewLists (RecordingInputsBuilder buildRecordingInputs);

    /** Rebuilds every list from the device side; may talk to the drivers. */
    void refresh();

    /** The last list built (empty before the first refresh); never touches a device. */
    const std::vector<audio::RecordingInputSourceChoice>& recordingInputChoices() const noexcept
    {
        return recordingInputs;
    }

    /** How many refreshes have run, for tests and the diagnostics. */
    int refreshCount() const noexcept { return refreshes; }

private:
    RecordingInputsBuilder buildRecordingInputs;
    std::vector<audio::RecordingInputSourceChoice> recordingInputs;
    int refreshes = 0;
};

} // namespace qo::desktop
