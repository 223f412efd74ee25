/*
 * Pins down the text that insert and plug-in operations show to the user and write to the log. One
 * sample project, with named, blank and absent groups and tracks, is read through a session, and
 * each naming function is compared with literal text. The cases mainly trace the fallbacks: a
 * trimmed, upper-cased name where there is one, otherwise a letter or a number taken from the
 * target.
 */
#include "desktop/controller/InsertLoadNames.h"

#include "desktop/mixer/InsertEffectNames.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

// How the insert and plug-in flows name targets and plug-ins in window labels, undo steps and
// their log lines.

using namespace qo::desktop;
using qo::domain::PadTrackId;
using qo::runtime::MixerInsertTarget;

namespace
{
qo::domain::AudioTrack insertLoadNamesTrack (std::uint64_t id, std::string name, qo::domain::AudioTrackKind kind)
{
    // The values are matched to the track's fields by position, so a change in the order of those
    // fields has to be repeated here.
    return {id, std::move (name), {}, {}, {}, qo::domain::AudioTrackChannelMode::stereo, kind, std::nullopt, {}};
}

/** Eight groups, group 2 renamed "Group bass", group 3 unnamed; tracks 7 " drums " and 8 unnamed,
    instrument insertLoadNamesTrack 9 "Keys". */
qo::domain::Project namedProject()
{
    auto project = qo::domain::makeNewProjectWithEightGroups();

    // The indexes count from 0, so 1 and 2 are groups 2 and 3. Group 3 gets two spaces, which must
    // be treated like a missing name.
    for (auto [index, name] : {std::pair<std::size_t, const char*>{1, "Group bass"}, {2, "  "}})
    {
        auto& group = project.groups()[index];
        // The group is built anew with everything but the name taken from the old one, so its
        // pads, mix, inserts and colour stay as the factory made them.
        group = qo::domain::PadGroup (group.id(), group.groupIndex(), name, group.padTracks(), group.mix(),
                                      group.insertChain(), group.trackColour());
    }

    project.audioTracks().push_back (insertLoadNamesTrack (7, " drums ", qo::domain::AudioTrackKind::audio));
    project.audioTracks().push_back (insertLoadNamesTrack (8, "", qo::domain::AudioTrackKind::audio));
    project.audioTracks().push_back (insertLoadNamesTrack (9, "Keys", qo::domain::AudioTrackKind::instrument));
    return project;
}

MixerInsertTarget ofKind (std::int32_t kind)
{
    MixerInsertTarget target;
    target.kind = kind;
    return target;
}

MixerInsertTarget audioTrack (std::uint64_t id)
{
    auto target = ofKind (MixerInsertTarget::audioTrack);
    target.audioTrackId = id;
    return target;
}
} // namespace

TEST (InsertLoadNames, TargetsHaveTheirLabelsLogKeysAndUndoNames)
{
    const qo::runtime::ProjectSession session (namedProject());

    struct Case
    {
        MixerInsertTarget target;
        const char* shortLabel;
        const char* logKey;
        const char* undoName;
        const char* displayName;
    };

    // insertTargetDisplayName gets no session, so it cannot see names: group 2 is GROUP BASS in
    // undo steps but GROUP B here. Groups 1 to 26 can have a letter, and 27 falls back to its
    // number. Track 70 is not in the project and is named like the unnamed track 8, by its id.
    // Kind 9 matches no known target and gets the general wording.
    const Case cases[] = {
        {MixerInsertTarget::forGroup (1), "GROUP", "GROUP:1", "GROUP A", "GROUP A"},
        {MixerInsertTarget::forGroup (2), "GROUP", "GROUP:2", "GROUP BASS", "GROUP B"},
        {MixerInsertTarget::forGroup (3), "GROUP", "GROUP:3", "GROUP C", "GROUP C"},
        {MixerInsertTarget::forGroup (27), "GROUP", "GROUP:27", "GROUP 27", "GROUP 27"},
        {MixerInsertTarget::forPad (PadTrackId::fromGroupAndPad (1, 3)), "PAD", "PAD:pad-track-1-3", "GROUP A PAD 03",
         "GROUP A PAD 3"},
        {audioTrack (7), "DRUMS", "DRUMS:7", "AUDIO TRACK DRUMS", "AUDIO TRACK 7"},
        {audioTrack (8), "AUDIO", "AUDIO:8", "AUDIO TRACK 8", "AUDIO TRACK 8"},
        {audioTrack (70), "AUDIO", "AUDIO:70", "AUDIO TRACK 70", "AUDIO TRACK 70"},
        // An instrument track is a MIDI track in step names, as on the song page.
        {audioTrack (9), "KEYS", "KEYS:9", "MIDI TRACK KEYS", "AUDIO TRACK 9"},
        {ofKind (MixerInsertTarget::sendA), "SEND A", "SEND A", "SEND A", "SEND A"},
        {ofKind (MixerInsertTarget::sendB), "SEND B", "SEND B", "SEND B", "SEND B"},
        {ofKind (MixerInsertTarget::master), "MASTER", "MASTER", "MASTER", "MASTER"},
        {ofKind (9), "INSERT", "INSERT", "INSERT TARGET", "INSERT TARGET"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.logKey);
        EXPECT_EQ (insertTargetShortLabel (session, c.target), c.shortLabel);
        EXPECT_EQ (describeInsertTargetForLog (session, c.target), c.logKey);
        EXPECT_EQ (describeInsertTargetForUndo (session, c.target), c.undoName);
        EXPECT_EQ (insertTargetDisplayName (c.target), c.displayName);
    }
}

TEST (InsertLoadNames, PluginsAreNamedByTheirFirstNameInStepsAndFullyInLogs)
{
    qo::domain::ExternalPluginInsertState plugin;
    plugin.formatName = "VST3";
    plugin.manufacturerName = "QO Tests";
    plugin.fileOrIdentifier = "/home/u/.vst3/Gain.vst3";

    // With neither a name nor an identifier the step name is empty, and the file path is not used
    // in its place. The log writes <unnamed> instead, so that its line still begins with something
    // readable.
    EXPECT_EQ (pluginStepName (plugin), "");
    EXPECT_EQ (describePluginForLog (plugin),
               "<unnamed> format=VST3 manufacturer=QO Tests file=/home/u/.vst3/Gain.vst3 id=");

    plugin.identifier = "VST3-Gain-1a2b";
    EXPECT_EQ (pluginStepName (plugin), "VST3-GAIN-1A2B");
    EXPECT_EQ (describePluginForLog (plugin),
               "VST3-Gain-1a2b format=VST3 manufacturer=QO Tests file=/home/u/.vst3/Gain.vst3 id=VST3-Gain-1a2b");

    plugin.name = "Gain";
    EXPECT_EQ (pluginStepName (plugin), "GAIN");

    // The fields are filled from the weakest to the strongest, so each check shows the new one
    // winning: the identifier, then the name, then the descriptive name.
    plugin.descriptiveName = "Test Gain";
    EXPECT_EQ (pluginStepName (plugin), "TEST GAIN");
    EXPECT_TRUE (describePluginForLog (plugin).startsWith ("Test Gain format=VST3 "));

    qo::domain::InsertEffectState insert;
    insert.id = "a1b2";
    // The id joins the insert's own id and the parameter index, so it does not depend on the
    // insert's place in the chain.
    EXPECT_EQ (insertParameterAutomationId (insert, 3), "insert:a1b2:param:3");
}

TEST (InsertLoadNames, InstrumentTracksAreNamedByNameElseByIdAndLogLinesCarryTheArea)
{
    const qo::runtime::ProjectSession session (namedProject());
    EXPECT_EQ (describeInstrumentTrackForLog (session, 9), "MIDI TRACK KEYS");
    // Track 44 does not exist in the project, so its id takes the place of the name and the call
    // still returns usable text.
    EXPECT_EQ (describeInstrumentTrackForLog (session, 44), "MIDI TRACK 44");

    // The capture is created before the line is written, and it is given the prefix that
    // writeInsertLoadLog puts in front of the message.
    qo::test::LogCapture log ("QO Studio insert load: ");
    writeInsertLoadLog ("external prime begin effect=x");
    EXPECT_EQ (log.lines(), juce::StringArray ("QO Studio insert load: external prime begin effect=x"));
}
