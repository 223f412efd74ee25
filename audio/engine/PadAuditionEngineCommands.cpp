/*
 * Turns control calls into self-contained command records, queues them, and applies them on the
 * rendering side between blocks of audio. Pad note-ons carry too much for a record, so their
 * settings go into a table with one entry per queue place and the record holds only the slot
 * number. Commands are applied strictly in queue order, either by the render-ahead worker or by
 * the device thread, which alone takes those that must be heard at once. Posting reports failure
 * when the queue is full, and the hard stop has a flag to fall back on.
 */
#include "audio/engine/PadAuditionEngine.h"

#include "audio/effects/ExternalPluginInsertProcessor.h"

#include <algorithm>

namespace qo::audio
{
namespace
{
    /** A command for one pad; false when the pad's id text does not fit the record. */
    bool makePadCommand (EngineCommand& command, EngineCommandKind kind, const domain::PadTrackId& pad,
                         bool liveOnly) noexcept
    {
        command.kind = kind;
        command.liveOnly = liveOnly;
        // The callers post only when this succeeds, so a pad whose id does not fit gets no command
        // at all.
        return command.padTrackId.assign (pad.text());
    }
} // namespace

//==============================================================================
bool PadAuditionEngine::postQueued (const EngineCommand& command)
{
    // A live command must be heard at the device's current position, not after
    // audio that was already rendered ahead: the device thread takes over.
    return commandQueue->post (command,
                               [this, &command]
                               {
                                   if (command.requiresDeviceThread())
                                       holdLiveRendering();
                               });
}

bool PadAuditionEngine::postCommand (const EngineCommand& command)
{
    QO_ASSERT_NOT_RENDERING_THREAD();
    // Everything except a pad note-on naming a slot passes unchanged; applyCommand reads the slot
    // for no other kind.
    if (command.kind != EngineCommandKind::padNoteOn || command.settingsSlot == EngineCommand::noSettingsSlot)
        return postQueued (command);

    // Only postPadNoteOn may name an entry of the settings table.
    auto withoutSettings = command;
    // A slot number from elsewhere could point at an entry that postPadNoteOn is rewriting. It is
    // removed from a copy, so the caller's record keeps its value.
    withoutSettings.settingsSlot = EngineCommand::noSettingsSlot;
    return postQueued (withoutSettings);
}

bool PadAuditionEngine::postPadNoteOn (const PadPlaybackSettings& settings, const PadTrigger& trigger)
{
    QO_ASSERT_NOT_RENDERING_THREAD();
    // Choosing the slot, writing it, posting and counting must be one step, or two posting threads
    // could write the same entry.
    const std::lock_guard lock (padNoteOnPostMutex);

    // The entry about to be rewritten belongs to the pad note-on accepted 1024
    // note-ons ago. While the queue has room, that one has been applied.
    if (commandQueue->size() >= CommandQueue::capacity)
    {
        // Counted here because the command never reaches the queue, whose own counter cannot see
        // it; getCommandQueueOverflows adds the two.
        padNoteOnOverflows.fetch_add (1, std::memory_order_relaxed);
        return false;
    }

    // Slots are reused in a ring: with a capacity of 1024, the count 1030 gives slot 6. The
    // settings are written before the command is posted, so the renderer never sees a slot ahead
    // of its contents.
    const auto slot = static_cast<std::size_t> (postedPadNoteOns % CommandQueue::capacity);
    (*postedPadSettings)[slot] = settings;

    EngineCommand command;
    command.kind = EngineCommandKind::padNoteOn;
    command.settingsSlot = static_cast<std::int32_t> (slot);
    command.trigger = trigger;

    // Other commands are posted without this mutex, so the queue can still fill after the check
    // above. The count then stays put and the next note-on reuses the slot.
    if (! postQueued (command))
        return false;

    ++postedPadNoteOns;
    return true;
}

std::uint64_t PadAuditionEngine::getCommandQueueOverflows() const noexcept
{
    return commandQueue->getOverflowCount() + padNoteOnOverflows.load (std::memory_order_relaxed);
}

int PadAuditionEngine::getQueuedCommandCount() const noexcept
{
    return static_cast<int> (commandQueue->size());
}

//==============================================================================
void PadAuditionEngine::stopPad (domain::PadTrackId pad)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    EngineCommand command;

    // With liveOnly false the stop is not limited to live voices; stopPadPlayback sends the same
    // kind with true.
    if (makePadCommand (command, EngineCommandKind::stopPad, pad, false))
        postQueued (command);
}

void PadAuditionEngine::stopPadPlayback (const domain::PadTrackId& pad)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    EngineCommand command;

    if (makePadCommand (command, EngineCommandKind::stopPad, pad, true))
        postQueued (command);
}

void PadAuditionEngine::releasePadNote (const domain::PadTrackId& pad, int voiceKey)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    EngineCommand command;
    command.voiceKey = voiceKey;

    // The voice key narrows the release to the voices started under it, where stopPad addresses
    // the whole pad.
    if (makePadCommand (command, EngineCommandKind::padNoteOff, pad, true))
        postQueued (command);
}

void PadAuditionEngine::updatePadVoiceLoop (const domain::PadTrackId& pad, const domain::SampleLoopSettings& loop)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    EngineCommand command;
    command.loop = loop;

    // applyCommand does not look at liveOnly for loop and character updates, so the false here has
    // no effect on which voices change.
    if (makePadCommand (command, EngineCommandKind::updateVoiceLoop, pad, false))
        postQueued (command);
}

void PadAuditionEngine::updatePadVoiceCharacter (const domain::PadTrackId& pad,
                                                 const domain::SampleCharacterSettings& character)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    EngineCommand command;
    command.character = character;

    if (makePadCommand (command, EngineCommandKind::updateVoiceCharacter, pad, false))
        postQueued (command);
}

void PadAuditionEngine::setPadPreviewLevel (const domain::PadTrackId& pad, float level)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    EngineCommand command;
    // NaN is tested first because std::clamp would hand it through: its comparisons with NaN are
    // all false. So NaN gives 0, 1.7 gives 1 and -0.2 gives 0.
    command.level = std::isnan (level) ? 0.0f : std::clamp (level, 0.0f, 1.0f);

    if (makePadCommand (command, EngineCommandKind::setPadLevel, pad, true))
        postQueued (command);
}

void PadAuditionEngine::releaseAllVoices()
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // Audio already rendered ahead still contains the voices being stopped, so it has to go as
    // well.
    requestRenderAheadFlush();

    EngineCommand command;
    command.kind = EngineCommandKind::releaseAll;

    // A hard stop must work even when the queue is jammed: the next block takes
    // the flag instead.
    if (! postQueued (command))
        releaseAllFallback.store (true, std::memory_order_release);
}

bool PadAuditionEngine::instrumentNoteOn (std::uint64_t trackId, const std::string& instrumentKey,
                                          const domain::ExternalPluginInsertState& plugin, int note, int velocity,
                                          int voiceKey)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    EngineCommand command;

    // Track id 0 counts as no track. The key is copied into the record last, and a key that does
    // not fit is refused before any instance is prepared.
    if (trackId == 0 || instrumentKey.empty() || ! plugin.isValid() || pluginProcessor == nullptr ||
        ! command.instrumentKey.assign (instrumentKey))
        return false;

    // The instance must exist before the rendering side plays the key.
    pluginProcessor->prepareInstrument (instrumentKey, plugin, sampleRate, std::max (preparedBlockSize, 1),
                                        std::max (preparedChannels, 1));

    command.kind = EngineCommandKind::instrumentNoteOn;
    command.trackId = trackId;
    command.note = std::clamp (note, 0, 127);
    // The lower limit is 1 because in MIDI a note-on with velocity 0 means note-off; 0 becomes 1
    // and 200 becomes 127.
    command.velocity = std::clamp (velocity, 1, 127);
    command.voiceKey = voiceKey;
    // A false result here means the queue refused the note; the prepared instance is left in
    // place.
    return postQueued (command);
}

bool PadAuditionEngine::instrumentNoteOff (std::uint64_t trackId, const std::string& instrumentKey, int note,
                                           int voiceKey)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    EngineCommand command;

    if (trackId == 0 || instrumentKey.empty() || ! command.instrumentKey.assign (instrumentKey))
        return false;

    command.kind = EngineCommandKind::instrumentNoteOff;
    command.trackId = trackId;
    // Must clamp exactly as instrumentNoteOn does, so that a note given as 130 is both started and
    // released as 127.
    command.note = std::clamp (note, 0, 127);
    command.voiceKey = voiceKey;
    return postQueued (command);
}

//==============================================================================
void PadAuditionEngine::drainCommands (bool processAllCommands) noexcept
{
    // The render-ahead worker stops at the first command that must be heard at
    // the device's position; the device thread applies it and everything behind it.
    commandQueue->drain ([this] (const EngineCommand& command) { applyCommand (command); },
                         [processAllCommands] (const EngineCommand& command)
                         { return processAllCommands || ! command.requiresDeviceThread(); });
}

void PadAuditionEngine::applyCommand (const EngineCommand& command) noexcept
{
    // Counts every command taken from the queue, including those that turn out to do nothing.
    appliedCommands.fetch_add (1, std::memory_order_relaxed);

    // A view into the record's own text, good only while the command lives. Kinds without a pad
    // leave it unused.
    const auto padId = command.padTrackId.view();

    switch (command.kind)
    {
    case EngineCommandKind::padNoteOn:
        // The slot indexes the settings table directly, so a command without a valid slot starts
        // nothing.
        if (command.settingsSlot >= 0 && command.settingsSlot < commandQueueCapacity)
            startPadNote ((*postedPadSettings)[static_cast<std::size_t> (command.settingsSlot)], command.trigger);
        break;

    case EngineCommandKind::instrumentNoteOn:
        // Queued notes are marked with the live origin, whereas notes from the schedule carry
        // scheduledTriggerOrigin.
        instrumentNotes->playInstrumentTrackNote (command.trackId, command.instrumentKey.view(), command.note,
                                                  command.velocity, command.voiceKey, liveTriggerOrigin);
        break;

    case EngineCommandKind::instrumentNoteOff:
        instrumentNotes->releaseInstrumentTrackNote (command.trackId, command.instrumentKey.view(), command.note,
                                                     command.voiceKey);
        break;

    case EngineCommandKind::instrumentAllNotesOff:
        if (command.trackId != 0 && pluginProcessor != nullptr)
            instrumentNotes->releaseTrack (command.trackId);
        break;

    case EngineCommandKind::stopPad:
        stopPadVoices (padId, command.liveOnly);
        // Published after the voices have changed, so the statuses reflect the stop.
        publishPadPlaybackStatuses();
        break;

    case EngineCommandKind::padNoteOff:
        releasePadVoicesByKey (padId, command.voiceKey, command.liveOnly);
        publishPadPlaybackStatuses();
        break;

    case EngineCommandKind::updateVoiceLoop:
        applyLoopToPadVoices (padId, command.loop);
        break;

    case EngineCommandKind::updateVoiceCharacter:
        applyCharacterToPadVoices (padId, command.character);
        break;

    case EngineCommandKind::setPadLevel:
        setPadVoiceGain (padId, command.level, command.liveOnly);
        break;

    case EngineCommandKind::releaseAll:
        // Pad voices and instrument notes are kept separately, so a full release has to address
        // both.
        killAllVoices();
        instrumentNotes->releaseEverything();
        break;

    case EngineCommandKind::stopPlayback:
        // Narrower than releaseAll: neither killAllVoices nor releaseEverything is called here.
        releaseScheduledNotes();
        break;

    case EngineCommandKind::resetVoices:
        resetVoicesAndStatuses();
        instrumentNotes->releaseEverything();
        break;

    case EngineCommandKind::none:
    default:
        break;
    }
}

} // namespace qo::audio
