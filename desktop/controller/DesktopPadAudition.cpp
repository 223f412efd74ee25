/*
 * Sounds pads from press requests and, after a press that sounded, offers the same hit to the
 * session for recording. The pad's source picks the path: a valid plug-in or a resolved sample
 * becomes an engine trigger, while an external instrument's notes go straight to its MIDI output.
 * A release runs in a fixed order: it ends the recorded hit first, then closes the shared
 * sequencer edit once the hold count reaches zero, and deals with the sound last. Two tables,
 * keyed by incoming MIDI note and by pad plus key, remember what a release must undo.
 */
#include "desktop/controller/DesktopPadAudition.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/controller/DesktopMidiOutputs.h"
#include "desktop/undo/DesktopUndoHistory.h"
#include "runtime/PadSampleRenderResolution.h"
#include "runtime/ProjectSession.h"

#include <algorithm>

namespace qo::desktop
{

namespace
{
    // Both ends are inclusive, so the range covers 128 request keys (400 to 527).
    constexpr int firstKeysModeKey = 400;
    constexpr int lastKeysModeKey = 527;
    // A floor, not a fixed count: a polyphonic pad set to 8 voices is raised to 16, one set to 32
    // keeps 32.
    constexpr int keysModeMinimumVoices = 16;

    /** Sets the verb for one write and puts the previous one back. */
    struct ScopedVerb
    {
        // The old verb is copied before the slot is overwritten. The slot is held by reference, so
        // it must outlive this object.
        ScopedVerb (juce::String& slotToUse, const juce::String& verb)
            : slot (slotToUse)
            , previous (slotToUse)
        {
            slot = verb;
        }
        // Runs on every way out of the scope, so nested scopes unwind to the verb that was there
        // before each of them.
        ~ScopedVerb() { slot = previous; }

        juce::String& slot;
        juce::String previous;
    };

    // Copies the whole interval array, but only the first `chordToneCount` entries count as tones.
    // Velocity becomes a fraction of 127: 127 gives 1.0 and 64 gives about 0.504. It overwrites
    // the key and velocity that `buildPadTriggerRequest` set.
    void fillChordAndVelocity (audio::PadPlaybackSource& source, const ui::PadAuditionRequest& request)
    {
        source.triggerKey = request.key;
        for (size_t i = 0; i < source.chordTones.size(); ++i)
            source.chordTones[i] = request.chordIntervals[i];
        source.chordToneCount = request.chordIntervalCount;
        source.velocity = static_cast<float> (request.velocity) / 127.0f;
    }
} // namespace

std::string makePadInstrumentSlotKey (const domain::ExternalPluginInsertState& plugin, const domain::PadTrackId& pad)
{
    // Pads whose states carry the same shared id get the same key, and so name one slot; without a
    // shared id each pad's own id text keeps them apart.
    return "pad-instrument:" + (plugin.sharedInstanceId.empty() ? pad.text() : plugin.sharedInstanceId);
}

DesktopPadAudition::DesktopPadAudition (runtime::ProjectSession& sessionToUse, audio::PadAuditionEngine& engineToUse,
                                        DesktopEditTransactions& transactions, DesktopUndoHistory& history,
                                        DesktopMidiOutputs& outputs,
                                        const std::optional<project::ProjectAssetRoots>& roots,
                                        std::function<Page()> pageQuery)
    : session (sessionToUse)
    , engine (engineToUse)
    , editTransactions (transactions)
    , undoHistory (history)
    , midiOutputs (outputs)
    , assetRoots (roots)
    , currentPage (std::move (pageQuery))
{
}

DesktopPadAudition::~DesktopPadAudition() = default;

//==============================================================================
int DesktopPadAudition::toneCount (const ui::PadAuditionRequest& request) noexcept
{
    // A count of 0 or 1 is a single note. The limit is applied before the cast to int, so a huge
    // count cannot turn negative or lead `toneOffset` past the allowed intervals.
    return request.chordIntervalCount <= 1
               ? 1
               : static_cast<int> (std::min<std::uint64_t> (request.chordIntervalCount, ui::maxChordIntervals));
}

int DesktopPadAudition::toneOffset (const ui::PadAuditionRequest& request, int tone) noexcept
{
    // Without a chord the one tone sits on the base note. A count of 1 still reads its interval,
    // so a one-note chord may be shifted.
    return request.chordIntervalCount != 0 ? request.chordIntervals[static_cast<size_t> (tone)] : 0;
}

// Tells whether recorded hits should share one sequencer edit: only on the three pages tested
// here, and not while an undo or redo is being applied. Without a page query the page counts as
// pads, which gives false.
bool DesktopPadAudition::bracketsRecording() const
{
    const auto page = currentPage != nullptr ? currentPage() : Page::pads;
    return (page == Page::steps || page == Page::piano || page == Page::sequence) &&
           ! undoHistory.isPerformingUndoRedo();
}

//==============================================================================
bool DesktopPadAudition::auditionPadFromRequest (const ui::PadAuditionRequest& request)
{
    const auto* pad = session.findPadTrack (request.padTrackId);

    if (pad == nullptr)
        return false;

    const auto& source = pad->source();

    // The plug-in is tested first, so a pad that holds both a valid plug-in and other source data
    // sounds through the plug-in.
    if (source.plugin.has_value() && source.plugin->isValid())
    {
        auto trigger = buildPadTriggerRequest (pad->id(), request.velocity, request.transpose, request.key);

        if (! trigger.has_value())
            return false;

        fillChordAndVelocity (*trigger, request);
        return engine.auditionPad (*trigger) == audio::PadAuditionEngine::auditionPosted;
    }

    // A live press sends its notes from this thread, without the engine;
    // `handleMidiInstrumentEvent` serves the notes the engine itself raises.
    if (source.midiInstrument.has_value() && pad->sourceKind() == domain::PadTrackSourceKind::midiInstrument)
        return sendPadMidiInstrumentNotes (*source.midiInstrument, request, true);

    // Only samples need the asset roots, so plug-in and external MIDI pads still sound without
    // them.
    if (! assetRoots.has_value())
        return false;

    const auto description = runtime::resolvePadSampleForRender (assetRoots->winningRoot(), *pad);

    if (description.status != runtime::PadSampleRenderDescription::ready)
    {
        juce::Logger::writeToLog (description.status == runtime::PadSampleRenderDescription::emptySource
                                      ? "QO Studio pad audition: no source"
                                  : description.status == runtime::PadSampleRenderDescription::sampleFileMissing
                                      ? "QO Studio pad audition: missing managed asset"
                                      : "QO Studio pad audition: invalid audio asset");
        return false;
    }

    auto trigger = description.toPlaybackSource();
    trigger.transpose = request.transpose;
    fillChordAndVelocity (trigger, request);

    // Keys mode plays a melody on one pad: a polyphonic sample gets enough voices for it.
    if (request.key >= firstKeysModeKey && request.key <= lastKeysModeKey &&
        trigger.voice.allocationMode == domain::VoiceAllocationMode::polyphonic)
        trigger.voice.maxVoices = std::max (trigger.voice.maxVoices, keysModeMinimumVoices);

    return engine.auditionPad (trigger) == audio::PadAuditionEngine::auditionPosted;
}

std::optional<audio::PadPlaybackSource> DesktopPadAudition::buildPadTriggerRequest (const domain::PadTrackId& id,
                                                                                    int velocity, int noteOffset,
                                                                                    int extraValue) const
{
    const auto* pad = session.findPadTrack (id);

    if (pad == nullptr)
        return std::nullopt;

    const auto& source = pad->source();
    // Shared ending of all three source kinds. It clamps the velocity to at least 1, so velocity 0
    // still gives 1/127 and not silence.
    const auto fill = [&] (audio::PadPlaybackSource trigger)
    {
        trigger.padTrackId = pad->id();
        trigger.triggerKey = extraValue;
        trigger.velocity = static_cast<float> (std::clamp (velocity, 1, 127)) / 127.0f;
        return std::optional<audio::PadPlaybackSource> (std::move (trigger));
    };

    if (source.plugin.has_value() && source.plugin->isValid())
    {
        // The plug-in hears its pad note: the request's offset is relative to note 60.
        audio::PadPlaybackSource trigger;
        trigger.instrumentPlugin = *source.plugin;
        trigger.instrumentKey = makePadInstrumentSlotKey (*source.plugin, pad->id());
        // With a pad note of 48 and an offset of 3 this gives 48 + 3 - 60 = -9, which is note 51
        // when counted from 60.
        trigger.transpose = source.plugin->padNoteMidi + noteOffset - 60;
        return fill (std::move (trigger));
    }

    if (pad->sourceKind() == domain::PadTrackSourceKind::midiInstrument && source.midiInstrument.has_value())
    {
        // Without an output there is nowhere to send notes, so the pad counts as empty.
        if (source.midiInstrument->midiOutputIdentifier.empty())
            return std::nullopt;

        // The audio thread's note callback only queues; the output must be open before then.
        midiOutputs.ensureOutputOpen (juce::String (source.midiInstrument->midiOutputIdentifier));

        // The trigger is built even when the output could not be opened; the sender counts its
        // notes as unsent while that output stays closed.
        audio::PadPlaybackSource trigger;
        trigger.midiInstrument = *source.midiInstrument;
        trigger.transpose = noteOffset;
        return fill (std::move (trigger));
    }

    if (! assetRoots.has_value())
        return std::nullopt;

    const auto description = runtime::resolvePadSampleForRender (assetRoots->winningRoot(), *pad);

    if (description.status != runtime::PadSampleRenderDescription::ready)
        return std::nullopt;

    auto trigger = description.toPlaybackSource();
    trigger.transpose = noteOffset;
    return fill (std::move (trigger));
}

//==============================================================================
void DesktopPadAudition::handlePadAuditionRequest (const ui::PadAuditionRequest& request)
{
    // Any phase other than release is treated as a press. A press that made no sound is not
    // recorded either.
    if (request.phase != ui::padRequestPhaseRelease)
    {
        if (auditionPadFromRequest (request))
            recordPadAuditionHit (request);

        return;
    }

    {
        // The recorded hit is ended before the edit below is committed, so whatever this writes
        // still belongs to the same edit.
        const ScopedVerb verb (sequencerEditVerb, "Record");
        session.releaseHeldPadRecord (engine, request.padTrackId, request.key, request.playedAtSeconds);
    }

    // With two recorded hits held, the first release takes the count from 2 to 1 and leaves the
    // edit open; the second reaches 0 and commits it.
    if (recordHoldCount > 0 && --recordHoldCount == 0)
    {
        editTransactions.commitOwnedSequencerEdit (recordEditOwner);
        recordEditOwner = 0;
    }

    // The pad is looked up only after the recording is settled, so a pad deleted while held cannot
    // leave the edit open.
    const auto* pad = session.findPadTrack (request.padTrackId);

    if (pad == nullptr)
        return;

    const auto& source = pad->source();

    if (pad->sourceKind() == domain::PadTrackSourceKind::midiInstrument && source.midiInstrument.has_value())
    {
        sendPadMidiInstrumentNotes (*source.midiInstrument, request, false);
        return;
    }

    const auto isPlugin = source.plugin.has_value() && source.plugin->isValid();
    const auto isGateSample =
        source.audioSample.has_value() && source.audioSample->playback.triggerMode == domain::SampleTriggerMode::gate;

    // Samples that are not in gate mode play on after the release, so there is nothing to stop.
    if (! isPlugin && ! isGateSample)
        return;

    // A nonzero key releases just that key's note and leaves other keys of the pad sounding; key 0
    // stops the whole pad.
    if (request.key != 0)
        engine.releasePadNote (request.padTrackId, request.key);
    else
        engine.stopPadPlayback (request.padTrackId);
}

void DesktopPadAudition::recordPadAuditionHit (const ui::PadAuditionRequest& request)
{
    // Recorded notes are absolute while requests are relative to 60: transpose 3 gives 63, and a
    // chord interval of 4 on top of it gives 67.
    const auto baseNote = request.transpose + 60;
    const auto tones = toneCount (request);
    bool bracketed = false, opened = false;

    // An edit that is open while no hit is held belongs to someone else: the hit is then written
    // into it, but neither counted nor committed here. With hits already held, the new hit joins
    // their edit.
    if (bracketsRecording() && ! (recordHoldCount <= 0 && editTransactions.isSequencerEditOpen()))
    {
        bracketed = true;

        if (recordHoldCount == 0 && ! editTransactions.isSequencerEditOpen())
        {
            // Owner id 0 means no edit was opened; the hit is then still written, just without a
            // bracket.
            recordEditOwner = editTransactions.beginOwnedSequencerEdit ({});
            opened = recordEditOwner != 0;
            bracketed = opened;
        }
    }

    bool written = false;

    for (int tone = 0; tone < tones; ++tone)
    {
        const ScopedVerb verb (sequencerEditVerb, "Record");
        // The call stands left of `||` so that each tone is recorded even after an earlier one
        // succeeded; the other way round, a chord would stop at its first written tone.
        written = session.recordPadTrigger (engine, request.padTrackId, baseNote + toneOffset (request, tone),
                                            request.velocity, request.key, 0, true, request.playedAtSeconds) ||
                  written;
    }

    if (bracketed && written)
    {
        // Counted once per press, not per tone, because one release ends the whole chord.
        ++recordHoldCount;
    }
    else if (opened)
    {
        // Nothing was written, so no hold will ever close the edit just opened; it is closed here
        // at once.
        editTransactions.commitOwnedSequencerEdit (recordEditOwner);
        recordEditOwner = 0;
    }
}

void DesktopPadAudition::handlePadChopSliceTrigger (const ui::PadChopSliceTriggerRequest& request)
{
    // Slices keep no hold state, so their releases need no work.
    if (request.phase == ui::padRequestPhaseRelease || ! assetRoots.has_value())
        return;

    const auto* pad = session.findPadTrack (request.padTrackId);

    if (pad == nullptr)
        return;

    const auto slice = runtime::prepareChopSlicePlayback (assetRoots->winningRoot(), *pad, request.slice);

    if (slice.status != runtime::ChopSlicePlayback::ready ||
        engine.auditionPad (slice.source) != audio::PadAuditionEngine::auditionPosted)
        return;

    // A slice hit is complete when written, so its edit opens and closes within this call. An edit
    // that is already open takes the hit and is left for its opener to commit.
    const auto opens = bracketsRecording() && ! editTransactions.isSequencerEditOpen();

    if (opens)
        editTransactions.beginSequencerEdit ({});

    {
        const ScopedVerb verb (sequencerEditVerb, "Record");
        session.recordPadTrigger (engine, request.padTrackId, 60, 127, request.slice, request.slice, false,
                                  request.playedAtSeconds);
    }

    if (opens)
        editTransactions.commitSequencerEdit();
}

//==============================================================================
void DesktopPadAudition::holdMidiPad (int note, const domain::PadTrackId& pad, int key)
{
    // The note indexes a table of 128 entries, so anything outside 0..127 is ignored. A second
    // press with the same note replaces the entry.
    if (note < 0 || note > 127)
        return;

    heldMidiPads[static_cast<size_t> (note)] = {pad, true, key};
}

void DesktopPadAudition::releaseMidiPadNote (int note, std::optional<double> releasedAtSeconds)
{
    if (note < 0 || note > 127)
        return;

    auto& entry = heldMidiPads[static_cast<size_t> (note)];

    // Makes a repeated or unmatched note-off harmless: only the first one after a press releases
    // the pad.
    if (! entry.held)
        return;

    ui::PadAuditionRequest release;
    release.padTrackId = entry.pad;
    release.phase = ui::padRequestPhaseRelease;
    // The incoming note-off carries no pad transpose. A held external instrument chord does not
    // need it, since its note-offs come from the notes stored at the press.
    release.transpose = 0;
    release.key = entry.key;
    release.velocity = 127;
    release.playedAtSeconds = releasedAtSeconds;
    handlePadAuditionRequest (release);

    entry.held = false;
    entry.key = 0;
}

bool DesktopPadAudition::sendPadMidiInstrumentNotes (const domain::MidiInstrumentSource& source,
                                                     const ui::PadAuditionRequest& request, bool press)
{
    if (source.midiOutputIdentifier.empty())
        return false;

    const auto identifier = juce::String::fromUTF8 (source.midiOutputIdentifier.c_str());
    // At least 1, because MIDI receivers take a note-on with velocity 0 as a note-off.
    const auto velocity = static_cast<juce::uint8> (std::clamp (request.velocity, 1, 127));
    const auto held = heldMidiInstrumentNotes.find ({request.padTrackId.text(), request.key});

    // Turns off exactly the notes the press sent. Recomputing them would miss if the root note or
    // the transpose had changed while the pad was held.
    if (! press && held != heldMidiInstrumentNotes.end())
    {
        for (const auto note : held->second)
            midiOutputs.sendMessage (identifier, juce::MidiMessage::noteOff (1, note), true, false);

        heldMidiInstrumentNotes.erase (held);
        return true;
    }

    std::vector<int> sent;

    for (int tone = 0; tone < toneCount (request); ++tone)
    {
        // Interval 7, transpose 5 and root 60 give note 72; a sum of 132 is held at 127. A release
        // without a stored press computes its notes the same way.
        const auto note = std::clamp (toneOffset (request, tone) + request.transpose + source.rootNoteMidi, 0, 127);
        const auto message =
            press ? juce::MidiMessage::noteOn (1, note, velocity) : juce::MidiMessage::noteOff (1, note);

        if (! midiOutputs.sendMessage (identifier, message, true, false))
            return false;

        sent.push_back (note);
    }

    // Keyed by pad and key together, so several keys of one pad can be held and released
    // independently.
    if (press && ! sent.empty())
        heldMidiInstrumentNotes[{request.padTrackId.text(), request.key}] = std::move (sent);

    return true;
}

void DesktopPadAudition::handleMidiInstrumentEvent (const audio::MidiInstrumentEvent& event) noexcept
{
    // The result is ignored because the outputs count dropped events themselves, and the audio
    // thread has no time to react.
    midiOutputs.postInstrumentEvent (event.midiOutputIdentifier, event.note, event.velocity, event.noteOn);
}

//==============================================================================
juce::File DesktopPadAudition::resolveAsset (const domain::AudioAssetReference& asset) const
{
    return assetRoots.has_value() ? assetRoots->resolveAssetFile (asset) : juce::File();
}

std::function<juce::File (const domain::AudioSampleSource&)> DesktopPadAudition::audioAssetResolver() const
{
    // The resolver captures this object, so it must not be called after this object is gone.
    return [this] (const domain::AudioSampleSource& source) { return resolveAsset (source.asset); };
}

void DesktopPadAudition::resetHeldState()
{
    // Notes still sounding on external instruments keep their entries: their releases must
    // still send the note-offs.
    recordHoldCount = 0;
    // Cleared without a commit, as the edit it named no longer exists; 0 is the value that means
    // no owned edit.
    recordEditOwner = 0;
}

} // namespace qo::desktop
