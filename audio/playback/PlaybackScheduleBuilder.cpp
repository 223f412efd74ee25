/*
 * Turns patterns, sequences, arrangements and preview clips into a flat list of note-on and
 * note-off records with ticks counted from the schedule's origin. Each builder resets the header,
 * fills in length and loop, appends its notes as on/off pairs and then hands the schedule to
 * finishSchedule, which shortens overlapping notes before it works out maxTick and the playing
 * order. A sequence goes through this twice, once for the pattern of each slot in a scratch
 * schedule and once for the joined result. Scratch storage is kept per thread, and a false result
 * means the schedule was not completed.
 */
#include "audio/playback/PlaybackScheduleBuilder.h"

#include "sequencer/ArrangementExtent.h"
#include "sequencer/ArrangementLookup.h"
#include "sequencer/Pattern.h"
#include "sequencer/SequencerArrangement.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "sequencer/TickRules.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>

namespace qo::audio
{

namespace
{
    using sequencer::Tick;

    constexpr int maxNotes = PlaybackSchedule::noteCapacity;
    constexpr int maxRecords = PlaybackSchedule::recordCapacity;

    // Sums of ticks a loaded file chose: 128 bits hold any of them exactly.
    __extension__ using WideTick = __int128;

    /** The schedule being built and the note count every append step of one build shares. */
    struct Build
    {
        PlaybackSchedule& schedule;
        int noteCount = 0;

        // Room for both records is asked for at once, so a note-on cannot be stored without its
        // note-off.
        bool hasRoomForNote() const noexcept { return schedule.hasRoom() && schedule.recordCount + 2 <= maxRecords; }

        /** Appends the on- and off-record of one note; the caller checked the room. */
        void appendNote (ScheduleRecord record, Tick on, Tick off) noexcept
        {
            // Both records carry the start in noteStartTick, because the choke step needs it from
            // the off-record, whose tick holds the end. The two must stay neighbours with the
            // on-record first: appendSlotRecords walks the list in such pairs.
            record.noteStartTick = on;
            record.tick = on;
            record.isNoteOn = true;
            schedule.records[static_cast<std::size_t> (schedule.recordCount++)] = record;
            record.tick = off;
            record.isNoteOn = false;
            schedule.records[static_cast<std::size_t> (schedule.recordCount++)] = record;
        }

        /** Counts a note the clip steps appended; false once the schedule holds too many. */
        bool countNote (Tick off) noexcept
        {
            // The note is already stored when it is counted, so false tells the caller to give up
            // the build, not that this note was left out. The maxTick kept here is a running value
            // that finishSchedule works out again after notes have been shortened.
            ++noteCount;
            schedule.maxTick = std::max (schedule.maxTick, off);
            return noteCount <= maxNotes;
        }
    };

    // Remainder that stays in [0, length) for negative values too, where % alone would give a
    // negative one: -3 with length 16 becomes 13. The length must be above zero, which callers
    // check first.
    Tick floorMod (Tick value, Tick length) noexcept
    {
        const auto rest = value % length;
        return rest < 0 ? rest + length : rest;
    }

    // Carries over what does not depend on time. The ticks and the on/off flag are set by
    // Build::appendNote, and the audio track and MIDI note id keep the defaults of ScheduleRecord.
    ScheduleRecord padEventRecord (const sequencer::PhraseEvent& event, int pad, std::int32_t stepIndex,
                                   std::int32_t probabilityPercent) noexcept
    {
        ScheduleRecord record;
        record.stepIndex = stepIndex;
        record.eventId = event.eventId;
        record.pad = static_cast<std::uint8_t> (pad);
        record.probabilityPercent = probabilityPercent;
        record.velocity = event.velocity;
        record.key = event.key;
        record.panPercent = event.panPercent;
        record.nudgePercent = event.nudgePercent;
        record.sliceNumber = event.sliceNumber;
        record.isMidiClipNote = false;
        return record;
    }

    /**
        The clip-relative positions [first, second) at which a note starts inside the schedule's
        window, within the clip; empty when none does. Worked out in 128 bits, so any start,
        length and origin a file holds gives the exact answer.
    */
    std::pair<Tick, Tick> clipPositionsInWindow (const PlaybackSchedule& schedule,
                                                 const sequencer::PadClip& clip) noexcept
    {
        // The offset is where the window begins, seen from the clip's start. For a window of 1200
        // ticks from origin 0 and a clip of 500 ticks at 1000, it is -1000, which gives positions
        // 0 to 200: later notes of the clip would start past the window.
        const auto offset = static_cast<WideTick> (schedule.originTick) - clip.timelineStartTick;
        const auto first = std::max<WideTick> (0, offset);
        const auto last = std::min<WideTick> (clip.timelineLengthTicks, offset + schedule.lengthTicks);

        if (last <= first)
            return {0, 0};

        return {static_cast<Tick> (first), static_cast<Tick> (last)};
    }

    /** One note of a pad clip at content position pos (clip-relative), cut at the clip and schedule end. */
    bool appendPadClipNote (Build& build, const sequencer::PadClip& clip, const sequencer::PhraseEvent& event, Tick pos,
                            Tick length, Tick stepTicks, std::int32_t probabilityPercent) noexcept
    {
        auto& schedule = build.schedule;

        // True means carry on, and covers notes that are simply left out; false is kept for a
        // schedule that has no more space, which ends the whole build.
        if (pos < 0 || pos >= clip.timelineLengthTicks || length <= 0)
            return true;

        const auto len = std::min (clip.timelineLengthTicks - pos, length);

        if (len <= 0)
            return true;

        if (! build.hasRoomForNote())
            return false;

        // A note that starts before the origin is dropped whole by the next check instead of being
        // started late, since a pad note is placed by its start alone.
        const auto on = static_cast<WideTick> (clip.timelineStartTick) + pos - schedule.originTick;

        if (on < 0 || on >= schedule.lengthTicks)
            return true;

        // The minimum is taken while the sum is still 128 bits wide, so the cast back to Tick only
        // sees a value no larger than the schedule length.
        const auto off = static_cast<Tick> (std::min<WideTick> (schedule.lengthTicks, on + len));

        if (off <= on)
            return true;

        const auto start = static_cast<Tick> (on);
        const auto headerStep = sequencer::ticksForQuantize (schedule.timing);
        // The step is counted within the phrase, from the event's own start before swing and
        // nudge, so every repeat of an event reports the same step. Only without a usable step
        // length does it fall back to the position in the schedule.
        const auto stepIndex = stepTicks >= 1 ? event.startTick / stepTicks : (headerStep > 0 ? start / headerStep : 0);

        build.appendNote (
            padEventRecord (event, clip.globalPadIndex, static_cast<std::int32_t> (stepIndex), probabilityPercent),
            start, off);
        return build.countNote (off);
    }

    // Plays a phrase that still lives in its pattern, so edits to the pattern show up at the next
    // build. The phrase is repeated at the pattern's length to fill the clip, and each repeat goes
    // through appendPadClipNote, which trims it.
    bool appendLinkedClipEvents (Build& build, const sequencer::SequencerPatternEngine& patterns,
                                 const sequencer::PadClip& clip)
    {
        const auto* pattern = patterns.findPattern (clip.sourcePatternId);
        const auto* phrase = patterns.findPadPhraseById (clip.sourcePatternId, clip.sourcePhraseId);

        // A link whose pattern or phrase is gone, or whose phrase now belongs to another pad,
        // makes the clip silent but does not fail the build.
        if (pattern == nullptr || phrase == nullptr || phrase->globalPadIndex != clip.globalPadIndex)
            return true;

        const auto geometry = pattern->geometry();
        const auto patternLength = geometry.lengthTicks;
        const auto stepTicks = geometry.stepTicks;

        // The modulo and the division further down need a pattern length above zero, and the
        // source start has to lie inside the pattern.
        if (patternLength <= 0 || stepTicks <= 0 || clip.sourceStartTick < 0 || clip.sourceStartTick >= patternLength)
            return true;

        const auto window = clipPositionsInWindow (build.schedule, clip);

        for (const auto& event : phrase->events)
        {
            if (event.eventId == 0 || event.startTick < 0 || event.startTick >= patternLength || event.lengthTicks <= 0)
                continue;

            // Swing or nudge can push an event over either edge of the pattern, and wrapping
            // brings it back in at the other: in a pattern of 1920 ticks, an event at 0 nudged by
            // -60 is placed at 1860.
            const auto placed = floorMod (
                event.startTick + computeSwingNudgeOffset (pattern->timing, pattern->swingPercent, event, stepTicks),
                patternLength);

            // The phrase repeats inside the clip as often as the clip is long, but only the
            // repeats that start inside the schedule's window become notes: walk just those, so
            // a clip far longer than the window (a loaded file may hold any length) costs no
            // more than the window does.
            WideTick pos = floorMod (placed - clip.sourceStartTick, patternLength);

            // Rounds up to the first repeat at or after the window's start. With a pattern length
            // of 100, a position of 80 and a window from 250, (170 + 99) / 100 gives 2 repeats, so
            // the walk begins at 280.
            if (pos < window.first)
                pos += (window.first - pos + patternLength - 1) / patternLength * patternLength;

            for (; pos < window.second; pos += patternLength)
                if (! appendPadClipNote (build, clip, event, static_cast<Tick> (pos), event.lengthTicks, stepTicks,
                                         phrase->probabilityPercent))
                    return false;
        }

        return true;
    }

    // Plays a clip's own events once, without repeating them. The pattern named by the clip only
    // lends its timing and swing, so the clip still plays when that pattern cannot be found.
    bool appendOwnPhraseClipEvents (Build& build, const sequencer::SequencerPatternEngine& patterns,
                                    const sequencer::ArrangementLookup& lookup, const sequencer::PadClip& clip)
    {
        std::int32_t probabilityPercent = 0;

        if (clip.contentKind == sequencer::PadClipContentKind::localPhrase)
            if (const auto* local = lookup.findLocalPadPhrase (clip.localPhraseId))
                probabilityPercent = local->probabilityPercent;

        // Fallback when the source pattern is missing: the default timing, and a swing of 50,
        // which computeSwingNudgeOffset treats as no swing.
        int timing = PlaybackSchedule::defaultTiming;
        int swing = 50;

        if (const auto* source = patterns.findPattern (clip.sourcePatternId))
        {
            timing = source->timing;
            swing = source->swingPercent;
        }

        const auto stepTicks = sequencer::ticksForQuantize (timing);

        // Looked up by id, as the clip list's first clip of that id plays.
        const auto* events = lookup.eventsPlayedBy (patterns, clip.clipId);

        if (events == nullptr)
            return true;

        for (const auto& event : *events)
        {
            if (event.eventId == 0 || event.lengthTicks <= 0)
                continue;

            // Unlike in a linked clip, the position is not wrapped. An event that lands before the
            // clip's start, through its nudge or the source offset, is left out even if its tail
            // would reach into the clip.
            const auto pos =
                computeSwingNudgeOffset (timing, swing, event, stepTicks) + event.startTick - clip.sourceStartTick;

            if (pos >= 0 && pos < clip.timelineLengthTicks &&
                ! appendPadClipNote (build, clip, event, pos, event.lengthTicks, stepTicks, probabilityPercent))
                return false;
        }

        return true;
    }

    bool isListed (std::uint64_t id, const std::uint64_t* ids, int count) noexcept
    {
        return std::find (ids, ids + count, id) != ids + count;
    }

    /** Every pad clip in arrangement order; with a filter only the listed ones. */
    bool appendPadClipEvents (Build& build, const sequencer::SequencerPatternEngine& patterns,
                              const sequencer::SequencerArrangement& arrangement, const std::uint64_t* filterIds,
                              int filterCount)
    {
        // Pad clips need a timing that gives a usable step; without one the build fails, even if
        // the arrangement holds no pad clip.
        if (sequencer::ticksForQuantize (build.schedule.timing) <= 0)
            return false;

        // One per building thread, like the choke step's storage: rebuilt per build, grown rarely.
        thread_local sequencer::ArrangementLookup lookup;
        // Has to come before the loop, as the thread's lookup may still describe the arrangement
        // of an earlier build.
        lookup.rebuild (arrangement);

        for (const auto& clip : arrangement.padClips())
        {
            if (! sequencer::isValidGlobalPadIndex (clip.globalPadIndex) || clip.timelineLengthTicks <= 0)
                continue;

            // A null filter means every clip, so a caller with a selection has to pass a list that
            // is not null.
            if (filterIds != nullptr && ! isListed (clip.clipId, filterIds, filterCount))
                continue;

            // The clip order fixes the record order, which is the last tie-breaker in
            // sortPlayingOrder.
            const bool appended = clip.contentKind == sequencer::PadClipContentKind::linkedPatternPhrase
                                      ? appendLinkedClipEvents (build, patterns, clip)
                                      : appendOwnPhraseClipEvents (build, patterns, lookup, clip);

            if (! appended)
                return false;
        }

        return true;
    }

    /** The instrument's identity for one MIDI note, kept clear of the ids live notes use. */
    std::uint32_t midiNoteIdFor (std::uint64_t noteId) noexcept
    {
        // Folds both halves of the id into 30 bits. Zero is replaced by 1, and adding 100000
        // afterwards still fits in 32 bits; note id 5, for example, gives 100005.
        auto folded = static_cast<std::uint32_t> ((noteId >> 32) ^ (noteId & 0xFFFFFFFFu)) & 0x3FFFFFFFu;

        if (folded == 0)
            folded = 1;

        return folded + 100000u;
    }

    /** One MIDI clip note sounding on the timeline from start to end. */
    bool appendMidiClipNote (Build& build, const sequencer::MidiClip& clip, const sequencer::MidiNote& note, Tick start,
                             Tick end) noexcept
    {
        auto& schedule = build.schedule;

        if (clip.audioTrackId == 0 || note.noteId == 0 || start >= end)
            return true;

        if (! build.hasRoomForNote())
            return false;

        const auto s = start - schedule.originTick;
        // The start and end come in as timeline ticks and are stored relative to the origin. A
        // note that runs past the schedule is ended at its last tick, while one that starts
        // outside it is dropped.
        const auto e = std::min (end - schedule.originTick, schedule.lengthTicks);

        if (s < 0 || s >= schedule.lengthTicks || e <= s)
            return true;

        const auto stepTicks = sequencer::ticksForQuantize (schedule.timing);

        ScheduleRecord record;
        // The step here is counted along the schedule, not inside the clip as for pad events.
        record.stepIndex = static_cast<std::int32_t> (stepTicks > 0 ? s / stepTicks : 0);
        record.eventId = note.noteId;
        record.pad = 0;
        record.probabilityPercent = 0;
        record.velocity = note.velocity;
        record.key = note.key;
        record.panPercent = 0;
        record.nudgePercent = 0;
        record.sliceNumber = 0;
        record.isMidiClipNote = true;
        record.audioTrackId = clip.audioTrackId;
        record.midiNoteId = midiNoteIdFor (note.noteId);

        build.appendNote (record, s, e);
        return build.countNote (e);
    }

    // A filter id of 0 stands for all clips. Clips or notes with unusable values are skipped, and
    // false is returned only when the schedule runs out of space for notes.
    bool appendMidiClipNotes (Build& build, const sequencer::SequencerArrangement& arrangement,
                              std::uint64_t filterClipId, bool includeMuted)
    {
        for (const auto& clip : arrangement.midiClips())
        {
            if (clip.audioTrackId == 0 || clip.timelineStartTick < 0 || clip.timelineLengthTicks <= 0)
                continue;

            if (filterClipId != 0 && clip.midiClipId != filterClipId)
                continue;

            // A muted clip sounds only when it was asked for by id and the caller also allows
            // muted clips, as the MIDI clip preview does; songs and timelines leave it silent.
            if (clip.muted && ! (includeMuted && filterClipId != 0))
                continue;

            const auto clipStart = clip.timelineStartTick;
            const auto clipEnd = sequencer::saturatingAddTicks (clip.timelineStartTick, clip.timelineLengthTicks);

            for (const auto& note : clip.notes)
            {
                if (note.noteId == 0 || note.lengthTicks <= 0)
                    continue;

                // Shifts the note from clip content to the timeline. With a clip from 100 to 150
                // and a source start of 40, a note at 20 lasting 30 covers 80 to 110, and is
                // played from 100 to 110.
                const auto p = static_cast<WideTick> (clipStart) + note.startTick - clip.sourceStartTick;
                const auto noteEnd = p + note.lengthTicks;

                // A note that begins before the window starts with it; one that runs past it ends with it.
                if (noteEnd > clipStart && p < clipEnd &&
                    ! appendMidiClipNote (build, clip, note, static_cast<Tick> (std::max<WideTick> (p, clipStart)),
                                          static_cast<Tick> (std::min<WideTick> (clipEnd, noteEnd))))
                    return false;
            }
        }

        return true;
    }

    //==============================================================================
    /**
        The choke step's working storage: every on-record as (voice, tick,
        event id), sorted, and for each entry the next entry whose event id
        differs. One per building thread, created on its first build.
    */
    struct ChokeWorkspace
    {
        struct OnEntry
        {
            /** isMidiClipNote, pad and key packed; with audioTrackId this is the voice. */
            std::uint32_t voice = 0;
            std::uint64_t audioTrackId = 0;
            Tick tick = 0;
            std::uint64_t eventId = 0;
        };

        // Touched only as far as a build's notes reach: a short song leaves most of it alone.
        UnwrittenRecordStorage<OnEntry, maxRecords> entries;
        // For each sorted entry, the index of the next one with a different event id, or the entry
        // count when there is none. That entry may belong to another voice, so the user has to
        // check.
        UnwrittenRecordStorage<std::int32_t, maxRecords> nextOtherEvent;
    };

    // Returns null when memory for the object or either of its arrays cannot be had. The half-made
    // workspace is dropped, so callers need only test for null and the next call tries again.
    ChokeWorkspace* chokeWorkspaceForThisThread() noexcept
    {
        thread_local std::unique_ptr<ChokeWorkspace> workspace;

        if (workspace == nullptr)
            workspace.reset (new (std::nothrow) ChokeWorkspace());

        if (workspace != nullptr && ! (workspace->entries.hasRoom() && workspace->nextOtherEvent.hasRoom()))
            workspace.reset();

        return workspace.get();
    }

    std::uint32_t packedVoice (const ScheduleRecord& record) noexcept
    {
        // Key in the low 8 bits, pad in the next 8, the MIDI flag above them: pad 3 with key 60
        // gives 828, and a MIDI note with key 60 gives 65596. The flag keeps MIDI notes apart from
        // pad 0, whose number they share.
        return (record.isMidiClipNote ? 1u << 16 : 0u) | (static_cast<std::uint32_t> (record.pad) << 8) | record.key;
    }

    bool sameVoice (const ChokeWorkspace::OnEntry& entry, std::uint32_t voice, std::uint64_t audioTrackId) noexcept
    {
        return entry.voice == voice && entry.audioTrackId == audioTrackId;
    }

    /**
        Ends every note no later than the next note-on of its voice that
        belongs to another event: the first such on-record after the note's
        start, or, in a looping schedule, the first one of the next pass. The
        on-records are sorted by voice and tick once; each note-off then needs
        two binary searches, and runs of entries of the note's own event (a
        linked phrase repeated, or played by many clips) are skipped in one
        step through `nextOtherEvent`.
    */
    void chokeOverlappingNotes (PlaybackSchedule& schedule, ChokeWorkspace& workspace) noexcept
    {
        const int recordCount = schedule.recordCount;
        auto& entries = workspace.entries;
        int entryCount = 0;

        // The on-ticks are copied out first, and the last loop changes only off-records, so the
        // result does not depend on the order in which notes are shortened.
        for (int index = 0; index < recordCount; ++index)
        {
            const auto& record = schedule.records[static_cast<std::size_t> (index)];

            if (record.isNoteOn)
                entries[static_cast<std::size_t> (entryCount++)] = {packedVoice (record), record.audioTrackId,
                                                                    record.tick, record.eventId};
        }

        if (entryCount == 0)
            return;

        // Voice and track come first so that the entries of one voice lie together in time order;
        // both the binary search and the skip table depend on this order.
        const auto entryLess = [] (const ChokeWorkspace::OnEntry& a, const ChokeWorkspace::OnEntry& b) noexcept
        {
            if (a.voice != b.voice)
                return a.voice < b.voice;
            if (a.audioTrackId != b.audioTrackId)
                return a.audioTrackId < b.audioTrackId;
            if (a.tick != b.tick)
                return a.tick < b.tick;
            return a.eventId < b.eventId;
        };

        const auto begin = entries.begin();
        const auto end = entries.begin() + entryCount;
        std::sort (begin, end, entryLess);

        auto& nextOther = workspace.nextOtherEvent;
        nextOther[static_cast<std::size_t> (entryCount - 1)] = entryCount;

        // Filled from the back, so each entry can take over its neighbour's answer while the event
        // id stays the same. Event ids 7, 7, 9 give 2, 2, 3.
        for (int index = entryCount - 2; index >= 0; --index)
        {
            const auto i = static_cast<std::size_t> (index);
            nextOther[i] = entries[i + 1].eventId != entries[i].eventId ? index + 1 : nextOther[i + 1];
        }

        const auto length = schedule.lengthTicks;
        const bool looping = schedule.looping;

        // The first entry of the voice after `after` whose event is not `eventId`; null when none.
        const auto firstOtherAfter = [&] (std::uint32_t voice, std::uint64_t audioTrackId, Tick after,
                                          std::uint64_t eventId) noexcept -> const ChokeWorkspace::OnEntry*
        {
            // The largest event id puts the probe behind everything at the same tick, so
            // upper_bound lands on the first entry strictly later than `after`. Notes of one voice
            // that start together therefore do not cut each other to nothing.
            const ChokeWorkspace::OnEntry probe{voice, audioTrackId, after, std::numeric_limits<std::uint64_t>::max()};
            auto position = static_cast<int> (std::upper_bound (begin, end, probe, entryLess) - begin);

            // One jump is enough, since the table already leads past the whole run of this event.
            // An event is thus not cut by its own repeats.
            if (position < entryCount && entries[static_cast<std::size_t> (position)].eventId == eventId)
                position = nextOther[static_cast<std::size_t> (position)];

            if (position >= entryCount)
                return nullptr;

            const auto& entry = entries[static_cast<std::size_t> (position)];
            // Either the search or the jump may have run on into the next voice, whose entries
            // must not end this note.
            return sameVoice (entry, voice, audioTrackId) ? &entry : nullptr;
        };

        for (int index = 0; index < recordCount; ++index)
        {
            auto& record = schedule.records[static_cast<std::size_t> (index)];

            if (record.isNoteOn)
                continue;

            const auto voice = packedVoice (record);
            const auto start = record.noteStartTick;
            // The cut only moves the end earlier, and both candidates lie strictly after the
            // start, so a note that had a length keeps one.
            auto cut = record.tick;

            if (const auto* next = firstOtherAfter (voice, record.audioTrackId, start, record.eventId))
                cut = std::min (cut, next->tick);

            // A note-on of this voice at or before the start comes round again one pass later.
            if (looping)
                if (const auto* wrapped = firstOtherAfter (voice, record.audioTrackId, start - length, record.eventId);
                    wrapped != nullptr && wrapped->tick <= start)
                    cut = std::min (cut, wrapped->tick + length);

            record.tick = cut;
        }
    }

    // Sorts indexes and leaves the records where they are, which keeps each note's two records
    // side by side for appendSlotRecords. It must run after the choke step, because that step
    // changes the ticks compared here.
    void sortPlayingOrder (PlaybackSchedule& schedule) noexcept
    {
        const int count = schedule.recordCount;
        schedule.sortedCount = count;

        for (int index = 0; index < count; ++index)
            schedule.sortedIndex[static_cast<std::size_t> (index)] = index;

        const auto& records = schedule.records;

        // The record index as the last key makes this the stable order without a stable sort's buffer.
        std::sort (schedule.sortedIndex.begin(), schedule.sortedIndex.begin() + count,
                   [&records] (std::int32_t a, std::int32_t b) noexcept
                   {
                       const auto& ra = records[static_cast<std::size_t> (a)];
                       const auto& rb = records[static_cast<std::size_t> (b)];

                       if (ra.tick != rb.tick)
                           return ra.tick < rb.tick;
                       // At equal ticks note-offs come first, so a note that ends where the next
                       // one of its voice begins is released before the new one starts.
                       if (ra.isNoteOn != rb.isNoteOn)
                           return ! ra.isNoteOn;
                       if (ra.eventId != rb.eventId)
                           return ra.eventId < rb.eventId;
                       return a < b;
                   });
    }

    // Gives null when the schedule or its record storage cannot be allocated. The content is
    // overwritten by each slot, so it must be copied out before the next pattern is built.
    PlaybackSchedule* sequenceScratchForThisThread() noexcept
    {
        // The pattern of each slot is built here first; one per building thread.
        thread_local std::unique_ptr<PlaybackSchedule> scratch;

        if (scratch == nullptr)
            scratch.reset (new (std::nothrow) PlaybackSchedule());

        if (scratch != nullptr && ! scratch->hasRoom())
            scratch.reset();

        return scratch.get();
    }

    /**
        Copies a slot's pattern pass into the sequence, shifted to the slot's
        start. A note starting at or past the sequence end is left out; one
        that would still sound at the end is ended there, so no note-on is
        kept without its note-off.
    */
    bool appendSlotRecords (PlaybackSchedule& schedule, const PlaybackSchedule& pattern, Tick slotStart,
                            int& onRecordsCopied) noexcept
    {
        const auto sequenceLength = schedule.lengthTicks;

        // Walks record order, not playing order, as only there do a note's on- and off-record sit
        // together. finishSchedule has already shortened the pattern's notes, but it does not move
        // their records.
        for (int index = 0; index + 1 < pattern.recordCount; index += 2)
        {
            if (! schedule.hasRoom() || schedule.recordCount >= maxRecords)
                return false;

            auto on = pattern.records[static_cast<std::size_t> (index)];
            auto off = pattern.records[static_cast<std::size_t> (index + 1)];
            on.tick += slotStart;
            on.noteStartTick += slotStart;
            // With a slot start of 1920 and a sequence length of 3840, an off-record at 2000 in
            // the pattern would land on 3920 and is set to 3840. Since the on-record must lie
            // before the sequence end, the note keeps some length.
            off.tick = std::min (off.tick + slotStart, sequenceLength);
            off.noteStartTick += slotStart;

            if (on.tick >= sequenceLength)
                continue;

            schedule.records[static_cast<std::size_t> (schedule.recordCount++)] = on;
            schedule.records[static_cast<std::size_t> (schedule.recordCount++)] = off;
            ++onRecordsCopied;
        }

        return true;
    }

    // Shared by song and timeline, which differ only in how they find the content end. Pad clips
    // are added before MIDI clips, and either step running out of space fails the build.
    bool buildSongLike (const sequencer::SequencerPatternEngine& patterns,
                        const sequencer::SequencerArrangement& arrangement, Tick contentEnd, bool loopActive,
                        Tick loopStart, Tick loopLength, std::uint64_t key, PlaybackSchedule& schedule)
    {
        // Loop values too small to use are raised to a start of 0 and a length of 1, so an active
        // loop cannot produce an empty schedule.
        const auto start = loopStart < 1 ? Tick{0} : loopStart;
        const auto length = loopLength < 2 ? Tick{1} : loopLength;
        // With an active loop the schedule ends at the loop's end, not the content's. A loop from
        // 960 with length 1920 gives a schedule of 2880 ticks; notes ahead of the loop start are
        // kept, as the origin stays 0.
        const auto end = loopActive ? std::max (sequencer::saturatingAddTicks (start, length), Tick{1}) : contentEnd;

        schedule.sourceId = 1;
        schedule.key = key;
        schedule.originTick = 0;
        schedule.lengthTicks = end;
        schedule.loopStartTick = loopActive ? start : 0;
        schedule.loopLengthTicks = loopActive ? length : end;
        schedule.looping = loopActive;

        Build build{schedule};

        if (! appendPadClipEvents (build, patterns, arrangement, nullptr, 0))
            return false;

        if (! appendMidiClipNotes (build, arrangement, 0, false))
            return false;

        return finishSchedule (schedule) && schedule.lengthTicks > 0;
    }
} // namespace

//==============================================================================
std::int64_t computeSwingNudgeOffset (int timing, int swingPercent, const sequencer::PhraseEvent& event,
                                      std::int64_t stepTicks) noexcept
{
    if (stepTicks <= 0)
        return 0;

    std::int64_t swing = 0;

    // Swing moves only the odd steps, judged by the event's unshifted start. With steps of 240
    // ticks and a swing of 60, step 1 moves 240 * 2 * 10 / 100 = 48 ticks later; values below 50
    // move it earlier.
    if (sequencer::isSwingTiming (timing) && swingPercent != 50 && (event.startTick / stepTicks) % 2 != 0)
        swing = std::llround (static_cast<double> (stepTicks) * 2.0 * (swingPercent - 50) / 100.0);

    // The nudge is a signed percentage of one step and applies to even steps as well: -25 at 240
    // ticks gives -60. The sum may therefore be negative, and callers have to wrap or reject the
    // position.
    const auto nudge =
        std::llround (static_cast<double> (event.nudgePercent) * static_cast<double> (stepTicks) / 100.0);
    return swing + nudge;
}

// Finds the latest end over all four kinds of items. Sequence blocks and audio clips count
// although buildSongLike makes no notes from them, and muted clips count too. An arrangement
// without usable items gives 0, which buildTimelineSchedule takes as nothing to play.
std::int64_t computeContentEndTick (const sequencer::SequencerArrangement& arrangement) noexcept
{
    Tick end = 0;

    const auto extend = [&end] (Tick start, Tick length) noexcept
    {
        if (start >= 0 && length > 0)
            end = std::max (end, sequencer::saturatingAddTicks (start, length));
    };

    for (const auto& block : arrangement.sequenceBlocks())
        extend (block.timelineStartTick, block.timelineLengthTicks);
    for (const auto& clip : arrangement.padClips())
        extend (clip.timelineStartTick, clip.timelineLengthTicks);
    for (const auto& clip : arrangement.audioClips())
        extend (clip.timelineStartTick, clip.timelineLengthTicks);
    for (const auto& clip : arrangement.midiClips())
        extend (clip.timelineStartTick, clip.timelineLengthTicks);

    return end;
}

// Builds one pass of a pattern. It is strict where the clip steps are lenient: one invalid pad,
// event id or length fails the whole pattern instead of being skipped. A pattern without events
// still succeeds, with no records.
bool buildPatternSchedule (const sequencer::Pattern& pattern, std::uint64_t key, PlaybackSchedule& schedule)
{
    schedule.resetHeader();

    const auto geometry = pattern.geometry();
    const auto length = geometry.lengthTicks;
    const auto stepTicks = geometry.stepTicks;

    schedule.sourceId = pattern.patternId;
    schedule.key = key;
    schedule.lengthTicks = length;
    schedule.loopLengthTicks = length;
    schedule.timing = pattern.timing;
    schedule.swingPercent = pattern.swingPercent;
    schedule.humanizePercent = pattern.humanizePercent;
    schedule.probabilityPercent = pattern.probabilityPercent;

    // The header is already filled at this point, so after a failure it may hold values of a
    // schedule that must not be used; the return value decides.
    if (pattern.patternId == 0 || length <= 0 || ! sequencer::isValidQuantize (pattern.timing) || stepTicks <= 0)
        return false;

    // The window is up to 0.3 of a step, reached at 99 percent: with steps of 240 ticks, 99 gives
    // 72 and 50 gives 36.
    if (pattern.humanizePercent > 0)
        schedule.humanizeWindowTicks =
            std::llround (static_cast<double> (stepTicks) * 0.3 * pattern.humanizePercent / 99.0);

    Build build{schedule};

    for (const auto& phrase : pattern.padPhrases)
    {
        if (! sequencer::isValidGlobalPadIndex (phrase.globalPadIndex))
            return false;

        for (const auto& event : phrase.events)
        {
            if (! schedule.hasRoom() || build.noteCount >= PlaybackSchedule::patternNoteCapacity ||
                event.eventId == 0 || event.lengthTicks < 1)
                return false;

            const auto on = floorMod (
                event.startTick + computeSwingNudgeOffset (pattern.timing, pattern.swingPercent, event, stepTicks),
                length);

            // The off-record is not wrapped: a note may sound across the loop point.
            build.appendNote (padEventRecord (event, phrase.globalPadIndex,
                                              static_cast<std::int32_t> (event.startTick / stepTicks),
                                              phrase.probabilityPercent),
                              on, on + event.lengthTicks);
            ++build.noteCount;
        }
    }

    return finishSchedule (schedule);
}

// Joins one pass of each slot's pattern into a single looping schedule. Each pass has its overlaps
// cut on its own, and the finishSchedule call at the end then cuts across slots.
bool buildSequenceSchedule (const sequencer::SequencerPatternEngine& patterns,
                            const sequencer::SequencerSequenceEngine& sequences, int number, std::uint64_t key,
                            PlaybackSchedule& schedule)
{
    schedule.resetHeader();

    const auto* sequence = sequences.findSequence (number);

    if (sequence == nullptr)
        return false;

    const auto length = sequences.sequenceLengthTicks (patterns, number);

    // Timing values stay at their defaults, so sequences are never humanized.
    schedule.sourceId = static_cast<std::uint64_t> (number);
    schedule.key = key;
    schedule.lengthTicks = length;
    schedule.loopLengthTicks = length;
    schedule.looping = true;

    if (length <= 0)
        return false;

    auto* patternPass = sequenceScratchForThisThread();

    if (patternPass == nullptr)
        return false;

    int onRecordsCopied = 0;

    for (const auto& slot : sequence->patternSlots)
    {
        const auto* pattern = patterns.findPattern (slot.patternId);

        // A slot whose pattern is gone or now sits in another group adds nothing, whereas a
        // pattern that is found but cannot be built fails the sequence.
        if (pattern == nullptr || pattern->groupIndex != slot.groupIndex)
            continue;

        if (! buildPatternSchedule (*pattern, 0, *patternPass) || patternPass->lengthTicks <= 0)
            return false;

        // Slots may use patterns with different steps, so the widest window is the one kept.
        schedule.humanizeWindowTicks = std::max (schedule.humanizeWindowTicks, patternPass->humanizeWindowTicks);

        // The count runs over all slots, so the note limit holds for the sequence as a whole and
        // not for each pattern.
        if (! appendSlotRecords (schedule, *patternPass, slot.startTick, onRecordsCopied) || onRecordsCopied > maxNotes)
            return false;
    }

    // A sequence without a single note counts as a failure here, unlike an empty pattern.
    return finishSchedule (schedule) && schedule.recordCount > 0;
}

// Takes the song's end from the arrangement extent, and refuses an arrangement that the extent
// reports as not playable before any notes are gathered.
bool buildSongSchedule (const sequencer::SequencerPatternEngine& patterns,
                        const sequencer::SequencerArrangement& arrangement, bool loopActive, std::int64_t loopStart,
                        std::int64_t loopLength, std::uint64_t key, PlaybackSchedule& schedule)
{
    schedule.resetHeader();

    const auto extent = sequencer::computeArrangementExtent (patterns, arrangement);

    if (! extent.isPlayable() || extent.songEndTickExclusive <= 0)
        return false;

    return buildSongLike (patterns, arrangement, extent.songEndTickExclusive, loopActive, loopStart, loopLength, key,
                          schedule);
}

bool buildTimelineSchedule (const sequencer::SequencerPatternEngine& patterns,
                            const sequencer::SequencerArrangement& arrangement, bool loopActive, std::int64_t loopStart,
                            std::int64_t loopLength, std::uint64_t key, PlaybackSchedule& schedule)
{
    schedule.resetHeader();

    const auto contentEnd = computeContentEndTick (arrangement);

    if (contentEnd <= 0)
        return false;

    return buildSongLike (patterns, arrangement, contentEnd, loopActive, loopStart, loopLength, key, schedule);
}

// Plays a single MIDI clip, even a muted one, at its place on the timeline. The schedule runs to
// the clip's end, so a clip at 960 with length 480 gives 1440 ticks, the first 960 of them without
// notes.
bool buildMidiClipPreviewSchedule (const sequencer::SequencerArrangement& arrangement, std::uint64_t midiClipId,
                                   std::uint64_t key, PlaybackSchedule& schedule)
{
    schedule.resetHeader();

    // Id 0 has to be refused here, because appendMidiClipNotes would read it as a request for
    // every clip.
    const auto* clip = midiClipId != 0 ? arrangement.findMidiClip (midiClipId) : nullptr;

    if (clip == nullptr || clip->timelineStartTick < 0 || clip->timelineLengthTicks <= 0)
        return false;

    schedule.sourceId = 1;
    schedule.key = key;
    schedule.lengthTicks = sequencer::saturatingAddTicks (clip->timelineStartTick, clip->timelineLengthTicks);
    schedule.loopLengthTicks = schedule.lengthTicks;
    schedule.looping = false;

    Build build{schedule};

    if (! appendMidiClipNotes (build, arrangement, midiClipId, true))
        return false;

    return finishSchedule (schedule) && schedule.lengthTicks > 0;
}

// Previews the listed pad clips together and keeps their distances on the timeline. The list is
// used both for the length and as the filter, and it is only read during the call.
bool buildPadClipPreviewSchedule (const sequencer::SequencerPatternEngine& patterns,
                                  const sequencer::SequencerArrangement& arrangement, const std::uint64_t* padClipIds,
                                  int count, std::uint64_t key, PlaybackSchedule& schedule)
{
    schedule.resetHeader();

    if (padClipIds == nullptr || count <= 0)
        return false;

    Tick end = 0;

    // Unknown ids and clips without a usable place do not count towards the end; if no listed clip
    // is left, the build fails.
    for (int index = 0; index < count; ++index)
        if (const auto* clip = arrangement.findPadClip (padClipIds[index]);
            clip != nullptr && clip->timelineStartTick >= 0 && clip->timelineLengthTicks > 0)
            end = std::max (end, sequencer::saturatingAddTicks (clip->timelineStartTick, clip->timelineLengthTicks));

    if (end <= 0)
        return false;

    schedule.sourceId = 1;
    schedule.key = key;
    schedule.lengthTicks = end;
    schedule.loopLengthTicks = end;
    schedule.looping = false;

    Build build{schedule};

    if (! appendPadClipEvents (build, patterns, arrangement, padClipIds, count))
        return false;

    return finishSchedule (schedule) && schedule.lengthTicks > 0;
}

// The last step of each builder, to be called once all records are in. It returns false only if
// the choke step gets no working storage; in that case maxTick and the playing order have not been
// brought up to date.
bool finishSchedule (PlaybackSchedule& schedule)
{
    schedule.recordCount = std::clamp (schedule.recordCount, 0, maxRecords);

    // A single record has nothing to be cut against, so the working storage is not asked for.
    if (schedule.lengthTicks > 0 && schedule.recordCount > 1)
    {
        auto* workspace = chokeWorkspaceForThisThread();

        if (workspace == nullptr)
            return false;

        chokeOverlappingNotes (schedule, *workspace);
    }

    // Worked out afresh from the final ticks, since shortened notes may have moved the last one
    // earlier; without records it stays 0.
    schedule.maxTick = 0;

    for (int index = 0; index < schedule.recordCount; ++index)
    {
        const auto tick = schedule.records[static_cast<std::size_t> (index)].tick;
        schedule.maxTick = index == 0 ? tick : std::max (schedule.maxTick, tick);
    }

    sortPlayingOrder (schedule);
    return true;
}

} // namespace qo::audio
