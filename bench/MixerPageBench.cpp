// The MIXER page at its largest: 8 groups opened with 16 loaded pads each (136 group and pad
// strips) and 64 tracks, every level moving. Measures one meter tick (snapshot, ballistics,
// strip setters; goal under 0.1 ms, "msPerTick"), painting the meters a tick dirties on a
// 1600 x 1000 page in the software renderer (goal under 1.5 ms, "msPerMeterPaint") and a
// rebuild of the 200 strips (goal under 20 ms, "msPerRebuild"), and a refresh of every strip
// from the session at a new playhead with four automated lanes of 1,000 points on every group,
// pad and track (goal under 1 ms, "msPerRefresh").
#include "desktop/mixer/DesktopMixerWorkspace.h"
#include "domain/AudioTrack.h"
#include "domain/AutomationLane.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "ui/theme/ThemeSettings.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>

namespace
{
/** Levels that move on every read: each channel a little lower or higher than before. */
struct MovingMeters final : qo::desktop::MixerMeterSource
{
    // Counts the read first, then fills the whole snapshot from that one count, so all levels in a
    // snapshot belong to the same step and the next tick finds every one of them changed.
    void readMeters (qo::audio::EngineMeterSnapshot& out) const override
    {
        ++reads;
        // The level steps by 7 hundredths per read and wraps at 100, so it stays within 0.00 to
        // 0.99 and two reads in a row never agree. On read 1 channel 0 gives 0.07 and channel 1
        // gives 0.20; on read 2 channel 0 gives 0.14.
        const auto level = [this] (int channel)
        { return static_cast<float> (((reads * 7 + channel * 13) % 100)) / 100.0f; };

        for (std::size_t i = 0; i < out.pads.size(); ++i)
            out.pads[i] = {level (static_cast<int> (i)), level (static_cast<int> (i) + 1)};

        for (std::size_t i = 0; i < out.groups.size(); ++i)
            out.groups[i] = {level (200 + static_cast<int> (i)), level (201 + static_cast<int> (i))};

        // Entry i carries track id i + 1, matching the ids 1 to 64 that makeLargeProject() hands
        // out.
        for (int i = 0; i < 64; ++i)
            out.audioTracks[static_cast<std::size_t> (i)] = {static_cast<std::uint64_t> (i + 1), level (300 + i),
                                                             level (301 + i)};

        out.audioTrackCount = 64;
        out.sends = {{{level (400), level (401)}, {level (402), level (403)}}};
        out.master = {level (404), level (405)};
    }

    // Supplies no position, so playhead movement comes only from refreshAtNewPlayhead(), which
    // sets the preview position itself.
    std::optional<std::int64_t> runningPlayheadTick() const override { return std::nullopt; }

    // Mutable because readMeters() is const in the interface yet has to advance the count.
    mutable int reads = 0;
};

// Track ids start at 1; MovingMeters and the automation lanes below address the tracks by these
// same ids.
qo::domain::Project makeLargeProject()
{
    auto project = qo::domain::makeNewProjectWithEightGroups();

    for (std::uint64_t id = 1; id <= 64; ++id)
        project.audioTracks().emplace_back (id, "TRACK " + std::to_string (id), qo::domain::MixState{},
                                            qo::domain::InsertChain{}, qo::domain::TrackColour{},
                                            qo::domain::AudioTrackChannelMode::stereo,
                                            qo::domain::AudioTrackKind::audio, std::nullopt, std::string{});

    return project;
}

/** The page with all 200 strips, shown and metered. */
struct LargeMixer
{
    // Loads all 128 pads first, then shows the page and opens the groups, which gives 8 + 8 * 16 +
    // 64 = 200 strips.
    LargeMixer()
    {
        for (std::uint16_t group = 1; group <= 8; ++group)
            for (std::uint16_t pad = 1; pad <= 16; ++pad)
            {
                qo::domain::AudioSampleSource sample;
                // Pads stay below 100, so the ids cannot collide: group 1 pad 16 is 116, group 2
                // pad 1 is 201. The path is the same for all of them.
                sample.asset.assetId = "asset-" + std::to_string (group * 100 + pad);
                sample.asset.displayName = "Sample " + std::to_string (pad);
                sample.asset.packageRelativeAssetPath = "assets/sample.wav";
                session.setPadSource (qo::domain::PadTrackId::fromGroupAndPad (group, pad),
                                      qo::domain::PadTrackSource::fromAudioSample (sample));
            }

        page.setBounds (0, 0, 1600, 1000);
        page.setVisible (true);
        page.setPageActive (true);
        page.setMeterSource (&meters);

        // Opening a group puts its pads after it; open them from the last so indexes hold.
        for (auto i = static_cast<int> (page.getStrips().size()) - 1; i >= 0; --i)
            if (auto& strip = *page.getStrips()[static_cast<std::size_t> (i)];
                strip.getStripKind() == qo::desktop::ChannelStripKind::group)
                strip.onNameClicked();
    }

    // Declaration order matters: page is initialised from theme and session and later gets the
    // address of meters, so it comes last and is destroyed before all three.
    qo::ui::ThemeSettings theme;
    qo::runtime::ProjectSession session{makeLargeProject()};
    MovingMeters meters;
    qo::desktop::DesktopMixerWorkspace page{theme, session};
};

// Call it right after the loop, since the clock is read here: 50 ms over 1,000 iterations gives
// 0.05. With no iterations it returns 0 instead of dividing by zero.
double millisecondsPer (std::chrono::steady_clock::time_point start, benchmark::State& state)
{
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    return state.iterations() > 0 ? elapsed.count() / static_cast<double> (state.iterations()) : 0.0;
}
} // namespace

static void meterTick (benchmark::State& state)
{
    // Declared before the mixer so that JUCE is up before the first component is built and shuts
    // down after the last one is gone.
    const juce::ScopedJuceInitialiser_GUI juceGui;
    LargeMixer mixer;

    // If a group failed to open, fewer strips would be ticked and the figure would look better
    // than it is, so the run is refused.
    if (mixer.page.getStrips().size() != 200u)
    {
        state.SkipWithError ("the page does not show 200 strips");
        return;
    }

    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
        mixer.page.timerCallback();

    state.counters["msPerTick"] = millisecondsPer (start, state);
}
BENCHMARK (meterTick)->Unit (benchmark::kMicrosecond);

// The tick runs inside the loop but outside the stopwatch, so "msPerMeterPaint" holds painting
// alone, while the benchmark's own time column includes both.
static void paintDirtiedMeters (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceGui;
    LargeMixer mixer;
    auto& page = mixer.page;
    auto& section = page.getOutputSection();

    // The meters a tick dirties on screen: those of the strips in view, and the output's three.
    std::vector<juce::Component*> shown;
    // The visible part in the content's coordinates; a strip that is only partly in view still
    // counts. The collected pointers are borrowed from the strips, which must therefore stay alive
    // throughout the loop.
    const auto view = page.getViewport().getViewArea();

    for (const auto& strip : page.getStrips())
        if (strip->getBounds().intersects (view))
            shown.push_back (const_cast<qo::desktop::DesktopMixerMeterStrip*> (&strip->getMeter()));

    for (auto* strip : {&section.getSendAStrip(), &section.getSendBStrip(), &section.getMasterStrip()})
        shown.push_back (const_cast<qo::desktop::DesktopMixerMeterStrip*> (&strip->getMeter()));

    juce::Image image (juce::Image::ARGB, 1600, 1000, true, juce::SoftwareImageType());
    std::chrono::steady_clock::duration painting{};

    for (auto _ : state)
    {
        page.timerCallback();
        const auto start = std::chrono::steady_clock::now();
        juce::Graphics g (image);

        for (auto* meter : shown)
        {
            // Restores origin and clip after each meter. setOrigin is relative, so without this a
            // meter at x = 100 painted after one at x = 50 would land at 150, and the clip would
            // keep shrinking.
            juce::Graphics::ScopedSaveState saved (g);
            // The difference of screen positions gives the meter's place on the page however
            // deeply it is nested.
            g.setOrigin (meter->getScreenPosition() - page.getScreenPosition());
            g.reduceClipRegion (meter->getLocalBounds());
            meter->paint (g);
        }

        painting += std::chrono::steady_clock::now() - start;
    }

    const std::chrono::duration<double, std::milli> total = painting;
    state.counters["meters"] = static_cast<double> (shown.size());
    state.counters["msPerMeterPaint"] = state.iterations() > 0 ? total.count() / state.iterations() : 0.0;
}
BENCHMARK (paintDirtiedMeters)->Unit (benchmark::kMicrosecond);

static void rebuildStrips (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceGui;
    LargeMixer mixer;
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
        mixer.page.rebuildDynamicStrips();

    // Shows whether the groups stayed open through the rebuilds: 200 if they did, 72 (8 groups and
    // 64 tracks) if they had closed.
    state.counters["strips"] = static_cast<double> (mixer.page.getStrips().size());
    state.counters["msPerRebuild"] = millisecondsPer (start, state);
}
BENCHMARK (rebuildStrips)->Unit (benchmark::kMillisecond);

static void refreshAtNewPlayhead (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceGui;
    LargeMixer mixer;
    auto& session = mixer.session;

    // Builds four lanes of 1,000 points, 4.0 apart, from 0 to 3,996. The channel number shifts the
    // pattern, so neighbouring strips get different values.
    const auto lanesOf = [] (int channel)
    {
        std::vector<qo::domain::AutomationLane> lanes;

        for (const auto* id : {"mix.levelDecibels", "mix.pan", "mix.sendA", "mix.sendB"})
        {
            qo::domain::AutomationLane lane;
            lane.parameterId = id;
            // Compared as a std::string because == on two char pointers would compare addresses.
            const auto level = std::string (id) == "mix.levelDecibels";

            for (int i = 0; i < 1000; ++i)
            {
                // Runs through 20 steps from 0.0 to 0.95. For channel 1, point 1 is (7 + 1) % 20 /
                // 20 = 0.4, which becomes -9.6 in the level lane and stays 0.4 in the others.
                const auto wave = static_cast<double> ((i * 7 + channel) % 20) / 20.0;
                lane.points.push_back ({static_cast<double> (i) * 4.0, level ? -24.0 * wave : wave});
            }

            lanes.push_back (std::move (lane));
        }

        return lanes;
    };

    for (std::uint16_t group = 1; group <= 8; ++group)
    {
        for (auto& lane : lanesOf (group))
            session.setGroupAutomationLane (group, lane);

        // Pads use channel numbers 17 to 144, clear of the groups' 1 to 8 and the tracks' 301 to
        // 364.
        for (std::uint16_t pad = 1; pad <= 16; ++pad)
            for (auto& lane : lanesOf (group * 16 + pad))
                session.setPadTrackAutomationLane (qo::domain::PadTrackId::fromGroupAndPad (group, pad), lane);
    }

    for (std::uint64_t track = 1; track <= 64; ++track)
        for (auto& lane : lanesOf (static_cast<int> (track) + 300))
            session.setAudioTrackAutomationLane (track, lane);

    std::int64_t tick = 0;
    // Started only after the lanes are stored, so filling the session is not part of
    // "msPerRefresh".
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        // Each a new playhead: the page refreshes every strip from the session.
        tick = (tick + 997) % 3'000'000;
        // 997 shares no factor with 3,000,000, so no position comes back before 3,000,000
        // iterations, even across the wrap.
        mixer.page.setAutomationPreviewPosition (tick);
    }

    state.counters["strips"] = static_cast<double> (mixer.page.getStrips().size());
    state.counters["msPerRefresh"] = millisecondsPer (start, state);
}
BENCHMARK (refreshAtNewPlayhead)->Unit (benchmark::kMicrosecond);
