#pragma once

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/timeline/trackarea/TimelineTrackArea.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "tests/audio/support/FakeAudioDevice.h"
#include "tests/desktop/sequencer/SequencerTestEngine.h"
#include "tests/support/RepaintRecorder.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

/*
    The track area of the SONG page on a real engine (no sound card: a fake
    device is played by hand when a test needs the transport to move) and a
    real session, 1000 x 400 px with its 220 px track list: lanes from x 220,
    y 42, 766 x 344 px. The clock is the test's: every time stamp the area
    takes reads `nowMs`.
*/
namespace qo::test
{

struct TimelineTrackAreaFixture : ::testing::Test
{
    TimelineTrackAreaFixture()
    {
        area.clock = [this] { return nowMs; };
        area.setBounds (0, 0, 1000, 400);
        area.setVisible (true);
        area.setAuditionEngine (&engine);
        area.onViewChanged = [this] { ++viewChanges; };
        area.onSelectionChanged = [this] { ++selectionChanges; };
    }

    ~TimelineTrackAreaFixture() override
    {
        if (deviceStarted)
            engine.audioDeviceStopped();
    }

    /** Stores the engine's arrangement in the project, as an edit ends: the area hears it. */
    void commit() { session.commitSequencerEdit (engine, false); }

    /** A pattern of group `groupIndex` with a hit on each pad, placed at `start` for one bar. */
    std::uint64_t placePattern (int groupIndex, std::initializer_list<int> pads, sequencer::Tick start,
                                const std::string& name = "BEAT")
    {
        const auto id = engine.getPatternEngine().createPattern (groupIndex, name);

        for (const auto pad : pads)
            engine.getPatternEngine().addEvent (id, pad, 0, {});

        EXPECT_NE (engine.addPatternToArrangement (id, start, 384), 0u);
        commit();
        return id;
    }

    std::uint64_t addAudioTrack()
    {
        std::uint64_t id = 0;
        EXPECT_TRUE (session.appendAudioTrack (engine, id, domain::AudioTrackChannelMode::stereo));
        return id;
    }

    std::uint64_t addInstrumentTrack()
    {
        std::uint64_t id = 0;
        EXPECT_TRUE (session.addInstrumentTrack (engine, id));
        return id;
    }

    /** Eight bars of song (a MIDI clip on no track) with the song as the playback target. */
    void prepareSong()
    {
        EXPECT_NE (engine.getArrangement().addMidiClip (999, 0, 8 * 384), 0u);
        EXPECT_TRUE (engine.selectSongPlaybackTarget());
    }

    /** Starts the fake device once; plays from the tick and renders one block, which publishes
        the transport. */
    void playFrom (sequencer::Tick tick)
    {
        if (! deviceStarted)
        {
            engine.audioDeviceAboutToStart (&device);
            deviceStarted = true;
        }

        engine.playFromTick (tick);
        runDeviceCallback (engine, nullptr, buffers, 0);
        ASSERT_TRUE (engine.isPlaying());
    }

    void stopPlaying()
    {
        engine.stop();
        runDeviceCallback (engine, nullptr, buffers, 0);
    }

    /** The time of the engine's last block, in seconds. */
    double blockTime() const { return engine.readTransportSnapshot().blockTimeSeconds; }

    /** Full repaints of the area among the recorded areas. */
    static int fullRepaints (const RepaintRecorder& recorder)
    {
        return static_cast<int> (
            std::count (recorder.areas.begin(), recorder.areas.end(), juce::Rectangle<int> (0, 0, 1 << 20, 1 << 20)));
    }

    double nowMs = 1000.0;
    int viewChanges = 0;
    int selectionChanges = 0;
    ui::ThemeSettings theme;
    runtime::ProjectSession session{domain::makeNewProjectWithEightGroups()};
    SequencerTestEngine stores;
    audio::PadAuditionEngine& engine = stores.engine;
    FakeAudioDevice device{48000.0, 512, 2};
    CallbackBuffers buffers{2, 512};
    bool deviceStarted = false;
    desktop::TimelineViewState view;
    desktop::TimelineTrackArea area{theme, session, view};
};

} // namespace qo::test
