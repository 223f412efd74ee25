#include "desktop/midimapping/DesktopMidiMappedControl.h"

#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"

#include <gtest/gtest.h>

// The learn and apply rules without a controller: a project with no groups has no selection, so
// the current pad and the current group resolve to nothing and their values change nothing.

using namespace qo::desktop;
namespace domain = qo::domain;

namespace
{
domain::MidiMappedParameter current (domain::MidiMappingTargetKind kind, const std::string& id)
{
    domain::MidiMappedParameter parameter;
    parameter.targetKind = kind;
    parameter.parameterId = id;
    parameter.targetLabel = "CURRENT";
    parameter.parameterLabel = "VALUE";
    return parameter;
}
} // namespace

TEST (DesktopMidiMappedControl, WithNothingSelectedTheCurrentTargetsDoNothing)
{
    qo::runtime::ProjectSession session (domain::makeNewProject (0));
    ASSERT_EQ (session.findSelectedPadTrack(), nullptr);
    int edits = 0;
    DesktopMidiMappedControl::Hooks hooks;
    hooks.beginProjectEdit = [&] (const juce::String&) { ++edits; };
    DesktopMidiMappedControl control (session, std::move (hooks));

    using Kind = domain::MidiMappingTargetKind;
    EXPECT_FALSE (control.applyMidiMappedValue (current (Kind::currentPad, "pad.pitch"), 1.0));
    EXPECT_FALSE (control.applyMidiMappedValue (current (Kind::currentPad, "mix.levelDecibels"), 1.0));
    EXPECT_FALSE (control.applyMidiMappedValue (current (Kind::currentGroup, "mix.mute"), 1.0));
    EXPECT_FALSE (control.applyMidiMappedValue (current (Kind::currentGroup, "insert:x:param:1"), 1.0));
    EXPECT_FALSE (control.resolveMidiMappingInsertTarget (current (Kind::currentPad, "insert:x:bypass")).has_value());

    // A value nobody can take opens no edit that stays open.
    ASSERT_TRUE (session.setMidiMapping (
        {{domain::MidiMappingSourceKind::controller, 1, 7}, current (Kind::currentPad, "pad.pitch")}));
    control.handleMidiControlMessage ({{domain::MidiMappingSourceKind::controller, 1, 7}, 0.5});
    EXPECT_EQ (edits, 1);
    EXPECT_FALSE (control.isControlEditOpen());

    // An invalid parameter arms no learn.
    control.beginMidiLearn (domain::MidiMappedParameter{}, false);
    EXPECT_FALSE (control.isLearnPending());
}
