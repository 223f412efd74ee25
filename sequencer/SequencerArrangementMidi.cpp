/*
 * Keeps the MIDI clips in one vector and edits them and their notes by id. A clip lives in two
 * coordinate systems: its window lies on the song timeline, while its notes are stored in content
 * ticks, and sourceStartTick says where in the content the window begins. A note therefore sits at
 * timelineStartTick - sourceStartTick + startTick, and the edits that move either frame have to
 * keep that sum right. Refused calls return 0, false or null, and each successful change ends by
 * raising the revision.
 */
#include "sequencer/CheckedTicks.h"
#include "sequencer/FindById.h"
#include "sequencer/SequencerArrangement.h"

#include <algorithm>
#include <limits>

// The MIDI clips of the arrangement and their notes. Message thread only, like
// the rest of the class.
//
// Operations that change a clip work on a copy and store it only once every
// step has succeeded, so a refusal (including one for values whose sums would
// not fit in 64 bits) leaves the clip, its notes and the revision untouched.
namespace qo::sequencer
{

namespace
{
    // MIDI keys run from 0 to 127. Velocity starts at 1 because MIDI treats a note-on with
    // velocity 0 as a note-off.
    constexpr int maxMidiKey = 127;
    constexpr int minMidiVelocity = 1;
    constexpr int maxMidiVelocity = 127;

    // Orders notes by start and, where starts are equal, by id. std::sort is not stable, so
    // without the id the notes of a chord could change places from one edit to the next.
    void sortNotes (MidiClip& clip)
    {
        std::sort (clip.notes.begin(), clip.notes.end(),
                   [] (const MidiNote& a, const MidiNote& b)
                   { return a.startTick != b.startTick ? a.startTick < b.startTick : a.noteId < b.noteId; });
    }

    // Returns a pointer into the clip's own vector, or null when no note has the id. Finish with
    // it before sortNotes or a change to the vector, after which it may show another note or
    // dangle.
    MidiNote* findNote (MidiClip& clip, std::uint64_t noteId) noexcept
    {
        for (auto& note : clip.notes)
            if (note.noteId == noteId)
                return &note;

        return nullptr;
    }
} // namespace

//==============================================================================
std::uint64_t SequencerArrangement::addMidiClip (std::uint64_t audioTrackId, Tick startTick, Tick lengthTicks)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // The id is drawn before the arguments are checked, so a refused call uses one up. A counter
    // that has wrapped round to 0 gives the value that stands for "no clip", which is refused
    // below.
    const auto midiClipId = nextMidiClipId++;
    Tick endTick = 0;

    if (midiClipId == 0 || audioTrackId == 0 || startTick < 0 || lengthTicks <= 0 ||
        ! checkedAdd (startTick, lengthTicks, endTick))
        return 0;

    MidiClip clip;
    clip.midiClipId = midiClipId;
    clip.audioTrackId = audioTrackId;
    clip.timelineStartTick = startTick;
    clip.timelineLengthTicks = lengthTicks;
    // The window starts out covering its content exactly, so content tick 0 lies at startTick
    // until a later edit separates the two.
    clip.sourceStartTick = 0;
    clip.sourceLengthTicks = lengthTicks;

    MidiClips.push_back (std::move (clip));
    sortItems();
    incrementRevision();
    return midiClipId;
}

// The pointer leads into the vector. Adding, removing or sorting clips can leave it dangling or on
// another clip, so hold on to the id across changes, not the pointer.
const MidiClip* SequencerArrangement::findMidiClip (std::uint64_t midiClipId) const noexcept
{
    return findById (MidiClips, midiClipId, &MidiClip::midiClipId);
}

int SequencerArrangement::midiClipCount() const noexcept
{
    return static_cast<int> (MidiClips.size());
}

// Indexes follow the current order of the vector, so the same index may name another clip after a
// change. An index out of range gives null.
const MidiClip* SequencerArrangement::midiClipAt (int index) const noexcept
{
    if (index < 0 || index >= midiClipCount())
        return nullptr;

    return &MidiClips[static_cast<std::size_t> (index)];
}

bool SequencerArrangement::removeMidiClip (std::uint64_t midiClipId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    if (findMidiClip (midiClipId) == nullptr)
        return false;

    std::erase_if (MidiClips, [midiClipId] (const MidiClip& clip) { return clip.midiClipId == midiClipId; });
    sortItems();
    incrementRevision();
    return true;
}

bool SequencerArrangement::removeMidiClipsForAudioTrack (std::uint64_t audioTrackId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    if (audioTrackId == 0)
        return false;

    // One pass both removes the clips and tells whether there were any. However many go, the list
    // is sorted once and the revision raised once.
    const auto removed =
        std::erase_if (MidiClips, [audioTrackId] (const MidiClip& clip) { return clip.audioTrackId == audioTrackId; });

    if (removed == 0)
        return false;

    sortItems();
    incrementRevision();
    return true;
}

bool SequencerArrangement::moveMidiClip (std::uint64_t midiClipId, Tick startTick)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* clip = midiClipById (midiClipId);
    Tick endTick = 0;

    // Moving to the current start is refused, so true means that something changed. Only the
    // window start is stored: notes are relative to the content and follow without being touched.
    if (clip == nullptr || startTick < 0 || startTick == clip->timelineStartTick ||
        ! checkedAdd (startTick, clip->timelineLengthTicks, endTick))
        return false;

    clip->timelineStartTick = startTick;
    // clip must not be used after this, since sorting can put a different clip at its address.
    sortItems();
    incrementRevision();
    return true;
}

bool SequencerArrangement::setMidiClipMuted (std::uint64_t midiClipId, bool muted)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* clip = midiClipById (midiClipId);

    // Setting the state the clip already has returns false and leaves the revision alone.
    if (clip == nullptr || clip->muted == muted)
        return false;

    clip->muted = muted;
    incrementRevision();
    return true;
}

// Moves the right edge only. Notes stay, even those beyond the new window, and the content is
// refitted to the later of the window's end and the last note's end. With sourceStartTick 10, a
// new length of 100 and a note from 120 to 140, it becomes max (110, 140) = 140.
bool SequencerArrangement::setMidiClipLength (std::uint64_t midiClipId, Tick lengthTicks)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* clip = midiClipById (midiClipId);

    if (clip == nullptr || lengthTicks <= 0 || lengthTicks == clip->timelineLengthTicks)
        return false;

    auto changed = *clip;
    changed.timelineLengthTicks = lengthTicks;

    // The content shrinks too when it was longer than the window and the notes need.
    Tick contentLength = 0;

    if (! checkedAdd (changed.sourceStartTick, lengthTicks, contentLength))
        return false;

    for (const auto& note : changed.notes)
    {
        Tick noteEnd = 0;

        if (! checkedAdd (note.startTick, note.lengthTicks, noteEnd))
            return false;

        contentLength = std::max (contentLength, noteEnd);
    }

    changed.sourceLengthTicks = contentLength;

    if (! validateMidiClip (changed))
        return false;

    *clip = std::move (changed);
    sortItems();
    incrementRevision();
    return true;
}

// Sets both window edges and refits the content. contentOriginTick and contentEndTick are timeline
// ticks, and the origin may be negative. Notes are shifted relative to the origin passed in, so it
// has to equal the clip's timelineStartTick - sourceStartTick for them to stay in place.
bool SequencerArrangement::setMidiClipBounds (std::uint64_t midiClipId, Tick startTick, Tick endTick,
                                              Tick contentOriginTick, Tick contentEndTick)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* clip = midiClipById (midiClipId);

    // endTick - startTick cannot overflow here, because the tests before it have shown 0 <=
    // startTick < endTick. An unchanged window is refused even if the content bounds differ.
    if (clip == nullptr || startTick < 0 || startTick >= endTick || contentOriginTick >= contentEndTick ||
        (startTick == clip->timelineStartTick && endTick - startTick == clip->timelineLengthTicks))
        return false;

    // The further left of window start and content origin becomes the new content tick 0. For a
    // window from 50 to 200, origin 100 and content end 180, leftmost is 50, contentLength 150,
    // originShift 50 and windowOffset 0. A note at content tick 10 moves to 60 and still sits at
    // timeline tick 110.
    const Tick leftmost = std::min (startTick, contentOriginTick);
    Tick contentLength = 0, originShift = 0, windowOffset = 0;

    if (! checkedSubtract (std::max (contentEndTick, endTick), leftmost, contentLength) ||
        ! checkedSubtract (contentOriginTick, leftmost, originShift) ||
        ! checkedSubtract (startTick, leftmost, windowOffset))
        return false;

    auto changed = *clip;

    // A start before the content origin grows the content to the left; the
    // notes move along so that they keep their places on the timeline.
    if (originShift > 0)
        for (auto& note : changed.notes)
            if (! checkedAdd (note.startTick, originShift, note.startTick))
                return false;

    changed.timelineStartTick = startTick;
    changed.timelineLengthTicks = endTick - startTick;
    changed.sourceStartTick = windowOffset;
    changed.sourceLengthTicks = contentLength;

    if (! validateMidiClip (changed))
        return false;

    *clip = std::move (changed);
    sortItems();
    incrementRevision();
    return true;
}

// The left half keeps the clip's id and note ids, the right half gets new ones. newMidiClipId is 0
// whenever the split is refused, and a split exactly on either edge is refused because one half
// would be empty.
bool SequencerArrangement::splitMidiClip (std::uint64_t midiClipId, Tick splitTick, std::uint64_t& newMidiClipId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    newMidiClipId = 0;
    auto* clip = midiClipById (midiClipId);
    Tick endTick = 0;

    if (clip == nullptr || ! checkedAdd (clip->timelineStartTick, clip->timelineLengthTicks, endTick) ||
        splitTick <= clip->timelineStartTick || splitTick >= endTick)
        return false;

    // The right window starts this much further into the content. A clip at 100 with length 80 and
    // sourceStartTick 20, split at 130, gives a left half of length 30 that still starts at
    // content tick 20, and a right half at 130 with length 50 starting at content tick 50.
    const Tick offset = splitTick - clip->timelineStartTick;

    // Both halves keep the whole content; only their windows differ.
    auto right = *clip;
    right.midiClipId = nextMidiClipId++;
    right.timelineStartTick = splitTick;
    right.timelineLengthTicks = endTick - splitTick;

    // The right half holds copies of all the notes, which would otherwise share their ids with the
    // left half.
    for (auto& note : right.notes)
        note.noteId = nextMidiNoteId++;

    auto left = *clip;
    left.timelineLengthTicks = offset;

    if (right.midiClipId == 0 || ! checkedAdd (clip->sourceStartTick, offset, right.sourceStartTick) ||
        ! validateMidiClip (left) || ! validateMidiClip (right))
        return false;

    *clip = std::move (left);
    // The left half had to be stored before push_back, which may reallocate and leave clip
    // dangling. The id is read before right is moved from.
    newMidiClipId = right.midiClipId;
    MidiClips.push_back (std::move (right));
    sortItems();
    incrementRevision();
    return true;
}

std::uint64_t SequencerArrangement::duplicateMidiClip (std::uint64_t midiClipId, Tick startTick)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    const auto* source = findMidiClip (midiClipId);

    if (source == nullptr || startTick < 0)
        return 0;

    return appendMidiClipCopy (*source, source->audioTrackId, startTick);
}

std::uint64_t SequencerArrangement::duplicateMidiClipToTrack (std::uint64_t midiClipId, std::uint64_t audioTrackId,
                                                              Tick startTick)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    if (audioTrackId == 0)
        return 0;

    const auto* source = findMidiClip (midiClipId);

    if (source == nullptr || startTick < 0)
        return 0;

    return appendMidiClipCopy (*source, audioTrackId, startTick);
}

// Common tail of the two duplicate calls, which check the thread and the start tick first. source
// refers to an element of MidiClips, so everything needed is copied out before push_back can move
// that element.
std::uint64_t SequencerArrangement::appendMidiClipCopy (const MidiClip& source, std::uint64_t audioTrackId,
                                                        Tick startTick)
{
    auto copy = source;
    copy.midiClipId = nextMidiClipId++;
    copy.audioTrackId = audioTrackId;
    copy.timelineStartTick = startTick;

    // A source with no content length gets one that reaches its window's end: sourceStartTick 20
    // and length 100 give 120. If the sum does not fit, the 0 makes validateMidiClip refuse the
    // copy.
    if (copy.sourceLengthTicks <= 0 &&
        ! checkedAdd (copy.sourceStartTick, copy.timelineLengthTicks, copy.sourceLengthTicks))
        copy.sourceLengthTicks = 0;

    for (auto& note : copy.notes)
        note.noteId = nextMidiNoteId++;

    if (copy.midiClipId == 0 || ! validateMidiClip (copy))
        return 0;

    const auto newId = copy.midiClipId;
    MidiClips.push_back (std::move (copy));
    sortItems();
    incrementRevision();
    return newId;
}

//==============================================================================
std::uint64_t SequencerArrangement::addMidiNote (std::uint64_t midiClipId, Tick timelineStartTick, Tick lengthTicks,
                                                 int key, int velocity)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* clip = midiClipById (midiClipId);
    // The note arrives in timeline ticks and is stored in content ticks. The clip is widened
    // first, content before window, and the start is converted only when both frames are final.
    const Tick a = timelineStartTick;
    Tick noteEnd = 0;

    if (clip == nullptr || a < 0 || lengthTicks <= 0 || key < 0 || key > maxMidiKey || velocity < minMidiVelocity ||
        velocity > maxMidiVelocity || ! checkedAdd (a, lengthTicks, noteEnd))
        return 0;

    auto changed = *clip;

    if (changed.sourceLengthTicks <= 0)
        changed.sourceLengthTicks = changed.timelineLengthTicks;

    // Timeline position of content tick 0. It can be negative, when the window begins further into
    // the content than it lies from the start of the song.
    Tick origin = 0;

    if (! checkedSubtract (changed.timelineStartTick, changed.sourceStartTick, origin))
        return 0;

    // A note before the content origin grows the content to the left; the
    // older notes keep their timeline places.
    if (a < origin)
    {
        // Take a clip at 100 with length 50, sourceStartTick 20 and content length 80, so origin
        // 80, and a new note at 60. grow is 20, which makes sourceStartTick 40 and the content
        // length 100. An older note at content tick 5 moves to 25.
        const Tick grow = origin - a;

        for (auto& note : changed.notes)
            if (! checkedAdd (note.startTick, grow, note.startTick))
                return 0;

        if (! checkedAdd (changed.sourceStartTick, grow, changed.sourceStartTick) ||
            ! checkedAdd (changed.sourceLengthTicks, grow, changed.sourceLengthTicks))
            return 0;
    }

    // A note before the window opens the window to the left.
    if (a < changed.timelineStartTick)
    {
        // Continuing the example, grow is 40, so the window runs from 60 with length 90 and
        // sourceStartTick 0. The older note stays at timeline tick 85. The subtraction cannot go
        // below 0 because the step above has already brought the origin to the note or further
        // left.
        const Tick grow = changed.timelineStartTick - a;

        if (! checkedAdd (changed.timelineLengthTicks, grow, changed.timelineLengthTicks))
            return 0;

        changed.sourceStartTick -= grow;
        changed.timelineStartTick = a;
    }

    Tick windowEnd = 0;

    if (! checkedAdd (changed.timelineStartTick, changed.timelineLengthTicks, windowEnd))
        return 0;

    // A note ending past the window pulls the right edge out to its end; one that ends inside
    // leaves the edge alone.
    if (noteEnd > windowEnd)
        changed.timelineLengthTicks = noteEnd - changed.timelineStartTick;

    Tick contentStart = 0, contentEnd = 0;

    // Uses the widened window, so the result is never negative. In the example the new note lands
    // at content tick 0.
    if (! checkedAdd (changed.sourceStartTick, a - changed.timelineStartTick, contentStart) ||
        ! checkedAdd (contentStart, lengthTicks, contentEnd))
        return 0;

    if (contentEnd > changed.sourceLengthTicks)
        changed.sourceLengthTicks = contentEnd;

    MidiNote note;
    // Drawn after the last check, so a refused note uses up no id.
    note.noteId = nextMidiNoteId++;
    note.startTick = contentStart;
    note.lengthTicks = lengthTicks;
    note.key = static_cast<std::uint8_t> (key);
    note.velocity = static_cast<std::uint8_t> (velocity);

    changed.notes.push_back (note);
    sortNotes (changed);
    *clip = std::move (changed);
    sortItems();
    incrementRevision();
    return note.noteId;
}

bool SequencerArrangement::removeMidiNote (std::uint64_t midiClipId, std::uint64_t noteId)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* clip = midiClipById (midiClipId);

    if (clip == nullptr || noteId == 0)
        return false;

    // Erasing keeps the remaining notes in order, so no sort is needed. Neither the window nor the
    // content shrinks when the last note in it goes.
    if (std::erase_if (clip->notes, [noteId] (const MidiNote& note) { return note.noteId == noteId; }) == 0)
        return false;

    incrementRevision();
    return true;
}

bool SequencerArrangement::setMidiNotePosition (std::uint64_t midiClipId, std::uint64_t noteId, Tick contentStartTick,
                                                int key)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* clip = midiClipById (midiClipId);

    // The start is in content ticks here, unlike in addMidiNote, so the origin cannot be extended
    // to the left: a negative start is refused.
    if (clip == nullptr || noteId == 0 || contentStartTick < 0 || key < 0 || key > maxMidiKey)
        return false;

    auto changed = *clip;
    auto* note = findNote (changed, noteId);
    Tick noteEnd = 0;

    if (note == nullptr || (note->startTick == contentStartTick && note->key == key) ||
        ! checkedAdd (contentStartTick, note->lengthTicks, noteEnd))
        return false;

    note->startTick = contentStartTick;
    note->key = static_cast<std::uint8_t> (key);
    // The content grows to hold the note's new end but does not shrink, and the window stays as it
    // is. A note can therefore end up outside the window.
    changed.sourceLengthTicks = std::max (changed.sourceLengthTicks, noteEnd);

    if (! validateMidiClip (changed))
        return false;

    // note points into changed.notes, so the sort has to wait until its last use.
    sortNotes (changed);
    *clip = std::move (changed);
    incrementRevision();
    return true;
}

// Sets start and length in one step, so dragging a note's left edge is a single change with a
// single revision. It is refused only as a pair: one of the two values may stay the same.
bool SequencerArrangement::setMidiNoteTiming (std::uint64_t midiClipId, std::uint64_t noteId, Tick contentStartTick,
                                              Tick lengthTicks)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* clip = midiClipById (midiClipId);
    Tick noteEnd = 0;

    if (clip == nullptr || noteId == 0 || contentStartTick < 0 || lengthTicks < 1 ||
        ! checkedAdd (contentStartTick, lengthTicks, noteEnd))
        return false;

    auto changed = *clip;
    auto* note = findNote (changed, noteId);

    if (note == nullptr || (note->startTick == contentStartTick && note->lengthTicks == lengthTicks))
        return false;

    note->startTick = contentStartTick;
    note->lengthTicks = lengthTicks;
    changed.sourceLengthTicks = std::max (changed.sourceLengthTicks, noteEnd);

    if (! validateMidiClip (changed))
        return false;

    sortNotes (changed);
    *clip = std::move (changed);
    incrementRevision();
    return true;
}

bool SequencerArrangement::setMidiNoteVelocity (std::uint64_t midiClipId, std::uint64_t noteId, int velocity)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    auto* clip = midiClipById (midiClipId);

    if (clip == nullptr || noteId == 0 || velocity < minMidiVelocity || velocity > maxMidiVelocity)
        return false;

    // Edits the stored note directly, since the single assignment comes after every check.
    // Velocity plays no part in the note order, so there is nothing to sort.
    auto* note = findNote (*clip, noteId);

    if (note == nullptr || note->velocity == velocity)
        return false;

    note->velocity = static_cast<std::uint8_t> (velocity);
    incrementRevision();
    return true;
}

//==============================================================================
bool SequencerArrangement::validateMidiClip (const MidiClip& clip) const noexcept
{
    // The window has to lie inside the content: with content length 100 and sourceStartTick 40,
    // lengths up to 60 pass. The order of the tests matters, as sourceStartTick must be known to
    // lie between 0 and the content length before it is subtracted.
    Tick endTick = 0;

    // Written as subtractions of non-negative values so that no sum can wrap;
    // a clip whose end does not fit in 64 bits is refused for the same reason.
    if (clip.midiClipId == 0 || clip.audioTrackId == 0 || clip.timelineStartTick < 0 || clip.timelineLengthTicks <= 0 ||
        ! checkedAdd (clip.timelineStartTick, clip.timelineLengthTicks, endTick) || clip.sourceStartTick < 0 ||
        clip.sourceLengthTicks <= 0 || clip.sourceStartTick > clip.sourceLengthTicks ||
        clip.timelineLengthTicks > clip.sourceLengthTicks - clip.sourceStartTick)
        return false;

    // Notes are held to the content, not to the window, so notes hidden by a short window pass, as
    // does a clip with no notes.
    return std::all_of (clip.notes.begin(), clip.notes.end(),
                        [&clip] (const MidiNote& note)
                        {
                            return note.noteId != 0 && note.startTick >= 0 && note.lengthTicks >= 1 &&
                                   note.startTick <= clip.sourceLengthTicks &&
                                   note.lengthTicks <= clip.sourceLengthTicks - note.startTick &&
                                   note.key <= maxMidiKey && note.velocity >= minMidiVelocity &&
                                   note.velocity <= maxMidiVelocity;
                        });
}

// Writable lookup for the edits above. Whoever changes a clip through it has to sort and raise the
// revision itself.
MidiClip* SequencerArrangement::midiClipById (std::uint64_t midiClipId) noexcept
{
    return findById (MidiClips, midiClipId, &MidiClip::midiClipId);
}

} // namespace qo::sequencer
