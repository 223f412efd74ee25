/*
 * Replaces the stored list with the builder's result on each refresh, or with an empty list
 * without a builder.
 */
#include "desktop/devices/DeviceViewLists.h"

namespace qo::desktop
{

DeviceViewLists::DeviceViewLists (RecordingInputsBuilder builder)
    : buildRecordingInputs (std::move (builder))
{
}

void DeviceViewLists::refresh()
{
    ++refreshes;
    recordingInputs =
        buildRecordingInputs != nullptr ? buildRecordingInputs() : std::vector<audio::RecordingInputSourceChoice>{};
}

} // namespace qo::desktop
