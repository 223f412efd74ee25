// The message thread while File > Render writes STEMS of the dense pad song (8 pad stems to
// 44.1 kHz 24-bit WAV): the RENDER dialog opened with the song's setup and switched to STEMS,
// its RENDER pressed, the render flow planning on the message thread and rendering on its own
// thread while its card counts the files and is painted at 1280 x 720 at the display's 60 Hz.
// A pacer thread posts a message whenever the last one was handled (at most one per
// millisecond); "longestStallMs" is the longest any of them waited for the message loop, from
// the press to the flow's end (goal: under 16 ms). On a loaded machine that wait is mostly the
// scheduler's: "longestBusyCpuMs" is the most CPU time the message thread spent between two of
// the pacer's turns (its own work, whatever the load). "pressMs" is the press itself (the plan
// made on the message thread), "longestPaintMs" the dearest paint of the card.
#include "bench/DenseSong.h"
#include "bench/MessageThreadBenchmarkMain.h"
#include "desktop/controller/DesktopRenderSetup.h"
#include "desktop/render/RenderProgressOverlay.h"
#include "desktop/render/SettingsRenderModal.h"
#include "desktop/render/SongRenderFlow.h"
#include "desktop/settings/SettingsModalLayout.h"
#include "ui/theme/ThemeSettings.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <time.h>

using namespace qo;

namespace
{
using Clock = std::chrono::steady_clock;

double msBetween (Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli> (to - from).count();
}

/** CPU time of the calling thread. */
double threadCpuMs()
{
    timespec now{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) * 1000.0 + static_cast<double> (now.tv_nsec) / 1.0e6;
}

/** Posts a stamped message to the message thread whenever the previous one has been handled,
    at most one a millisecond; the message thread keeps the longest wait. */
class MessageLoopPacer
{
public:
    MessageLoopPacer()
        : thread ([this] { run(); })
    {
    }

    ~MessageLoopPacer()
    {
        stopping = true;
        thread.join();
    }

    /** Message thread. */
    double takeLongestWaitMs() { return std::exchange (longestWaitMs, 0.0); }

    /** Message thread. */
    double takeLongestBusyCpuMs()
    {
        lastTurnCpuMs = -1.0;
        return std::exchange (longestBusyCpuMs, 0.0);
    }

private:
    void run()
    {
        while (! stopping)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

            if (outstanding.exchange (true))
                continue;

            juce::MessageManager::callAsync (
                [this, posted = Clock::now(), alive = std::weak_ptr<bool> (token)]
                {
                    if (alive.expired())
                        return;

                    longestWaitMs = std::max (longestWaitMs, msBetween (posted, Clock::now()));
                    const auto cpuMs = threadCpuMs();

                    if (lastTurnCpuMs >= 0.0)
                        longestBusyCpuMs = std::max (longestBusyCpuMs, cpuMs - lastTurnCpuMs);

                    lastTurnCpuMs = cpuMs;
                    outstanding = false;
                });
        }
    }

    std::shared_ptr<bool> token = std::make_shared<bool> (true);
    std::atomic<bool> outstanding{false};
    std::atomic<bool> stopping{false};
    double longestWaitMs = 0.0;
    double longestBusyCpuMs = 0.0;
    double lastTurnCpuMs = -1.0;
    std::thread thread;
};

/** Paints the card into a window-sized image as the window would: whenever what it shows
    changed (looked at 60 times a second) and at its own repaint rate while shown; keeps the
    dearest paint. */
class CardPainter final : private juce::Timer
{
public:
    explicit CardPainter (desktop::RenderProgressOverlay& cardToPaint)
        : card (cardToPaint)
    {
        startTimerHz (60);
    }

    ~CardPainter() override { stopTimer(); }

    double longestPaintMs = 0.0;

private:
    void timerCallback() override
    {
        if (! card.isVisible())
            return;

        const auto shown = card.getStatusText() + juce::String (card.getDoneCount());
        const auto start = Clock::now();

        if (shown == lastShown && msBetween (lastPaint, start) < 1000.0 / desktop::RenderProgressOverlay::repaintHz)
            return;

        lastShown = shown;
        lastPaint = start;
        juce::Graphics g (image);
        card.paintEntireComponent (g, false);
        longestPaintMs = std::max (longestPaintMs, msBetween (start, Clock::now()));
    }

    desktop::RenderProgressOverlay& card;
    juce::String lastShown;
    Clock::time_point lastPaint;
    juce::Image image{juce::Image::ARGB, 1280, 720, true, juce::SoftwareImageType()};
};

void stemsRenderStall (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceGui;
    bench::DenseSong song;
    const auto library = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getNonexistentChildFile ("qo-render-flow-stall-bench", {}, false);
    library.createDirectory();

    ui::ThemeSettings theme;
    desktop::SettingsRenderModal modal (theme);
    desktop::RenderProgressOverlay card (theme);
    const auto panel = desktop::computeSettingsModalFrameLayout ({0, 0, 1280, 720}).panel;
    modal.setBounds (panel);
    card.setBounds (panel);

    std::atomic<bool> renderInProgress{false};
    juce::String failure;
    desktop::SongRenderFlow flow ({song.session,
                                   *song.engine,
                                   renderInProgress,
                                   [library] { return library; },
                                   [&failure] (const juce::String& message) { failure = message; },
                                   {},
                                   {},
                                   {},
                                   {},
                                   {},
                                   {}});
    flow.setProgressOverlay (&card);
    modal.onRender = [&flow] (desktop::SettingsRenderRequest request) { flow.render (std::move (request)); };

    double longestStallMs = 0.0, longestBusyCpuMs = 0.0, longestPressMs = 0.0, longestPaintMs = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        // The dialog as File > Render opens it, switched to STEMS of the whole song.
        const auto setup =
            desktop::buildRenderSetup (song.session.getProject(), song.engine->getArrangement(), true, library);
        modal.openWithSetup (setup);
        auto request = modal.makeRequest();
        request.groups = setup.groups;
        request.audioTracks = setup.audioTracks;
        request.range = 1;
        request.type = 1;
        request.destinationDirectory = library.getChildFile ("Out").getFullPathName();
        request.name = "Dense";
        CardPainter painter (card);
        MessageLoopPacer pacer;
        // The pacer's first message, so that its waits are measured from here on.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        pacer.takeLongestWaitMs();
        pacer.takeLongestBusyCpuMs();
        state.ResumeTiming();

        const auto pressed = Clock::now();
        modal.onRender (request);
        longestPressMs = std::max (longestPressMs, msBetween (pressed, Clock::now()));

        while (flow.isRendering())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        state.PauseTiming();
        longestStallMs = std::max (longestStallMs, pacer.takeLongestWaitMs());
        longestBusyCpuMs = std::max (longestBusyCpuMs, pacer.takeLongestBusyCpuMs());
        longestPaintMs = std::max (longestPaintMs, painter.longestPaintMs);

        if (failure.isNotEmpty())
        {
            state.SkipWithError (failure.toRawUTF8());
            break;
        }

        library.getChildFile ("Out").deleteRecursively();
        state.ResumeTiming();
    }

    library.deleteRecursively();
    state.counters["longestStallMs"] = longestStallMs;
    state.counters["longestBusyCpuMs"] = longestBusyCpuMs;
    state.counters["pressMs"] = longestPressMs;
    state.counters["longestPaintMs"] = longestPaintMs;
}
} // namespace

BENCHMARK (stemsRenderStall)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();

int main (int argc, char** argv)
{
    return qo::bench::runOnMessageThread (argc, argv);
}
