/*
 * Looks up the label of one source id after another against a small device list: the two fixed
 * sources, a named device, an unnamed one and an id that is not listed.
 */
#include "desktop/mcp/ProjectStateMidiInputs.h"

#include <gtest/gtest.h>

namespace
{

TEST (ProjectStateMidiInputs, LabelsTheFixedSourcesAndDevicesAndKeepsAnUnknownId)
{
    // The second hw:1 entry must lose to the first, so the label is KEYSTEP; the empty name of
    // hw:2 makes the label fall back to the id.
    const std::vector<qo::audio::MidiPortChoice> devices{{"hw:1", "KEYSTEP"}, {"hw:2", ""}, {"hw:1", "SHADOWED"}};
    struct Case
    {
        const char* sourceId;
        const char* label;
    };
    const Case cases[]{{"", "ALL MIDI + KEYBOARD"},
                       {"__internal_keyboard", "INTERNAL KEYBOARD"},
                       {"hw:1", "KEYSTEP"},
                       {"hw:2", "hw:2"},
                       {"usb:gone", "usb:gone"}};

    for (const auto& c : cases)
        EXPECT_EQ (qo::desktop::midiInputSourceLabel (c.sourceId, devices), c.label) << c.sourceId;
}

} // namespace
