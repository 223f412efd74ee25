/*
 * Checks how plug-in slots are identified and found: the keys of instrument tracks, the order in
 * which a project's slots are listed, lookups by id, and the rows shown for scanned plug-ins. It
 * works on a project session and plain plug-in states, without a controller or a window.
 */
#include "desktop/controller/DesktopPluginSlotKeys.h"

#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"

#include <gtest/gtest.h>

using qo::domain::ExternalPluginInsertState;
using qo::domain::PadTrackId;
using qo::runtime::MixerInsertTarget;

namespace
{
// The identifier is derived from the name, so "Synth" gives "Synth-id" and an empty name gives
// "-id". Without a shared id the state stands for an instance of its own.
ExternalPluginInsertState plugin (const std::string& name, const std::string& shared = {})
{
    ExternalPluginInsertState state;
    state.name = name;
    state.formatName = "VST3";
    state.identifier = name + "-id";
    state.sharedInstanceId = shared;
    return state;
}
} // namespace

TEST (PluginSlotKeys, InstrumentTrackKeysUseTheSharedInstanceOrTheTrack)
{
    EXPECT_EQ (qo::desktop::makeInstrumentTrackPluginSlotKey (12, plugin ("Synth")),
               "pad-instrument:instrument-track:12");
    // With a shared id the track number drops out of the key, so all tracks that use the same
    // instance arrive at the same key.
    EXPECT_EQ (qo::desktop::makeInstrumentTrackPluginSlotKey (12, plugin ("Synth", "shared-1")),
               "pad-instrument:shared-1");
}

TEST (PluginSlotKeys, LiveKeysFollowTheProjectOrderAndLookupsTellKindsApart)
{
    qo::runtime::ProjectSession session (qo::domain::makeNewProjectWithEightGroups());
    // A target left at its defaults is the master.
    MixerInsertTarget master;
    const auto groupB = MixerInsertTarget::forGroup (2);
    const auto padA1 = MixerInsertTarget::forPad (PadTrackId ("pad-track-1-1"));

    // The inserts are added in a different order from the one expected below, so a list in order
    // of insertion would fail.
    ASSERT_TRUE (session.addExternalPluginInsert (groupB, plugin ("Comp")));
    ASSERT_TRUE (session.addInsertEffect (padA1, qo::domain::InsertEffectType::delay));
    ASSERT_TRUE (session.addExternalPluginInsert (padA1, plugin ("Eq")));
    ASSERT_TRUE (session.addExternalPluginInsert (master, plugin ("Limiter")));
    ASSERT_TRUE (session.setPadInstrumentPlugin (PadTrackId ("pad-track-1-2"), plugin ("Keys", "shared-1")));
    ASSERT_TRUE (session.setPadInstrumentPlugin (PadTrackId ("pad-track-2-1"), plugin ("Keys", "shared-1")));

    const auto masterId = session.findInsertChain (master)->front().id;
    const auto compId = session.findInsertChain (groupB)->front().id;
    const auto delayId = session.findInsertChain (padA1)->at (0).id;
    const auto eqId = session.findInsertChain (padA1)->at (1).id;

    // The list starts with the master, then goes through group A's pads, group B's own chain and
    // its pad. The delay is left out because it is not an external plug-in, and the shared key
    // appears once for each pad that uses it.
    EXPECT_EQ (
        qo::desktop::collectExternalPluginInserts (session),
        (std::vector<std::string>{masterId, eqId, "pad-instrument:shared-1", compId, "pad-instrument:shared-1"}));

    ASSERT_NE (qo::desktop::findExternalPluginInsertById (session, eqId), nullptr);
    EXPECT_EQ (qo::desktop::findExternalPluginInsertById (session, eqId)->plugin.name, "Eq");
    // The delay's id does exist in the project, but this lookup finds external plug-ins only.
    EXPECT_EQ (qo::desktop::findExternalPluginInsertById (session, delayId), nullptr);
    EXPECT_NE (qo::desktop::findInsertEffect (session, padA1, delayId), nullptr);
    // The effect lookup searches only the chain of the given target, so the same id is not found
    // in group B.
    EXPECT_EQ (qo::desktop::findInsertEffect (session, groupB, delayId), nullptr);
}

TEST (PluginSlotKeys, ScannedRowsNameAndDescribeThePlugIn)
{
    auto bare = plugin ("");
    bare.fileOrIdentifier = "/usr/lib/vst3/Bare.vst3";
    bare.category = "Fx";
    const auto row = qo::desktop::makeScannedPluginRow (bare, false);
    // With no name to show, the row falls back on the identifier, which is "-id" here.
    EXPECT_EQ (row.displayName, "-id");
    // Details join the category and the file name, without the folder.
    EXPECT_EQ (row.details, "Fx / Bare.vst3");
    EXPECT_FALSE (row.enabled);

    auto full = plugin ("Comp");
    full.descriptiveName = "Comp Deluxe";
    full.manufacturerName = "Acme";
    // The descriptive name is preferred to the plain "Comp", and the manufacturer alone makes up
    // the details.
    EXPECT_EQ (qo::desktop::makeScannedPluginRow (full, true),
               (qo::desktop::ScannedPluginRow{"Comp-id", "Comp Deluxe", "Acme", "VST3", true}));
}
