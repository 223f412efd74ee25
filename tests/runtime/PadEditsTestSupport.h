#pragma once

#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "tests/runtime/SessionTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

/*
    The project the pad edit tests work on: group 1 holds a sample pad (1000
    samples, 2 s), an empty pad, an instrument plug-in pad and a MIDI instrument
    pad. A listener writes each pad announcement with the pad's id, so the order
    of marks over several pads can be checked.
*/
namespace qo::runtime::test
{

inline const domain::PadTrackId samplePad = domain::PadTrackId::fromGroupAndPad (1, 1);
inline const domain::PadTrackId emptyPad = domain::PadTrackId::fromGroupAndPad (1, 2);
inline const domain::PadTrackId pluginPad = domain::PadTrackId::fromGroupAndPad (1, 3);
inline const domain::PadTrackId midiPad = domain::PadTrackId::fromGroupAndPad (1, 4);
inline const domain::PadTrackId missingPad = domain::PadTrackId::fromGroupAndPad (9, 1);

inline domain::AudioSampleSource makeTestSample (const std::string& assetId)
{
    domain::AudioSampleSource sample;
    sample.asset.assetId = assetId;
    sample.asset.packageRelativeAssetPath = "assets/" + assetId + ".wav";
    sample.asset.displayName = "KICK " + assetId;
    sample.asset.fileExtension = ".wav";
    sample.metadata.sampleRate = 44100.0;
    sample.metadata.numChannels = 2;
    sample.metadata.lengthInSamples = 1000;
    sample.metadata.durationSeconds = 2.0;
    return sample;
}

inline domain::ExternalPluginInsertState makeTestPlugin (const std::string& sharedInstanceId)
{
    domain::ExternalPluginInsertState plugin;
    plugin.name = "Synth";
    plugin.formatName = "VST3";
    plugin.identifier = "vst3:synth";
    plugin.sharedInstanceId = sharedInstanceId;
    return plugin;
}

inline domain::Project makePadEditsProject()
{
    auto project = domain::makeNewProjectWithEightGroups();
    auto& pads = project.groups().front().padTracks();
    pads[0].setAudioSampleSource (makeTestSample ("a1"));
    pads[2].setInstrumentPlugin (makeTestPlugin ({}));

    domain::MidiInstrumentSource midi;
    midi.midiOutputIdentifier = "out-1";
    pads[3].setMidiInstrumentSource (midi);
    return project;
}

using Edit = std::function<bool (ProjectSession&)>;

/** One row of a table of edits. */
struct NamedEdit
{
    const char* name;
    Edit edit;
};

/** Names each pad announcement "padTrackChanged <id>". */
class PadRecordingListener : public RecordingListener
{
public:
    void padTrackChanged (ProjectSession&, domain::PadTrackId id) override
    {
        calls.push_back ("padTrackChanged " + id.text());
    }
};

/** Expects every pad of both projects to hold the same source, mix, chain, name and colour. */
inline void expectSamePads (const domain::Project& expected, const domain::Project& actual)
{
    ASSERT_EQ (expected.groups().size(), actual.groups().size());

    for (std::size_t g = 0; g < expected.groups().size(); ++g)
    {
        const auto& a = expected.groups()[g].padTracks();
        const auto& b = actual.groups()[g].padTracks();
        ASSERT_EQ (a.size(), b.size());

        for (std::size_t p = 0; p < a.size(); ++p)
        {
            EXPECT_EQ (a[p].source(), b[p].source()) << a[p].id().text();
            EXPECT_EQ (a[p].mix(), b[p].mix()) << a[p].id().text();
            EXPECT_EQ (a[p].insertChain(), b[p].insertChain()) << a[p].id().text();
            EXPECT_EQ (a[p].name(), b[p].name()) << a[p].id().text();
            EXPECT_EQ (a[p].nameMode(), b[p].nameMode()) << a[p].id().text();
            EXPECT_EQ (a[p].trackColour(), b[p].trackColour()) << a[p].id().text();
        }
    }
}

class PadEditsSessionTest : public ::testing::Test
{
protected:
    explicit PadEditsSessionTest (domain::Project project = makePadEditsProject())
        : session (std::move (project))
    {
        session.addListener (&listener);
    }

    ~PadEditsSessionTest() override { session.removeListener (&listener); }

    const domain::AudioSampleSource& sampleOf (const domain::PadTrackId& id) const
    {
        return *session.findPadTrack (id)->source().audioSample;
    }

    /** Runs `edit`, which must be refused, and checks that nothing changed or was announced. */
    template <typename Edit> void expectRefusedSilently (const char* name, Edit&& edit)
    {
        const auto before = session.getProject();
        const auto counters = SessionCounters::of (session);
        listener.calls.clear();

        EXPECT_FALSE (edit (session)) << name;
        expectSamePads (before, session.getProject());
        EXPECT_EQ (SessionCounters::of (session), counters) << name;
        EXPECT_TRUE (listener.calls.empty()) << name;
    }

    /** Runs `edit`, which must return true without marking or announcing anything. */
    template <typename Edit> void expectUnchangedSilently (const char* name, Edit&& edit)
    {
        const auto before = session.getProject();
        const auto counters = SessionCounters::of (session);
        listener.calls.clear();

        EXPECT_TRUE (edit (session)) << name;
        expectSamePads (before, session.getProject());
        EXPECT_EQ (SessionCounters::of (session), counters) << name;
        EXPECT_TRUE (listener.calls.empty()) << name;
    }

    /** Runs `edit`, which must land on `pad` with exactly one mark. */
    template <typename Edit> void expectMarkedOnce (const char* name, const domain::PadTrackId& pad, Edit&& edit)
    {
        const auto generation = session.getModelGeneration();
        listener.calls.clear();

        EXPECT_TRUE (edit (session)) << name;
        EXPECT_EQ (session.getModelGeneration(), generation + 1) << name;
        EXPECT_TRUE (session.hasUnsavedChanges()) << name;
        EXPECT_EQ (listener.calls, std::vector<std::string>{"padTrackChanged " + pad.text()}) << name;
    }

    ProjectSession session;
    PadRecordingListener listener;
};

} // namespace qo::runtime::test
