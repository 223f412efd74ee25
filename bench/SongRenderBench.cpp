// The song render as File > Render runs it: STEMS of the dense pad song (8 sample pads hit on
// every 16th note of 64 bars at 120 BPM, 128 s) to 44.1 kHz 24-bit WAV, planned as the dialog's
// RENDER plans it and run as the render thread runs it (offline render at 48 kHz, conversion,
// write) on one pinned core: "realTimeMultiple" is seconds of song per second of wall time for
// each file (goal: at least 200). And the RENDER dialog opened for 8 groups of 16 pads and 64
// audio tracks and painted whole over the settings panel of a 1280 x 720 window: "msPerOpen"
// (goal: under 20 ms).
#include "bench/DenseSong.h"
#include "desktop/controller/DesktopRenderSetup.h"
#include "desktop/render/SettingsRenderModal.h"
#include "desktop/render/SongRenderPlan.h"
#include "desktop/render/StemRenderPlanning.h"
#include "desktop/settings/SettingsModalLayout.h"
#include "ui/theme/ThemeSettings.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>

using namespace qo;

namespace
{
void stemsToWav (benchmark::State& state)
{
    bench::pinToOneCore();
    bench::DenseSong song;
    const auto library = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getNonexistentChildFile ("qo-song-render-bench", {}, false);
    const auto setup =
        desktop::buildRenderSetup (song.session.getProject(), song.engine->getArrangement(), true, library);

    desktop::SettingsRenderRequest request;
    request.range = 1;
    request.type = 1;
    request.destinationDirectory = library.getChildFile ("Out").getFullPathName();
    request.name = "Dense";
    request.groups = setup.groups;
    request.audioTracks = setup.audioTracks;

    const auto plan = desktop::makeSongRenderPlan (
        request,
        desktop::makeTimelineExportRequest (song.session, *song.engine, request.range, request.sampleRateIndex),
        song.engine->getArrangement(), library);

    if (! plan.ok || plan.exports.size() != static_cast<std::size_t> (bench::denseSongPads))
    {
        state.SkipWithError (plan.ok ? "the plan does not hold one file per pad" : plan.error.toRawUTF8());
        return;
    }

    const auto renderExport = [&song] (const runtime::TimelineExportRenderRequest& file)
    { return song.session.renderTimelineExportToTemporaryFile (file); };
    double renderedSeconds = 0.0;

    for (auto _ : state)
    {
        const auto result = desktop::runSongRender (request, plan, renderExport, nullptr);

        if (! result.success)
        {
            state.SkipWithError (result.message.toRawUTF8());
            break;
        }

        renderedSeconds += bench::denseSongSeconds * static_cast<double> (plan.exports.size());
        state.PauseTiming();
        plan.outputDirectory.deleteRecursively();
        state.ResumeTiming();
    }

    library.deleteRecursively();
    state.counters["realTimeMultiple"] = benchmark::Counter (renderedSeconds, benchmark::Counter::kIsRate);
}

/** 8 groups of 16 sample pads, then 64 audio tracks, as the render setup lists them. */
desktop::DesktopRenderSetup largeSetup()
{
    desktop::DesktopRenderSetup setup;
    setup.projectName = "Large";
    setup.projectLibraryPath = "/home/someone/QO Studio Projects";

    for (int group = 1; group <= 8; ++group)
    {
        desktop::DesktopRenderSetup::Group entry;
        entry.groupIndex = group - 1;
        entry.groupNumber = group;
        entry.groupName = "GROUP " + juce::String (group);

        for (int pad = 1; pad <= 16; ++pad)
        {
            desktop::DesktopRenderSetup::Pad padEntry;
            padEntry.padTrackId = domain::PadTrackId::fromGroupAndPad (static_cast<std::uint16_t> (group),
                                                                       static_cast<std::uint16_t> (pad));
            padEntry.groupNumber = group;
            padEntry.padNumber = pad;
            padEntry.muteGroup = pad % 4 == 0 ? 1 : 0;
            padEntry.padName = "HIT " + juce::String (pad);
            entry.pads.push_back (padEntry);
        }

        setup.groups.push_back (entry);
    }

    for (std::uint64_t track = 1; track <= 64; ++track)
        setup.audioTracks.push_back ({track, "TRACK " + juce::String (track), true});

    return setup;
}

void openRenderDialog (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceGui;
    ui::ThemeSettings theme;
    desktop::SettingsRenderModal modal (theme);
    const auto panel = desktop::computeSettingsModalFrameLayout ({0, 0, 1280, 720}).panel;
    modal.setBounds (panel);
    const auto setup = largeSetup();
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true, juce::SoftwareImageType());
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        modal.openWithSetup (setup);
        juce::Graphics g (image);
        modal.paintEntireComponent (g, true);
    }

    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;

    if (state.iterations() > 0)
        state.counters["msPerOpen"] = elapsed.count() / static_cast<double> (state.iterations());
}
} // namespace

BENCHMARK (stemsToWav)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK (openRenderDialog)->Unit (benchmark::kMillisecond);
