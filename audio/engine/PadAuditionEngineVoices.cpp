/*
 * Plays pad samples through a fixed pool of voices and hands instrument pads and tracks on to
 * instrumentNotes. A trigger passes through startPadNote, which limits the pad's older voices,
 * silences its mute group and claims free pool slots. Slots in use are listed in activeVoices, and
 * the release, kill, render and status code walks that list, not the pool. Ended voices stay
 * listed until renderVoices compacts the list, so each walk checks the active flag. Origin 1 marks
 * scheduled notes, which live-only operations spare.
 */
#include "audio/engine/PadAuditionEngine.h"

#include "audio/mixer/EngineMixer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

/*
    The engine's pad voices: starting a pad note from a pool built at
    construction (voice limits, mute groups, slices, chord tones, stealing),
    the release paths, the commands on sounding voices, the per-segment
    render into the pads' channel buffers, and the published pad statuses.
    Everything here runs on the rendering side unless stated; nothing
    allocates.
*/
namespace qo::audio
{
namespace
{
    /** 2 ms kill fade for a voice taken away: stealing, mono, mute groups, stops. */
    void killVoice (PadVoice& voice) noexcept
    {
        voice.startKillFade();
    }

    bool samePad (const PadVoice& voice, std::string_view padId) noexcept
    {
        return voice.padId == padId;
    }

    struct SliceRange
    {
        int firstFrame = 0;
        int endFrame = 0;
    };

    /** The frames of slice k (1-based) of the chop, or nothing when the slice does not exist. */
    std::optional<SliceRange> findSlice (const PadPlaybackSettings& settings, int slice, int frames) noexcept
    {
        const auto& chop = settings.chop;

        // Slices count from 1, so 0 and negative numbers mean no slice. Both the stated cue count
        // and the array size are checked before either cue is read.
        if (slice <= 0 || slice > chop.cueCount || slice > static_cast<int> (chop.cuePositionsNormalized.size()) ||
            frames <= 1)
            return std::nullopt;

        const auto a = chop.cuePositionsNormalized[static_cast<std::size_t> (slice - 1)];
        // The last slice has no following cue and runs to the end of the sample.
        const auto b = slice < chop.cueCount ? chop.cuePositionsNormalized[static_cast<std::size_t> (slice)] : 1.0;

        // Written as a negated condition so that NaN cue positions are refused too, as are cues
        // that are out of order or equal.
        if (! (a >= 0.0 && b <= 1.0 && a < b))
            return std::nullopt;

        SliceRange range;
        // The start rounds down and the end rounds up, so a slice covers each frame it touches.
        // With 100 frames and cues at 0.333 and 0.666 it runs from frame 33 up to, but not
        // including, 67.
        range.firstFrame = std::clamp (static_cast<int> (std::floor (frames * a)), 0, frames - 1);
        range.endFrame = static_cast<int> (std::ceil (frames * b));

        // Keeps at least one frame in the slice.
        if (range.endFrame <= range.firstFrame)
            range.endFrame = range.firstFrame + 1;

        range.endFrame = std::min (range.endFrame, frames);
        return range;
    }
} // namespace

//==============================================================================
// Starting pad notes

void PadAuditionEngine::startPadNote (const PadPlaybackSettings& settings, const PadTrigger& trigger) noexcept
{
    // Instrument pads never use the sample voice pool, so the sample checks, voice limits and mute
    // groups below do not apply to them. A plugin takes precedence over a MIDI instrument.
    if (settings.hasInstrumentPlugin)
    {
        ++instrumentNoteStarts;
        instrumentNotes->startInstrumentPadNote (settings, trigger, startSerial);
        return;
    }

    if (settings.hasMidiInstrument)
    {
        ++instrumentNoteStarts;
        instrumentNotes->startMidiInstrumentPadNote (settings, trigger, startSerial);
        return;
    }

    if (! settings.valid || settings.sample == nullptr || voicePoolSize <= 0)
        return;

    const auto frames = settings.sample->getNumSamples();

    PadVoiceStart start;
    start.padId = settings.padTrackId.text();
    start.globalPadIndex = settings.padTrackId.toGlobalPadIndex();
    start.sample = settings.sample;
    start.sourceSampleRate = settings.sourceSampleRate;
    start.outputSampleRate = sampleRate;
    start.voiceKey = trigger.voiceKey;
    start.note = trigger.note;
    start.slice = trigger.slice;
    start.character = settings.character;
    start.channelMode = settings.voice.channelMode;
    start.reverse = settings.reverse;
    start.origin = trigger.origin;
    start.eventId = trigger.eventId;
    start.noteStartTick = trigger.noteStartTick;

    // A copy, because a slice overrides the pad's allocation mode and voice limit for this note
    // only.
    auto voiceSettings = settings.voice;

    // A slice number that does not exist falls through to the pad's whole region; the note is not
    // dropped.
    if (const auto slice = findSlice (settings, trigger.slice, frames))
    {
        start.firstFrame = slice->firstFrame;
        start.lengthFrames = slice->endFrame - slice->firstFrame;
        start.regionStartNormalized = static_cast<double> (slice->firstFrame) / frames;
        start.regionEndNormalized = static_cast<double> (slice->endFrame) / frames;
        // Slices play with a fixed envelope, loop settings, no mute group and no gate in place of
        // the pad's own, and only one slice of a pad sounds at a time.
        start.envelope = domain::AdsrEnvelope{0.0, 1.0, 0.0, 1.0, 0.0};
        start.loop = domain::SampleLoopSettings{false, 0.0, 1.0, 0.0, 1.0};
        voiceSettings.allocationMode = domain::VoiceAllocationMode::monophonic;
        voiceSettings.maxVoices = 1;
        start.muteGroup = 0;
        start.declick = true;
        start.gate = false;
    }
    else
    {
        start.firstFrame = settings.regionStartFrame;
        start.lengthFrames = settings.regionLengthFrames;
        start.fadeInFrames = settings.fadeInFrames;
        start.fadeOutFrames = settings.fadeOutFrames;
        start.regionStartNormalized = settings.region.startNormalized;
        start.regionEndNormalized = settings.region.endNormalized;
        start.envelope = settings.adsr;
        start.loop = settings.loop;
        start.muteGroup = settings.muteGroup;
        start.declick = settings.sliceAudition;
        // Only gate pads are marked here, and releaseScheduledPadNote ends no other sample voices,
        // so a scheduled note-off leaves the rest playing.
        start.gate = settings.triggerMode == domain::SampleTriggerMode::gate;
    }

    const std::string_view padId (settings.padTrackId.text());

    if (voiceSettings.allocationMode == domain::VoiceAllocationMode::monophonic)
    {
        // Voices already releasing are left to finish. Killing only starts a fade, so the list
        // does not change while it is walked.
        for (const auto index : activeVoices)
            if (auto& voice = voices[static_cast<std::size_t> (index)];
                voice.active && samePad (voice, padId) && ! voice.releasing)
                killVoice (voice);
    }
    else
    {
        // A limit of 0 or less acts as 1, and anything above 64 as 64.
        const auto limit = std::clamp (voiceSettings.maxVoices, 1, 64);
        auto count = 0;

        for (const auto index : activeVoices)
            if (const auto& voice = voices[static_cast<std::size_t> (index)]; voice.active && samePad (voice, padId))
                ++count;

        // The new note starts anyway: for the 2 ms of the fade the pad sounds one
        // voice over its limit.
        if (count >= limit)
            if (const auto oldest = findOldestVoice (padId); oldest >= 0)
                killVoice (voices[static_cast<std::size_t> (oldest)]);
    }

    // Done before the new voices exist, so a chord cannot silence its own tones. Older voices of
    // the same pad are in the group as well and are killed too. Group 0 means no group.
    if (start.muteGroup != 0)
        for (const auto index : activeVoices)
            if (auto& voice = voices[static_cast<std::size_t> (index)];
                voice.active && voice.muteGroup == start.muteGroup)
                killVoice (voice);

    // One serial covers the whole trigger, so all tones of a chord have the same age when voices
    // are compared.
    start.startSerial = ++startSerial;
    start.velocity = std::clamp (trigger.velocity, 1, 127);
    // A negative trigger gain means that velocity decides: velocity 64 gives 64 / 127, about
    // 0.504. Gains above 1 are cut to 1.
    start.gain = trigger.gain >= 0.0f ? std::min (trigger.gain, 1.0f) : static_cast<float> (start.velocity) / 127.0f;
    // Trigger and pad pan add up before the limit applies, so 80 with an offset of 40 ends at 100.
    start.pan = std::clamp (trigger.pan + settings.panOffset, -100, 100);

    // The stored tone count is limited to the array size, so an oversized value cannot make the
    // loop read past chordTones.
    const auto chordCount =
        static_cast<int> (std::min<std::uint64_t> (settings.chordToneCount, PadPlaybackSettings::maxChordTones));
    // Scheduled notes start a single tone, and so do pads without a chord. A scheduled note on a
    // chord pad uses the first tone's offset.
    const auto tones = trigger.origin == 1 ? 1 : std::max (chordCount, 1);

    for (int tone = 0; tone < tones; ++tone)
    {
        const auto offset = settings.chordToneCount > 0 ? settings.chordTones[static_cast<std::size_t> (tone)] : 0;
        auto found = -1;

        // The search begins after the slot used last and wraps once round the pool. With 8 slots
        // and a next index of 6, the order is 6, 7, 0 and on to 5.
        for (int step = 0; step < voicePoolSize; ++step)
        {
            const auto index = (nextVoiceIndex + step) % voicePoolSize;

            if (! voices[static_cast<std::size_t> (index)].active)
            {
                found = index;
                break;
            }
        }

        // Killing the oldest voice does not free its slot at once, since it still has to fade.
        // Tones of this chord that were placed earlier keep playing.
        if (found < 0)
        {
            // The trigger is dropped; the oldest voice makes room for later ones.
            voiceExhaustions.fetch_add (1, std::memory_order_relaxed);

            if (const auto oldest = findOldestVoice ({}); oldest >= 0)
                killVoice (voices[static_cast<std::size_t> (oldest)]);

            return;
        }

        // Summed as doubles: a pad pitch, key and chord tone from a file may be any 32-bit values.
        const auto semitones = static_cast<double> (settings.pitchSemitones) + trigger.note + offset - 60.0;
        // Note 60 plays the sample at its own pitch and twelve semitones double the ratio: note
        // 72, with no pad pitch or chord offset, gives 2.0.
        start.pitchRatio = std::pow (2.0, semitones / 12.0);

        // A voice that refuses to start is not listed, and its slot is first in line for the next
        // tone.
        if (voices[static_cast<std::size_t> (found)].start (start))
        {
            addActiveVoice (found);
            nextVoiceIndex = (found + 1) % voicePoolSize;
        }
    }

    publishPadPlaybackStatuses();
}

bool PadAuditionEngine::isPadVoiceActive (int index) const noexcept
{
    return index >= 0 && index < voicePoolSize && voices[static_cast<std::size_t> (index)].active;
}

void PadAuditionEngine::addActiveVoice (int index) noexcept
{
    if (index < 0 || index >= voicePoolSize)
        return;

    // A slot can be reused while its ended voice is still listed, because the list is compacted
    // only after rendering. A second entry would render the voice twice.
    if (std::find (activeVoices.begin(), activeVoices.end(), index) != activeVoices.end())
        return;

    // Every index appears at most once and the capacity is the pool size, so
    // this never reallocates.
    if (activeVoices.size() < activeVoices.capacity())
        activeVoices.push_back (index);
}

int PadAuditionEngine::findOldestVoice (std::string_view padId) const noexcept
{
    auto oldest = -1;

    for (const auto index : activeVoices)
    {
        const auto& voice = voices[static_cast<std::size_t> (index)];

        // An empty pad id matches every pad, which is how the exhausted pool finds its overall
        // oldest voice.
        if (! voice.active || (! padId.empty() && ! samePad (voice, padId)))
            continue;

        // Ties go to the voice later in the list.
        if (oldest < 0 || voice.startSerial <= voices[static_cast<std::size_t> (oldest)].startSerial)
            oldest = index;
    }

    return oldest;
}

void PadAuditionEngine::stealVoice (int index) noexcept
{
    // Does nothing for an index outside the pool or a voice that is not active.
    if (isPadVoiceActive (index))
        killVoice (voices[static_cast<std::size_t> (index)]);
}

//==============================================================================
// Release paths and commands on sounding voices

void PadAuditionEngine::stopPadVoices (std::string_view padId, bool liveOnly) noexcept
{
    // Uses the voice's normal release, not the short kill fade. With liveOnly, scheduled notes
    // play on.
    for (const auto index : activeVoices)
        if (auto& voice = voices[static_cast<std::size_t> (index)];
            voice.active && samePad (voice, padId) && ! (liveOnly && voice.origin == 1))
            voice.release();

    instrumentNotes->stopPadVoices (padId, liveOnly);
}

void PadAuditionEngine::releasePadVoicesByKey (std::string_view padId, int voiceKey, bool liveOnly) noexcept
{
    for (const auto index : activeVoices)
        if (auto& voice = voices[static_cast<std::size_t> (index)];
            voice.active && samePad (voice, padId) && voice.voiceKey == voiceKey && ! (liveOnly && voice.origin == 1))
            voice.release();

    instrumentNotes->releasePadVoicesByKey (padId, voiceKey, liveOnly);
}

void PadAuditionEngine::releaseScheduledPadNote (int globalPadIndex, std::uint64_t eventId,
                                                 std::int64_t noteStartTick) noexcept
{
    // Event id and start tick together identify the note, so a note-off cannot end the same
    // event's voice from another pass at a different tick. The pad index is used only by the
    // instrument side.
    for (const auto index : activeVoices)
        if (auto& voice = voices[static_cast<std::size_t> (index)]; voice.active && voice.origin == 1 && voice.gate &&
                                                                    voice.eventId == eventId &&
                                                                    voice.noteStartTick == noteStartTick)
            voice.release();

    instrumentNotes->releaseScheduledPadNote (globalPadIndex, eventId, noteStartTick);
}

void PadAuditionEngine::releaseScheduledNotes() noexcept
{
    // Scheduled voices fade out quickly here whether or not they are gated; live voices are
    // untouched.
    for (const auto index : activeVoices)
        if (auto& voice = voices[static_cast<std::size_t> (index)]; voice.active && voice.origin == 1)
            killVoice (voice);

    instrumentNotes->releaseScheduledNotes();
}

void PadAuditionEngine::killAllVoices() noexcept
{
    // The voices stay listed while they fade, so later render calls can finish them.
    for (const auto index : activeVoices)
        if (auto& voice = voices[static_cast<std::size_t> (index)]; voice.active)
            killVoice (voice);
}

void PadAuditionEngine::releaseAllVoicesFallback() noexcept
{
    // The sample voices are killed whatever their origin, while the instrument call concerns
    // scheduled MIDI notes.
    killAllVoices();
    instrumentNotes->releaseScheduledMidiNotes();
}

void PadAuditionEngine::resetAllVoices() noexcept
{
    // The sample cache keeps its own reference to every buffer, so dropping the
    // voices' references never frees one here.
    for (int index = 0; index < voicePoolSize; ++index)
        voices[static_cast<std::size_t> (index)].reset();

    // Cuts without a fade. List and pool are reset together, since a listed index must not point
    // at a voice that was wiped.
    activeVoices.clear();
    nextVoiceIndex = 0;
}

void PadAuditionEngine::resetVoicesAndStatuses() noexcept
{
    resetAllVoices();
    resetPadPlaybackStatuses();
}

void PadAuditionEngine::applyLoopToPadVoices (std::string_view padId, const domain::SampleLoopSettings& loop) noexcept
{
    // Reaches voices that already sound; a note started later takes its loop from the settings
    // passed to startPadNote.
    for (const auto index : activeVoices)
        if (auto& voice = voices[static_cast<std::size_t> (index)]; voice.active && samePad (voice, padId))
            voice.applyLoopSettings (loop);
}

void PadAuditionEngine::applyCharacterToPadVoices (std::string_view padId,
                                                   const domain::SampleCharacterSettings& character) noexcept
{
    for (const auto index : activeVoices)
        if (auto& voice = voices[static_cast<std::size_t> (index)]; voice.active && samePad (voice, padId))
            voice.applyCharacterSettings (character);
}

void PadAuditionEngine::setPadVoiceGain (std::string_view padId, float level, bool liveOnly) noexcept
{
    // A NaN or infinite level becomes silence, because clamping would let NaN through into the
    // mix.
    const auto gain = std::isfinite (level) ? std::clamp (level, 0.0f, 1.0f) : 0.0f;

    for (const auto index : activeVoices)
        if (auto& voice = voices[static_cast<std::size_t> (index)];
            voice.active && samePad (voice, padId) && ! (liveOnly && voice.origin == 1))
            voice.gain = gain;
}

//==============================================================================
// Rendering

void PadAuditionEngine::renderVoices (int from, int to) noexcept
{
    // Renders only the frames from `from` up to, but not including, `to`, so a block can be
    // rendered in several segments. An empty segment or a missing mix state leaves the voices
    // where they are.
    if (blockMixState == nullptr || to <= from)
        return;

    instrumentNotes->renderPluginPads (from, to - from, blockMixState, *mixer);

    const EngineChannelMix defaultMix;
    auto peakLeft = 0.0f;
    auto peakRight = 0.0f;

    for (const auto index : activeVoices)
    {
        auto& voice = voices[static_cast<std::size_t> (index)];

        if (! voice.active)
            continue;

        const auto pad = voice.globalPadIndex;

        // A voice of no pad (the sample browser's preview) plays on the preview bus.
        if (pad < 0 || pad >= EngineMixer::padCount)
        {
            auto& preview = mixer->getPreviewBus();
            // The segment is cut to the length of the preview buffer, and a segment that starts
            // beyond it renders nothing for this voice.
            const auto frames = std::min (to, preview.getNumSamples()) - from;

            if (frames > 0)
            {
                voice.renderBlock (preview, from, frames, defaultMix, false, peakLeft, peakRight);

                mixer->markPreviewReceivedAudio();
            }

            continue;
        }

        const auto group = blockMixState->pads[static_cast<std::size_t> (pad)].groupIndex;

        // A pad without a valid group is not rendered, so its voice does not advance in this
        // segment either.
        if (group < 0 || group >= EngineMixer::groupCount)
            continue;

        auto& buffer = mixer->getPadBuffer (pad);

        voice.renderBlock (buffer, from, to - from, defaultMix, false, peakLeft, peakRight);

        mixer->markPadReceivedAudio (pad);
    }

    // Left until after the loop, because removing entries inside it would upset the iteration.
    compactActiveVoices();
}

void PadAuditionEngine::compactActiveVoices() noexcept
{
    // Shrinking keeps the capacity, so nothing is allocated, and the remaining order is preserved,
    // which the tie rules for equal serials depend on.
    activeVoices.erase (std::remove_if (activeVoices.begin(), activeVoices.end(),
                                        [this] (int index) { return ! isPadVoiceActive (index); }),
                        activeVoices.end());
}

bool PadAuditionEngine::hasSoundingSources() const noexcept
{
    // Tests the list and not the active flags, so a voice that has ended counts until the next
    // compaction.
    return ! activeVoices.empty() || clickVoices.getActiveVoiceCount() > 0 || instrumentNotes->hasSoundingSources();
}

const PadVoice& PadAuditionEngine::getVoice (int index) const noexcept
{
    // Callers get a reference whatever the index; one outside the pool yields this shared default
    // voice.
    static const PadVoice none;

    if (index < 0 || index >= voicePoolSize)
        return none;

    return voices[static_cast<std::size_t> (index)];
}

int PadAuditionEngine::countSoundingVoices() const noexcept
{
    // The list may still hold ended voices, so its size alone could be too high.
    return static_cast<int> (std::count_if (activeVoices.begin(), activeVoices.end(),
                                            [this] (int index) { return isPadVoiceActive (index); }));
}

//==============================================================================
// Pad statuses

void PadAuditionEngine::publishPadPlaybackStatuses() noexcept
{
    // Before a block time or look-ahead window has been set, the transport's clock and 0.1 s stand
    // in for them.
    const auto now = blockEndTimeSeconds > 0.0 ? blockEndTimeSeconds : transport.nowSeconds();
    const auto window = lookAheadWindowSeconds > 0.0 ? lookAheadWindowSeconds : 0.1;

    // The newest voice of each pad wins (of equal serials, the later in the list).
    std::array<int, PadPlaybackStatusBoard::padCount> newest;
    newest.fill (-1);

    for (const auto index : activeVoices)
    {
        const auto& voice = voices[static_cast<std::size_t> (index)];
        const auto pad = voice.globalPadIndex;

        if (! voice.active || pad < 0 || pad >= PadPlaybackStatusBoard::padCount)
            continue;

        auto& chosen = newest[static_cast<std::size_t> (pad)];

        if (chosen < 0 || voice.startSerial >= voices[static_cast<std::size_t> (chosen)].startSerial)
            chosen = index;
    }

    for (int pad = 0; pad < PadPlaybackStatusBoard::padCount; ++pad)
    {
        const auto index = static_cast<std::size_t> (pad);

        if (newest[index] >= 0)
        {
            padStatuses->write (pad, voices[static_cast<std::size_t> (newest[index])].getStatus (now, window));
            // The pad is no longer recorded as idle, so the first publish after its last voice
            // ends writes the idle record once more.
            padStatusIdleWritten.reset (index);
        }
        else if (! padStatusIdleWritten.test (index))
        {
            // Most pads stay idle block after block: their record already says so.
            padStatuses->write (pad, PadPlaybackStatusBoard::idle());
            padStatusIdleWritten.set (index);
        }
    }
}

void PadAuditionEngine::resetPadPlaybackStatuses() noexcept
{
    // Writes every pad without consulting the flags, stamping the idle record with the current
    // block time and window.
    const auto idle = PadPlaybackStatusBoard::idle (blockEndTimeSeconds, lookAheadWindowSeconds);

    for (int pad = 0; pad < PadPlaybackStatusBoard::padCount; ++pad)
        padStatuses->write (pad, idle);

    // With the flags cleared, the next publish writes a plain idle record for each silent pad in
    // place of these stamped ones.
    padStatusIdleWritten.reset();
}

PadPlaybackStatus PadAuditionEngine::getPadPlaybackStatus (domain::PadTrackId pad) const noexcept
{
    const auto index = pad.toGlobalPadIndex();

    // An id that maps to no pad reads as idle and never reaches the board with a negative index.
    if (index < 0)
        return PadPlaybackStatusBoard::idle();

    return padStatuses->read (index);
}

//==============================================================================
// Instrument tracks (rendering side)

void PadAuditionEngine::playScheduledInstrumentTrackNote (const ScheduledEvent& event) noexcept
{
    // Counted together with the instrument pad starts in startPadNote.
    ++instrumentNoteStarts;
    instrumentNotes->playScheduledInstrumentTrackNote (event, blockMixState);
}

void PadAuditionEngine::releaseScheduledInstrumentTrackNote (const ScheduledEvent& event) noexcept
{
    instrumentNotes->releaseScheduledInstrumentTrackNote (event, blockMixState);
}

void PadAuditionEngine::renderInstrumentTracks (int numSamples) noexcept
{
    // Takes the whole block from frame 0, unlike the plugin pads, which are rendered segment by
    // segment in renderVoices.
    instrumentNotes->renderInstrumentTracks (0, numSamples, blockMixState, *mixer);
}

void PadAuditionEngine::resetInstrumentTrackStates() noexcept
{
    instrumentNotes->resetInstrumentTrackStates();
}

} // namespace qo::audio
