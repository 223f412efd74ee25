// The message thread's share of a stem separation, the service answered in memory and its
// result tracks served from a loopback server: a pad separation of a 60 s stereo sample at its
// request (goal under 300 ms) and at its completion (two pads loaded as one step; goal under
// 250 ms), a SONG separation of a 3-minute selection at its start (goal under 1 s) and at its
// completion (two tracks imported as one step; goal under 500 ms), and one progress step of the
// card at 1280 x 720, painting what the step marks for repainting (goal under 2 ms). The source's
// render (the pad's print, the selection's bounce) runs on the stem worker with the service's
// requests and is not the message thread's. The figures are wall-clock milliseconds of the
// message thread ("ms").
#include "audio/engine/PadAuditionEngine.h"
#include "bench/MessageThreadBenchmarkMain.h"
#include "desktop/stems/DesktopAiStemSeparationOverlay.h"
#include "desktop/stems/PadStemSeparationFlow.h"
#include "desktop/stems/TimelineStemSeparationFlow.h"
#include "desktop/undo/DesktopEditTransactions.h"
#include "desktop/undo/DesktopUndoHistory.h"
#include "desktop/undo/UndoSnapshotRegistry.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "runtime/render/OfflineRenderDevices.h"
#include "ui/theme/ThemeSettings.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <thread>

using namespace qo;
using Service = runtime::LalalAiStemSeparationService;

namespace
{
constexpr double rate = 48000.0;

juce::File benchFolder()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("qo-stem-flow-bench");
    folder.createDirectory();
    return folder;
}

/** A stereo sine of `seconds` (written once). */
juce::File sine (const juce::String& name, double seconds, double hz)
{
    const auto file = benchFolder().getChildFile (name);

    if (file.existsAsFile())
        return file;

    const auto frames = static_cast<int> (seconds * rate);
    juce::AudioBuffer<float> buffer (2, frames);

    for (int frame = 0; frame < frames; ++frame)
        for (int channel = 0; channel < 2; ++channel)
            buffer.setSample (
                channel, frame,
                0.25f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * hz * frame / rate)));

    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
    stream.release();
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    return file;
}

double msSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

/** Serves the two result tracks; the JSON requests are answered in memory. */
struct ResultServer
{
    explicit ResultServer (double seconds)
    {
        for (const auto& [path, hz] : {std::pair<const char*, double> ("/stem.wav", 500.0), {"/back.wav", 2000.0}})
        {
            juce::MemoryBlock bytes;
            sine (juce::String (path).substring (1) + juce::String (seconds), seconds, hz).loadFileAsData (bytes);
            auto body = std::make_shared<std::string> (static_cast<const char*> (bytes.getData()), bytes.getSize());
            server.Get (path, [body] (const httplib::Request&, httplib::Response& response)
                        { response.set_content (*body, "audio/wav"); });
        }

        port = server.bind_to_any_port ("127.0.0.1");
        thread = std::thread ([this] { server.listen_after_bind(); });

        while (! server.is_running())
            std::this_thread::yield();
    }

    ~ResultServer()
    {
        server.stop();
        thread.join();
    }

    Service::Transport transport() const
    {
        const auto base = "http://127.0.0.1:" + juce::String (port);
        return [base] (const juce::String& url, const juce::MemoryBlock*, const juce::String&)
        {
            if (url.endsWith ("/minutes_left/"))
                return Service::Answer{true, 200, R"({"minutes_left": 1000})"};
            if (url.endsWith ("/upload/"))
                return Service::Answer{true, 200, R"({"status": "success", "id": "s1", "duration": 180})"};
            if (url.endsWith ("/stem_separator/"))
                return Service::Answer{true, 200, R"({"task_id": "t1"})"};
            if (url.endsWith ("/check/"))
                return Service::Answer{
                    true, 200,
                    R"({"result": {"t1": {"status": "success", "result": {"tracks": [{"type": "stem", "label": "Vocals", "url": ")" +
                        base + R"(/stem.wav"}, {"type": "back", "label": "Vocals", "url": ")" + base +
                        R"(/back.wav"}]}}}})"};
            return Service::Answer{true, 200, "{}"};
        };
    }

    httplib::Server server;
    int port = 0;
    std::thread thread;
};

/** A project, its engine and edits, and a context whose worker and posts the bench runs itself,
    so that only the message thread's work is timed. */
struct FlowBench
{
    explicit FlowBench (double resultSeconds)
        : results (resultSeconds)
    {
        runtime::OfflineRenderAudioIODevice device (rate);
        engine->audioDeviceAboutToStart (&device);
        engine->audioDeviceStopped();
        transactions.currentPage = [] { return desktop::Page::pads; };
        service.setTransport (results.transport());
        service.setWait ([] (const std::atomic<bool>& cancelled, int) { return ! cancelled.load(); });
    }

    desktop::StemSeparationContext context()
    {
        desktop::StemSeparationContext made{
            session, *engine, transactions, service, "http://127.0.0.1/api/v1", {}, {}, {}, {}, {}, {}, {}, {}};
        made.loadKey = [] { return juce::String ("key"); };
        made.holdService = [this] { return ! busy.exchange (true); };
        made.releaseService = [this] { busy = false; };
        made.showStatus = [] (const juce::String&, bool) {};
        made.setControlsEnabled = [] (bool) {};
        made.startWorker = [this] (std::function<void()> work)
        {
            pendingWork = std::move (work);
            return true;
        };
        made.startDeletionWorker = [] (std::function<void()>) { return true; };
        made.postToMessageThread = [this] (std::function<void()> call) { posted.push_back (std::move (call)); };
        return made;
    }

    /** The worker's run, untimed; what it posted, progress first, its completion last. */
    std::function<void()> runWorker()
    {
        posted.clear();
        pendingWork();
        auto completion = std::move (posted.back());
        posted.pop_back();

        for (auto& call : posted)
            call();

        return completion;
    }

    ResultServer results;
    std::unique_ptr<audio::PadAuditionEngine> engine =
        std::make_unique<audio::PadAuditionEngine> (audio::PadAuditionEngineOptions{0, 0});
    runtime::ProjectSession session{domain::makeNewProjectWithEightGroups()};
    desktop::DesktopUndoHistory history;
    desktop::DesktopEditTransactions transactions{session, *engine, history,
                                                  std::make_shared<desktop::UndoSnapshotRegistry>()};
    Service service;
    std::atomic<bool> busy{false};
    std::function<void()> pendingWork;
    std::vector<std::function<void()>> posted;
};

/** The worst message-thread time of `begin` (under `beginCounter`) and of the completion it
    posts (the result's import, "completionMs"); the worker's run is not timed and each
    import is undone between rounds. */
template <typename Begin>
void timeStartAndCompletion (benchmark::State& state, FlowBench& bench, const char* beginCounter, Begin begin)
{
    double beginMs = 0.0, completionMs = 0.0;

    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        begin();
        beginMs = std::max (beginMs, msSince (start));
        auto completion = bench.runWorker();
        start = std::chrono::steady_clock::now();
        completion();
        completionMs = std::max (completionMs, msSince (start));

        state.PauseTiming();
        bench.history.undo();
        state.ResumeTiming();
    }

    state.counters[beginCounter] = beginMs;
    state.counters["completionMs"] = completionMs;
}

void padSeparation (benchmark::State& state)
{
    FlowBench bench (60.0);
    const auto& pads = bench.session.getProject().groups().front().padTracks();
    const auto source = pads[0].id();
    bench.session.loadAudioFileIntoPad (source, sine ("source60.wav", 60.0, 1000.0), bench.engine.get(), "Loop", false);
    desktop::PadStemSeparationFlow flow (bench.context(), {});
    timeStartAndCompletion (state, bench, "requestMs", [&] { flow.request (source, ui::StemSeparationTarget::vocal); });
}

void songSeparation (benchmark::State& state)
{
    FlowBench bench (180.0);
    const auto clip =
        bench.session.addAudioClipFromFile (*bench.engine, sine ("source180.wav", 180.0, 1000.0), 0, 0, 0, "Guitar DI");
    const auto* placed = bench.engine->getArrangement().findAudioClip (clip.audioClipId);
    desktop::TimelineBounceSelection selection;
    selection.endTick = placed->timelineLengthTicks;
    selection.audioClipIds = {clip.audioClipId};
    ui::ThemeSettings theme;
    desktop::DesktopAiStemSeparationOverlay overlay (theme);
    overlay.setBounds (0, 0, 1280, 720);
    desktop::TimelineStemSeparationFlow flow (bench.context(), overlay);
    timeStartAndCompletion (state, bench, "startMs",
                            [&] { flow.start (selection, ui::StemSeparationTarget::vocal, true, -1); });
}

void cardProgressStep (benchmark::State& state)
{
    ui::ThemeSettings theme;
    desktop::DesktopAiStemSeparationOverlay overlay (theme);
    overlay.setBounds (0, 0, 1280, 720);
    overlay.showRunning ("DRUMS", "Rendering source WAV...");
    juce::Image image (juce::Image::ARGB, 1280, 720, true);
    auto step = 0;

    for (auto _ : state)
    {
        overlay.setProgress ("LALAL.AI processing DRUMS: " + juce::String (step % 100) + "%", (step % 100) / 100.0);
        // What the window repaints for the step: the part the card marks.
        juce::Graphics g (image);
        g.reduceClipRegion (overlay.getProgressArea());
        overlay.paintEntireComponent (g, false);
        ++step;
    }
}
} // namespace

BENCHMARK (padSeparation)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (songSeparation)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (cardProgressStep)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    return qo::bench::runOnMessageThread (argc, argv);
}
