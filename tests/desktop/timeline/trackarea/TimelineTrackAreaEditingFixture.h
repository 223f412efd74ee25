#pragma once

#include "desktop/undo/DesktopEditTransactions.h"
#include "desktop/undo/DesktopUndoHistory.h"
#include "desktop/undo/UndoSnapshotRegistry.h"
#include "tests/audio/support/SineBurst.h"
#include "tests/desktop/timeline/trackarea/TimelineTrackAreaFixture.h"

#include <memory>

/*
    The track area of the fixture with the controller's undo machinery behind its edit
    callbacks: every sequencer step it opens goes to real edit transactions and lands in a
    real undo history only when the sequencer state changed.
*/
namespace qo::test
{

struct TimelineTrackAreaEditingFixture : TimelineTrackAreaFixture
{
    TimelineTrackAreaEditingFixture()
    {
        area.onBeginSequencerEdit = [this] (const juce::String& name)
        {
            opened.push_back (name);
            transactions.beginSequencerEdit (name);
        };
        area.onCommitSequencerEdit = [this]
        {
            ++closed;
            transactions.commitSequencerEdit();
        };
    }

    const std::vector<juce::String>& steps() const { return history.getUndoStepNames(); }

    /** An audio track with a lane and a clip of `frames` at 48 kHz at `start`; the clip's id. */
    std::uint64_t addAudioClipOnNewTrack (sequencer::Tick start, int frames = 96000)
    {
        addAudioTrack();
        const auto lane = area.getRows().back().audioLaneId;
        const auto file = writeSineBurstWav ("editing-take.wav", frames, 48000.0);
        const auto added = session.addAudioClipFromFile (engine, file, start, lane, 0, "TAKE");
        EXPECT_TRUE (added.ok) << added.message;
        return added.audioClipId;
    }

    desktop::DesktopUndoHistory history;
    std::shared_ptr<desktop::UndoSnapshotRegistry> registry = std::make_shared<desktop::UndoSnapshotRegistry>();
    desktop::DesktopEditTransactions transactions{session, engine, history, registry};
    std::vector<juce::String> opened;
    int closed = 0;
};

} // namespace qo::test
