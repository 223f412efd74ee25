#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <string>

namespace qo::audio
{
class PadAuditionEngine;
}

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::desktop
{

/**
    One sequencer edit (patterns, sequences, song arrangement) as an undo
    step: the engine's serialized sequencer state before and after.

    Applying a state restores it into the engine, keeps the playhead where it
    was (a playing transport plays on from the same tick) and lets the session
    store it in the project. The first perform does nothing. Performed into
    the same transaction, a following sequencer step merges into this one.
    Size: one unit per KiB of both texts, plus 16. The texts are shared with
    the neighbouring steps and the controller's baseline, never copied.
    Message thread; the session and the engine outlive it.
*/
class SequencerStateSnapshotUndoAction final : public juce::UndoableAction
{
public:
    SequencerStateSnapshotUndoAction (runtime::ProjectSession& session, audio::PadAuditionEngine& engine,
                                      std::shared_ptr<const std::string> before,
                                      std::shared_ptr<const std::string> after);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return sizeInUnits; }
    juce::UndoableAction* createCoalescedAction (juce::UndoableAction* nextAction) override;

    const std::string& getBefore() const noexcept { return *before; }
    const std::string& getAfter() const noexcept { return *after; }

private:
    bool apply (const std::string& state);

    runtime::ProjectSession& session;
    audio::PadAuditionEngine& engine;
    const std::shared_ptr<const std::string> before;
    const std::shared_ptr<const std::string> after;
    int sizeInUnits = 16;
    bool skipFirstPerform = true;
};

} // namespace qo::desktop
