#include "audio/effects/ExternalPluginInsertProcessor.h"
#include "audio/engine/PadAuditionEngine.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "tests/runtime/SampleJobTestSupport.h"
#include "tests/runtime/SessionTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <mutex>

using qo::domain::AudioSampleSource;
using qo::domain::InsertEffectState;
using qo::domain::PadTrackId;
using qo::runtime::PadResampleCompletion;
using qo::runtime::PadTruncateCompletion;
using qo::runtime::ProjectSession;
using qo::runtime::test::assetFilesOf;
using qo::runtime::test::CompletionCatcher;
using qo::runtime::test::padOf;
using qo::runtime::test::RecordingListener;
using qo::runtime::test::sampleOf;
using qo::runtime::test::SessionCounters;
using qo::runtime::test::storedSampleNamed;
using qo::runtime::test::writeTestWavTo;

namespace project_session_resample_test
{

const PadTrackId pad3 = PadTrackId::fromGroupAndPad (1, 3);
const PadTrackId pad4 = PadTrackId::fromGroupAndPad (1, 4);
/** Global pad index 128: one past the engine's pads. */
const PadTrackId padBeyondTheEngine = PadTrackId::fromGroupAndPad (9, 1);
constexpr int projectSessionResampleFrames = 4410;
const juce::String resamplePrefix ("QO Studio RESAMPLE ");

// Half the file and one cue are set on purpose, so that the success test can see the print put
// playback and chop back to their defaults.
AudioSampleSource projectSessionResampleSampleNamed (const std::string& name)
{
    auto source = storedSampleNamed (name, projectSessionResampleFrames);
    source.playback.region = {0.0, 0.5};
    source.chop.cueCount = 1;
    return source;
}

// The type is left at its default and the parameters are derived from it, so the two agree and the
// chain is accepted in build.
InsertEffectState lowPass()
{
    InsertEffectState insert;
    insert.id = "insert-low-pass";
    insert.params = qo::domain::defaultInsertEffectParameters (insert.type);
    return insert;
}

// Plug-in states made here differ only in the state string, so that string alone tells which state
// a render used.
qo::domain::ExternalPluginInsertState pluginNamed (const std::string& state)
{
    qo::domain::ExternalPluginInsertState plugin;
    plugin.name = "Squash";
    plugin.formatName = "VST3";
    plugin.identifier = "squash-1";
    plugin.stateBase64 = state;
    return plugin;
}

// "SAVED" is what the project stores, while the host answers "CURRENT". Seeing one or the other in
// the host's record shows where the render took its state from.
InsertEffectState pluginInsert()
{
    InsertEffectState insert;
    insert.id = "insert-plugin";
    insert.kind = qo::domain::InsertEffectKind::externalPlugin;
    insert.plugin = pluginNamed ("SAVED");
    return insert;
}

/** A plug-in host whose plug-ins pass audio through; it answers "CURRENT" as every insert's
    state and writes down the states the render prepared its inserts with. */
class CurrentStateHost final : public qo::audio::ExternalPluginInsertProcessor
{
public:
    bool prepareInsert (int, int, std::string_view, const qo::domain::ExternalPluginInsertState& plugin, std::uint64_t,
                        double, int, int) override
    {
        // The render belongs to a background job while the test reads the record from its own
        // thread, so both sides take the lock.
        const std::lock_guard<std::mutex> lock (mutex);
        preparedStates.push_back (plugin.stateBase64);
        return true;
    }

    void releaseUnusedInserts (const std::vector<std::string>&) override {}
    // Leaving the buffer untouched is what passes the audio through.
    void processInsert (int, int, std::string_view, juce::AudioBuffer<float>&) override {}
    int getInsertLatencySamples (int, int, std::string_view) override { return 0; }
    std::uint64_t getLatencyGeneration() const noexcept override { return 0; }
    qo::audio::ExternalPluginProcessStats getProcessStats() override { return {}; }
    void resetProcessStats() override {}

    // Ignores which insert is asked for, so a test with several plug-ins could not tell them apart
    // by state.
    qo::domain::ExternalPluginInsertState captureInsertState (std::string_view) override
    {
        return pluginNamed ("CURRENT");
    }

    void prepareInstrument (std::string_view, const qo::domain::ExternalPluginInsertState&, double, int, int) override
    {
    }
    void instrumentNoteOn (std::string_view, int, int, int) override {}
    void instrumentNoteOff (std::string_view, int, int) override {}
    void processInstrument (std::string_view, juce::AudioBuffer<float>&, int, int) override {}
    void releaseAll() override {}

    // Returns a copy made under the lock, so the caller can compare it while the host goes on
    // recording.
    std::vector<std::string> prepared()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return preparedStates;
    }

private:
    std::mutex mutex;
    std::vector<std::string> preparedStates;
};

/**
    Pad G1P3 plays "one.wav" (a quiet sine) through the insert chain the test gives; pad G1P4
    plays "two.wav", and so does a pad "G9P1" that the last group holds beyond the engine's 128. The engine shares
   `host` as its plug-in processor. Listens from the start.
*/
class ResampleTest : public ::testing::Test
{
protected:
    // The listener is destroyed before the session, being declared after it, so it has to be
    // unregistered first.
    void TearDown() override
    {
        if (session != nullptr)
            session->removeListener (&listener);
    }

    // Makes a new session with fresh files on each call, so a loop can start every case from the
    // same state. The listener is added last and hears nothing of the setup.
    void build (qo::domain::InsertChain chain)
    {
        auto project = qo::domain::makeNewProjectWithEightGroups();
        padOf (project, pad3).setAudioSampleSource (projectSessionResampleSampleNamed ("one.wav"));
        padOf (project, pad4).setAudioSampleSource (projectSessionResampleSampleNamed ("two.wav"));
        // The project has only eight groups, so this pad is put into the last one by hand. With 16
        // pads to a group its index is (9 - 1) * 16 + 0 = 128, while the engine ends at 127. It
        // gets a sample whose file exists, which leaves the index as the reason for a refusal.
        auto outsider = qo::domain::makeEmptyPadTrack (padBeyondTheEngine, 17, "OUTSIDER");
        outsider.setAudioSampleSource (projectSessionResampleSampleNamed ("two.wav"));
        project.groups().back().padTracks().push_back (std::move (outsider));
        EXPECT_TRUE (padOf (project, pad3).setInsertChain (std::move (chain)));
        session = std::make_unique<ProjectSession> (std::move (project));

        const auto assets = session->getAssetRootDirectory().getChildFile ("assets");
        writeTestWavTo (assets.getChildFile ("one.wav"), 1, projectSessionResampleFrames, 44100.0,
                        qo::runtime::test::sineAt (0.25f));
        writeTestWavTo (assets.getChildFile ("two.wav"), 1, projectSessionResampleFrames, 44100.0,
                        qo::runtime::test::sineAt (0.25f));
        session->addListener (&listener);
    }

    ProjectSession& s() { return *session; }

    // Looks the pad up on each call, so it shows the chain as it is now. The pad must exist, since
    // the result is dereferenced unchecked.
    const qo::domain::InsertChain& chainOfPad3() { return s().findPadTrack (pad3)->insertChain(); }

    qo::test::LogCapture log{resamplePrefix};
    // Member order matters here. The engine's initializer takes the host's address, so the host
    // comes first and outlives the engine; the session, which is handed the engine in requests,
    // comes later and is destroyed before it.
    CurrentStateHost host;
    std::unique_ptr<qo::audio::PadAuditionEngine> engine = [this]
    {
        auto made = std::make_unique<qo::audio::PadAuditionEngine> (qo::audio::PadAuditionEngineOptions{0, 0});
        made->setExternalPluginProcessor (&host);
        return made;
    }();
    std::unique_ptr<ProjectSession> session;
    RecordingListener listener;
};

} // namespace project_session_resample_test

using namespace project_session_resample_test;

//==============================================================================
TEST_F (ResampleTest, ThePrintReplacesTheSampleAndEmptiesTheInsertChain)
{
    build ({lowPass()});
    // A copy, because the print replaces the pad's source and the undo check at the end needs the
    // old one.
    const auto before = *sampleOf (s(), pad3);
    const auto serial = s().getPadSampleEditSerial();
    std::vector<std::string> callsAtCompletion;
    CompletionCatcher<PadResampleCompletion> done;
    auto callback = done.callback();

    // The callback is wrapped to record the listener's calls at the very moment of completion,
    // before the catcher sees it. That separates what was announced by then from what a later turn
    // adds.
    ASSERT_EQ (s().requestPadSampleResample (pad3, engine.get(),
                                             [&, callback] (PadResampleCompletion completion)
                                             {
                                                 callsAtCompletion = listener.calls;
                                                 callback (std::move (completion));
                                             })
                   .status,
               0);
    EXPECT_TRUE (s().isPadSampleJobRunning (pad3));
    // This first announcement belongs to the start of the job: the pad is now busy, but the model
    // has not changed, so the counters are still at their defaults.
    EXPECT_EQ (listener.calls, std::vector<std::string>{"padTrackChanged"});
    EXPECT_EQ (log.lines(), juce::StringArray{"QO Studio RESAMPLE start: pad=G1P3"});
    EXPECT_EQ (SessionCounters::of (s()), SessionCounters{});

    ASSERT_TRUE (done.wait());
    EXPECT_EQ (done.completion().status, qo::runtime::JobCompletionStatus::applied);
    EXPECT_TRUE (done.completion().message.isEmpty());
    EXPECT_EQ (log.lines(),
               (juce::StringArray{"QO Studio RESAMPLE start: pad=G1P3", "QO Studio RESAMPLE succeeded: pad=G1P3"}));

    // The pad is announced once as changed; the mixer hears of the lost chain on a later turn.
    EXPECT_EQ (callsAtCompletion, (std::vector<std::string>{"padTrackChanged", "padTrackChanged"}));
    ASSERT_TRUE (qo::test::drainPostedMessages());
    EXPECT_EQ (listener.calls, (std::vector<std::string>{"padTrackChanged", "padTrackChanged", "mixerChanged"}));

    EXPECT_TRUE (chainOfPad3().empty());
    EXPECT_FALSE (s().isPadSampleJobRunning (pad3));
    EXPECT_EQ (s().getModelGeneration(), 1);
    EXPECT_TRUE (s().hasUnsavedChanges());
    // Request and applied print together raise the serial by one, not by two.
    EXPECT_EQ (s().getPadSampleEditSerial(), serial + 1);

    // A fresh sample: the print's asset with the old name and default playback and cues.
    const auto after = *sampleOf (s(), pad3);
    EXPECT_NE (after.asset.assetId, before.asset.assetId);
    EXPECT_EQ (after.asset.displayName, "MY one.wav");
    EXPECT_EQ (after.playback, qo::domain::SamplePlaybackSettings{});
    EXPECT_EQ (after.chop, qo::domain::SampleChop{});
    EXPECT_EQ (after.metadata.numChannels, 2);
    EXPECT_TRUE (qo::runtime::test::sampleFileOf (s(), pad3).existsAsFile());

    // Undo brings the sample back, not the chain.
    ASSERT_TRUE (s().restorePadSampleUndo (pad3, engine.get()));
    // The whole source is compared, so the old asset, the half-file region and the cue must all
    // return.
    EXPECT_EQ (sampleOf (s(), pad3), before);
    EXPECT_TRUE (chainOfPad3().empty());
}

TEST_F (ResampleTest, PlugInInsertsRenderWithTheirCurrentState)
{
    build ({pluginInsert()});
    CompletionCatcher<PadResampleCompletion> done;

    ASSERT_EQ (s().requestPadSampleResample (pad3, engine.get(), done.callback()).status,
               qo::runtime::PadResampleOutcome::started);
    ASSERT_TRUE (done.wait());
    ASSERT_EQ (done.completion().status, qo::runtime::JobCompletionStatus::applied) << done.completion().message;

    // A single entry: the insert was prepared once, with the state asked of the host and not with
    // the saved one.
    EXPECT_EQ (host.prepared(), std::vector<std::string>{"CURRENT"});
    EXPECT_TRUE (chainOfPad3().empty());
    ASSERT_TRUE (qo::test::drainPostedMessages());
    EXPECT_EQ (listener.calls.back(), "mixerChanged");
}

TEST_F (ResampleTest, AnEditDuringTheRenderDiscardsThePrint)
{
    build ({lowPass()});
    const auto before = sampleOf (s(), pad3);
    const auto assets = assetFilesOf (s());
    CompletionCatcher<PadResampleCompletion> done;

    ASSERT_EQ (s().requestPadSampleResample (pad3, engine.get(), done.callback()).status,
               qo::runtime::PadResampleOutcome::started);
    // The edit is on another pad, yet it is enough to discard the print. It comes before any
    // message is handled, so the result cannot have been applied already.
    s().markPadTrackChanged (pad4);
    // Drops what was announced up to here, including the start of the job, so the check at the end
    // sees only what the discard itself announces.
    listener.calls.clear();

    ASSERT_TRUE (done.wait());
    EXPECT_EQ (done.completion().status, qo::runtime::JobCompletionStatus::discarded);
    EXPECT_TRUE (done.completion().message.isEmpty());
    EXPECT_EQ (log.lines(),
               (juce::StringArray{"QO Studio RESAMPLE start: pad=G1P3", "QO Studio RESAMPLE discarded: pad=G1P3"}));
    // The same asset files as before the request, so the discarded print leaves no file behind.
    EXPECT_EQ (assetFilesOf (s()), assets);
    EXPECT_EQ (sampleOf (s(), pad3), before);
    EXPECT_EQ (chainOfPad3().size(), 1u);
    EXPECT_FALSE (s().hasPadSampleUndo (pad3));
    ASSERT_TRUE (qo::test::drainPostedMessages());
    // The end of the job is announced for the pad, but there is no "mixerChanged", because the
    // chain was kept.
    EXPECT_EQ (listener.calls, std::vector<std::string>{"padTrackChanged"});
}

TEST_F (ResampleTest, AFailedRenderIsReportedAndLogged)
{
    build ({lowPass()});
    // The file is still there, so the request starts and the error only comes up during the
    // render.
    s().getAssetRootDirectory().getChildFile ("assets/one.wav").replaceWithText ("not audio at all");
    const auto before = sampleOf (s(), pad3);
    CompletionCatcher<PadResampleCompletion> done;

    ASSERT_EQ (s().requestPadSampleResample (pad3, engine.get(), done.callback()).status,
               qo::runtime::PadResampleOutcome::started);
    ASSERT_TRUE (done.wait());

    EXPECT_EQ (done.completion().status, qo::runtime::JobCompletionStatus::failed);
    EXPECT_TRUE (done.completion().message.isNotEmpty());
    EXPECT_EQ (log.lines(),
               (juce::StringArray{"QO Studio RESAMPLE start: pad=G1P3",
                                  "QO Studio RESAMPLE failed: pad=G1P3 error=" + done.completion().message}));
    // One call for the start and one for the end: the pad's busy state changed twice although its
    // sample stayed the same.
    EXPECT_EQ (listener.calls, (std::vector<std::string>{"padTrackChanged", "padTrackChanged"}));
    EXPECT_EQ (sampleOf (s(), pad3), before);
    EXPECT_EQ (chainOfPad3().size(), 1u);
    EXPECT_EQ (SessionCounters::of (s()), SessionCounters{});
}

TEST_F (ResampleTest, RefusalsChangeNothingAndLogNothing)
{
    struct Case
    {
        const char* name;
        PadTrackId pad;
        bool withEngine;
        bool makeBusy;
        bool deleteFile;
        std::int32_t expected;
    };

    // Only the busy pad gives status 1; the other refusals give 2. The busy and missing-file cases
    // are prepared in the loop from their flags, the rest follow from the arguments alone.
    const Case cases[] = {
        {"no engine", pad3, false, false, false, 2},
        {"pad busy", pad3, true, true, false, 1},
        {"empty pad", PadTrackId::fromGroupAndPad (1, 5), true, false, false, 2},
        {"no such pad", PadTrackId::fromGroupAndPad (12, 1), true, false, false, 2},
        {"sample file missing", pad3, true, false, true, 2},
        {"pad index beyond 127", padBeyondTheEngine, true, false, false, 2},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new session for each case keeps a deleted file or a finished truncate from affecting
        // the next one.
        session.reset();
        build ({lowPass()});
        // Declared outside the branch because the truncate is still running during the checks and
        // is only waited for after them.
        CompletionCatcher<PadTruncateCompletion> first;

        if (c.makeBusy)
        {
            ASSERT_EQ (s().requestPadSampleTruncate (pad3, nullptr, first.callback()).status,
                       qo::runtime::PadTruncateOutcome::started);
        }

        if (c.deleteFile)
        {
            ASSERT_TRUE (s().getAssetRootDirectory().getChildFile ("assets/one.wav").deleteFile());
        }

        // A truncate started above may already have called the listener or logged, so the slate is
        // wiped after the preparation and just before the request under test.
        listener.calls.clear();
        log.lines().clear();
        // Taken after the preparation and compared with itself later, so the check does not depend
        // on what the preparation did to the counters.
        const auto counters = SessionCounters::of (s());
        CompletionCatcher<PadResampleCompletion> refused;

        EXPECT_EQ (
            s().requestPadSampleResample (c.pad, c.withEngine ? engine.get() : nullptr, refused.callback()).status,
            c.expected);
        EXPECT_EQ (SessionCounters::of (s()), counters);
        EXPECT_TRUE (listener.calls.empty());
        EXPECT_TRUE (log.lines().isEmpty());
        EXPECT_EQ (chainOfPad3().size(), 1u);

        if (c.makeBusy)
        {
            // The truncate has to finish here, while its catcher is alive and before the next case
            // closes the session.
            ASSERT_TRUE (first.wait());
        }

        ASSERT_TRUE (qo::test::drainPostedMessages());
        // Checked after the drain, so a completion posted for later would be caught too: a refusal
        // is told by the returned status alone.
        EXPECT_FALSE (refused.arrived());
    }
}
