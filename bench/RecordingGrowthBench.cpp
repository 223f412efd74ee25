// What recording MIDI into the song costs the message thread on a big song: 64
// patterns and the dense sequence placed 0 or 128 times (0 or 4,096 pad clips).
// The song records on an instrument track whose first note is written; each
// iteration moves the playhead one 30 Hz frame (1,600 samples at 48 kHz, not
// timed) and runs the transport's timer duty, which grows the recording clip.
// "framePercent" is the mean time as a share of the 33.3 ms frame and
// "commitsPerTick" how often a tick stored the sequencer state in the project.
// BM_SequencerCommit is one such store on its own (a clip grown, the engine's
// state written into the project, the listeners told): what a recording pays
// once, when it ends.
#include "bench/MessageThreadBenchmarkMain.h"
#include "bench/SongFixtures.h"
#include "desktop/controller/DesktopEngineSync.h"
#include "desktop/controller/DesktopTransportRecording.h"
#include "desktop/undo/DesktopEditTransactions.h"
#include "desktop/undo/DesktopUndoHistory.h"
#include "desktop/undo/UndoSnapshotRegistry.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "tests/audio/support/FakeAudioDevice.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace qo;

namespace
{
constexpr double frameMilliseconds = 1000.0 / 30.0;
constexpr int samplesPerFrame = 48000 / 30;

struct CommitCounter final : runtime::ProjectSession::Listener
{
    void sequencerStateChanged (runtime::ProjectSession&) override { ++commits; }
    std::int64_t commits = 0;
};

/** A big song recording on an instrument track, its first note written: one clip grows. */
struct RecordingSong
{
    explicit RecordingSong (int padClips)
    {
        bench::addPatternsUpTo (*engine, 64);

        for (int placement = 0; placement < padClips / bench::padClipsPerPlacement; ++placement)
            engine->getArrangement().placeSequence (engine->getPatternEngine(), engine->getSequenceEngine(), 1,
                                                    placement * bench::placementTicks);

        session.addInstrumentTrack (*engine, trackId);
        session.commitSequencerEdit (*engine, false);
        session.addListener (&counter);

        engine->audioDeviceAboutToStart (&device);
        session.setActivePlaybackTarget (domain::PlaybackTarget::song());
        session.toggleRecord();
        session.startTransport();
        engine->playFromTick (0);
        advanceOneFrame();

        auto& entry = recording.getHeldInstrumentTrackNotes()[60];
        entry = {trackId, "instrument-track", 0, {}, 0, 100, true, true};
        recording.openMidiRecordEdit ("1");
        advanceOneFrame();
        recording.releaseMidiInstrumentNote (60, {});
    }

    ~RecordingSong()
    {
        session.removeListener (&counter);
        engine->audioDeviceStopped();
    }

    void advanceOneFrame() { test::runDeviceCallback (*engine, nullptr, buffers, samplesPerFrame); }

    std::unique_ptr<audio::PadAuditionEngine> engine = bench::engineWithDenseSequence();
    runtime::ProjectSession session{domain::makeNewProjectWithEightGroups()};
    desktop::DesktopUndoHistory history;
    desktop::DesktopEditTransactions transactions{session, *engine, history,
                                                  std::make_shared<desktop::UndoSnapshotRegistry>()};
    desktop::DesktopEngineSync sync{session, *engine};
    desktop::DesktopTransportRecording recording{session, *engine, sync, transactions};
    test::FakeAudioDevice device{48000.0, samplesPerFrame, 2};
    test::CallbackBuffers buffers{2, samplesPerFrame};
    CommitCounter counter;
    std::uint64_t trackId = 0;
};

void reportFrameShare (benchmark::State& state, double totalMilliseconds)
{
    state.counters["framePercent"] =
        100.0 * totalMilliseconds / static_cast<double> (state.iterations()) / frameMilliseconds;
}

void BM_RecordingTimerTick (benchmark::State& state)
{
    RecordingSong song (static_cast<int> (state.range (0)));
    const auto commitsBefore = song.counter.commits;
    double totalMilliseconds = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        song.advanceOneFrame();
        state.ResumeTiming();

        const auto started = std::chrono::steady_clock::now();
        song.recording.extendRecordingMidiClips();
        totalMilliseconds +=
            std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count();
    }

    if (song.engine->getArrangement().midiClips().empty() ||
        song.engine->getArrangement().midiClips().front().timelineLengthTicks < samplesPerFrame / 250)
        state.SkipWithError ("the recording clip did not grow");

    state.counters["padClips"] = song.engine->getArrangement().padClipCount();
    state.counters["commitsPerTick"] =
        static_cast<double> (song.counter.commits - commitsBefore) / static_cast<double> (state.iterations());
    reportFrameShare (state, totalMilliseconds);
}

void BM_SequencerCommit (benchmark::State& state)
{
    RecordingSong song (static_cast<int> (state.range (0)));
    auto& arrangement = song.engine->getArrangement();
    const auto clipId = arrangement.midiClips().front().midiClipId;
    double totalMilliseconds = 0.0;
    sequencer::Tick length = arrangement.midiClips().front().timelineLengthTicks;

    for (auto _ : state)
    {
        const auto started = std::chrono::steady_clock::now();
        arrangement.setMidiClipLength (clipId, ++length);
        song.session.commitSequencerEdit (*song.engine, false);
        totalMilliseconds +=
            std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count();
    }

    state.counters["padClips"] = arrangement.padClipCount();
    state.counters["stateMB"] = static_cast<double> (song.session.getProject().sequencerStateJson().size()) / 1.0e6;
    reportFrameShare (state, totalMilliseconds);
}
} // namespace

BENCHMARK (BM_RecordingTimerTick)->Arg (0)->Arg (4096)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SequencerCommit)->Arg (0)->Arg (4096)->Unit (benchmark::kMillisecond);

// The session and the controller belong to the message thread; this program's main thread is it.
int main (int argc, char** argv)
{
    return qo::bench::runOnMessageThread (argc, argv);
}
