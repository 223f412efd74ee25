/*
 * Builds the sequencer state document, as JSON text, from the segments of an ESPI or Koala
 * project. The two public builders fill a SegmentFormat with their format's differences, and
 * buildDocument runs one shared path over it. Patterns come first, sequences then refer to them by
 * id, and the arrangement finally copies their phrases along the song. The three stages share one
 * Build, which carries the id counters, the finished patterns and the record count, so their order
 * cannot change. Too many records end the build with an exception.
 */
#include "project/foreign/ImportedSequencerState.h"

#include "sequencer/TickRules.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>

namespace qo::project
{
namespace
{
    using Tick = std::int64_t;
    // Groups are lettered A to D. Hits on file pads beyond the fourth group are dropped, so with
    // ESPI banks of 8 only pads 0 to 31 are kept.
    constexpr int groupCount = 4;

    /** How the two formats differ in the builder. */
    struct SegmentFormat
    {
        /** Pads of one group in the file's own numbering (ESPI banks of 8, Koala rows of 16). */
        int filePadsPerGroup = 8;
        /** Koala orders a pad's hits that share a start by their length. */
        bool orderByLength = false;
        /** Koala makes a pattern (without phrases) for a group whose hits all lie past its end. */
        bool keepsEmptyPatterns = false;
        /** Koala writes every segment as a sequence, even one without patterns. */
        bool writesEverySequence = false;
        // The defaults from here down are ESPI's; buildKoalaSequencerStateJson has to override
        // each one that differs, the label of the error text included.
        const char* patternPrefix = "ESPI SEQ ";
        const char* sequencePrefix = "ESPI SEQUENCE ";
        int signatureNumerator = 4;
        Tick barTicks = sequencer::ticksPerFourFourBar;
        double tempoBpm = 120.0;
        int swingPercent = 50;
        int activeSequenceNumber = 1;
        const char* label = "ESPI";
    };

    // One pad's hits inside a pattern, already sorted and cut to the pattern's length. It is kept
    // beside the JSON because the song stage copies the events again.
    struct Phrase
    {
        std::uint64_t phraseId = 0;
        int globalPadIndex = 0;
        std::vector<ImportedNoteEvent> events;
    };

    // What the later stages need to know of a pattern after its JSON has been written.
    struct PatternRecord
    {
        std::uint64_t patternId = 0;
        Tick lengthTicks = 0;
        std::vector<Phrase> phrases;
    };

    // The next free id of each kind. Counting starts at 1, which leaves 0 free to mean "none yet"
    // in appendSongBlock. Local phrases and events are numbered apart from those of the patterns.
    struct Counters
    {
        std::uint64_t nextPatternId = 1;
        std::uint64_t nextPhraseId = 1;
        std::uint64_t nextEventId = 1;
        std::uint64_t nextPadClipId = 1;
        std::uint64_t nextSequenceBlockId = 1;
        std::uint64_t nextLocalPhraseId = 1;
        std::uint64_t nextLocalEventId = 1;
    };

    /** The working records of one build. */
    struct Build
    {
        // Both references must outlive the build; buildDocument's arguments do.
        const SegmentFormat& format;
        const std::vector<ImportedSegment>& segments;
        // Keyed by sequence number and group. A missing key means that the group has no pattern in
        // that sequence.
        std::map<std::pair<int, int>, PatternRecord> patterns;
        // Holds only sequences that were really written, so a missing number tells appendSongBlock
        // that there is nothing to place.
        std::map<int, Tick> sequenceLengths;
        // Clip ids by global pad index, in song order; the map's ordering also decides the order
        // of the lanes.
        std::map<int, std::vector<std::uint64_t>> padLanes;
        Counters counters;
        // The tick at which the next song block starts.
        Tick songCursor = 0;
        // Running total checked by countImportedSequencerRecords across patterns and song
        // together.
        std::int64_t records = 0;
        juce::Array<juce::var> padClips, sequenceBlocks, localPhrases;
    };

    // Ids are stored as doubles, which hold whole numbers exactly up to 2^53.
    juce::var number (std::uint64_t value)
    {
        return static_cast<double> (value);
    }

    juce::var ticks (Tick value)
    {
        return static_cast<double> (value);
    }

    // The holder owns the object by reference count; the returned pointer is only for filling it
    // in and stays valid while the holder or a copy of it lives.
    juce::DynamicObject* makeObject (juce::var& holder)
    {
        auto* object = new juce::DynamicObject();
        holder = juce::var (object);
        return object;
    }

    juce::String groupLetter (int group)
    {
        return juce::String::charToString (static_cast<juce::juce_wchar> ('A' + group));
    }

    /** A segment's hits by group and, inside it, by global pad index, in file order. */
    std::array<std::map<int, std::vector<ImportedNoteEvent>>, groupCount>
    sortIntoGroups (const ImportedSegment& segment, const SegmentFormat& format)
    {
        std::array<std::map<int, std::vector<ImportedNoteEvent>>, groupCount> groups;

        for (const auto& event : segment.events)
        {
            // A hit whose pad was never set keeps the index -1 and is dropped here; a negative
            // index must not reach the division below.
            if (event.padIndex < 0)
                continue;

            const auto group = event.padIndex / format.filePadsPerGroup;

            if (group >= groupCount)
                continue;

            // Moves a pad from the file's group size to the sequencer's. With 16 sequencer pads
            // per group, ESPI pad 11 is group 1, pad 3, and becomes 1 * 16 + 3 = 19. For Koala
            // both sizes are equal, so the index stays as it is.
            const auto global = group * sequencer::padsPerGroup + event.padIndex % format.filePadsPerGroup;
            groups[(size_t)group][global].push_back (event);
        }

        return groups;
    }

    juce::var buildPatternEngine (Build& build)
    {
        const auto& format = build.format;
        juce::Array<juce::var> patterns;

        for (size_t position = 0; position < build.segments.size(); ++position)
        {
            const auto& segment = build.segments[position];
            // The position in the list, not segment.number, identifies a sequence in all three
            // stages; segment.number appears only in the visible names. The two differ once the
            // reader has skipped an entry.
            const auto sequenceNumber = static_cast<int> (position) + 1;
            const Tick length = segment.bars * format.barTicks;
            auto groups = sortIntoGroups (segment, format);

            for (int group = 0; group < groupCount; ++group)
            {
                auto& pads = groups[(size_t)group];

                // A group without hits makes no pattern in either format; keepsEmptyPatterns
                // matters only for groups whose hits are all dropped below.
                if (pads.empty())
                    continue;

                PatternRecord record;
                record.lengthTicks = length;
                juce::Array<juce::var> phrases;

                for (auto& [global, events] : pads)
                {
                    // The sort is stable, so hits that compare equal keep their file order. For
                    // ESPI that covers all hits with the same start; for Koala the shorter one
                    // goes first and only equal lengths are ties.
                    std::stable_sort (events.begin(), events.end(),
                                      [&format] (const ImportedNoteEvent& a, const ImportedNoteEvent& b)
                                      {
                                          if (a.startTick != b.startTick)
                                              return a.startTick < b.startTick;

                                          return format.orderByLength && a.lengthTicks < b.lengthTicks;
                                      });

                    Phrase phrase;
                    phrase.globalPadIndex = global;
                    juce::Array<juce::var> eventObjects;

                    // Taken by value, because the length is changed below and the segment itself
                    // stays as read.
                    for (auto event : events)
                    {
                        // The end is exclusive: in a pattern of 384 ticks a hit at 383 stays and
                        // one at 384 is dropped.
                        if (event.startTick < 0 || event.startTick >= length)
                            continue;

                        // Cuts a hit at the pattern's end and raises a length below 1 to 1. At 384
                        // ticks, a hit at 360 of length 48 is cut to 24. The check above
                        // guarantees that at least one tick is left, so the clamp's bounds are in
                        // order.
                        event.lengthTicks = std::clamp<Tick> (event.lengthTicks, 1, length - event.startTick);
                        // Counted before the object is made, so an oversized project fails before
                        // it has filled the memory.
                        countImportedSequencerRecords (build.records, 1, format.label);
                        eventObjects.add (importedNoteEventToJson (event, build.counters.nextEventId++));
                        phrase.events.push_back (event);
                    }

                    if (phrase.events.empty())
                        continue;

                    // The id is drawn only once the phrase is known to have events, so dropped
                    // phrases leave no gaps. The pattern id below follows the same rule.
                    phrase.phraseId = build.counters.nextPhraseId++;

                    juce::var phraseJson;
                    auto* phraseObject = makeObject (phraseJson);
                    phraseObject->setProperty ("phraseId", number (phrase.phraseId));
                    phraseObject->setProperty ("globalPadIndex", phrase.globalPadIndex);
                    phraseObject->setProperty ("events", eventObjects);
                    phrases.add (phraseJson);
                    record.phrases.push_back (std::move (phrase));
                }

                // Koala keeps a pattern with no phrases here; ESPI drops it, and the group then
                // has no entry in build.patterns.
                if (record.phrases.empty() && ! format.keepsEmptyPatterns)
                    continue;

                record.patternId = build.counters.nextPatternId++;

                juce::var patternJson;
                auto* pattern = makeObject (patternJson);
                pattern->setProperty ("patternId", number (record.patternId));
                pattern->setProperty ("groupIndex", group);
                // Segment 3, group 0 of an ESPI project is named "ESPI SEQ 3 A".
                pattern->setProperty ("name",
                                      format.patternPrefix + juce::String (segment.number) + " " + groupLetter (group));
                pattern->setProperty ("bars", segment.bars);
                pattern->setProperty ("signatureNumerator", format.signatureNumerator);
                pattern->setProperty ("signatureDenominator", 4);
                pattern->setProperty ("timing", 4);
                pattern->setProperty ("swingPercent", format.swingPercent);
                pattern->setProperty ("humanizePercent", 0);
                pattern->setProperty ("probabilityPercent", 0);
                pattern->setProperty ("padPhrases", phrases);
                patterns.add (patternJson);

                // The record is moved away only after its JSON is complete; from here on it is
                // reached through the map.
                build.patterns[{sequenceNumber, group}] = std::move (record);
            }
        }

        juce::var engineJson;
        auto* engine = makeObject (engineJson);
        engine->setProperty ("patterns", patterns);
        // Read after the loop, so each counter is one past the highest id in use.
        engine->setProperty ("nextPatternId", number (build.counters.nextPatternId));
        engine->setProperty ("nextPhraseId", number (build.counters.nextPhraseId));
        engine->setProperty ("nextEventId", number (build.counters.nextEventId));
        return engineJson;
    }

    // Has to run after buildPatternEngine, since its slots point to the pattern ids stored in
    // build.patterns. It also fills sequenceLengths for the song stage.
    juce::var buildSequenceEngine (Build& build)
    {
        const auto& format = build.format;
        juce::Array<juce::var> sequences;

        for (size_t position = 0; position < build.segments.size(); ++position)
        {
            const auto& segment = build.segments[position];
            const auto sequenceNumber = static_cast<int> (position) + 1;
            juce::Array<juce::var> slots;

            for (int group = 0; group < groupCount; ++group)
            {
                const auto found = build.patterns.find ({sequenceNumber, group});

                if (found == build.patterns.end())
                    continue;

                juce::var slotJson;
                auto* slot = makeObject (slotJson);
                slot->setProperty ("groupIndex", group);
                slot->setProperty ("patternId", number (found->second.patternId));
                slot->setProperty ("startTick", 0);
                slots.add (slotJson);
            }

            // An ESPI segment without patterns is left out, but the numbers of later sequences do
            // not move up: if the second of three is empty, sequences 1 and 3 are written.
            if (slots.isEmpty() && ! format.writesEverySequence)
                continue;

            juce::var sequenceJson;
            auto* sequence = makeObject (sequenceJson);
            sequence->setProperty ("sequenceNumber", sequenceNumber);
            sequence->setProperty ("name", format.sequencePrefix + juce::String (segment.number));
            sequence->setProperty ("bars", segment.bars);
            // Only the sequence's tempo is capped; the transport in buildDocument takes the
            // format's tempo as it is.
            sequence->setProperty ("tempoBpm", std::min (format.tempoBpm, sequencer::maxSequenceTempoBpm));
            sequence->setProperty ("signatureNumerator", format.signatureNumerator);
            sequence->setProperty ("signatureDenominator", 4);
            sequence->setProperty ("patternSlots", slots);
            sequences.add (sequenceJson);

            // Recorded only for a sequence that was written, which is what makes the lookup in
            // appendSongBlock a test for existence.
            build.sequenceLengths[sequenceNumber] = segment.bars * format.barTicks;
        }

        juce::var engineJson;
        makeObject (engineJson)->setProperty ("sequences", sequences);
        return engineJson;
    }

    // Copies events that are already sorted and cut to length; nothing but their ids changes,
    // drawn from the local counter so that each placed copy has its own.
    juce::var eventsWithNewIds (const std::vector<ImportedNoteEvent>& events, Counters& counters)
    {
        juce::Array<juce::var> objects;

        for (const auto& event : events)
            objects.add (importedNoteEventToJson (event, counters.nextLocalEventId++));

        return objects;
    }

    /** What one song block of the sequence adds: each phrase's events, its local copy's clip
        and a share of the block. */
    std::int64_t songBlockRecords (const Build& build, int sequenceNumber)
    {
        // Must add up to what appendSongBlock counts, or the check made in advance would judge a
        // different total. Two phrases of 4 and 6 events give (4 + 2) + (6 + 2) = 14.
        std::int64_t records = 0;

        for (int group = 0; group < groupCount; ++group)
            if (const auto found = build.patterns.find ({sequenceNumber, group}); found != build.patterns.end())
                for (const auto& phrase : found->second.phrases)
                    records += static_cast<std::int64_t> (phrase.events.size()) + 2;

        return records;
    }

    /** One sequence block at the song cursor, with a pad clip over a local copy of each phrase
        of the sequence's patterns; nothing when the sequence has no phrase. */
    bool appendSongBlock (Build& build, int sequenceNumber)
    {
        const auto length = build.sequenceLengths.find (sequenceNumber);

        if (length == build.sequenceLengths.end())
            return false;

        auto& counters = build.counters;
        // Taken before it is known whether the block will hold anything, because the clips made
        // below already carry it.
        const auto blockId = counters.nextSequenceBlockId++;
        std::uint64_t sourcePatternId = 0;
        std::vector<std::uint64_t> clipIds;

        for (int group = 0; group < groupCount; ++group)
        {
            const auto found = build.patterns.find ({sequenceNumber, group});

            if (found == build.patterns.end())
                continue;

            const auto& pattern = found->second;

            // The first pattern in group order stands for the whole block, even though clips from
            // other groups name their own.
            if (sourcePatternId == 0)
                sourcePatternId = pattern.patternId;

            // Both lengths come from the same segment's bars and the same barTicks, so a clip
            // spans its whole block.
            const auto clipLength = std::min (length->second, pattern.lengthTicks);

            if (clipLength <= 0)
                continue;

            for (const auto& phrase : pattern.phrases)
            {
                if (phrase.events.empty())
                    continue;

                // The local copy, its clip and (counted here too, once per phrase) the block.
                countImportedSequencerRecords (build.records, static_cast<std::int64_t> (phrase.events.size()) + 2,
                                               build.format.label);
                // Each placement gets its own local phrase, so a sequence repeated in the song
                // shares no local phrase or event ids between its blocks.
                const auto localPhraseId = counters.nextLocalPhraseId++;
                juce::var localJson;
                auto* local = makeObject (localJson);
                local->setProperty ("localPhraseId", number (localPhraseId));
                local->setProperty ("globalPadIndex", phrase.globalPadIndex);
                local->setProperty ("coordinateLengthTicks", ticks (pattern.lengthTicks));
                local->setProperty ("originPatternId", number (pattern.patternId));
                local->setProperty ("originPhraseId", number (phrase.phraseId));
                local->setProperty ("events", eventsWithNewIds (phrase.events, counters));
                build.localPhrases.add (localJson);

                const auto clipId = counters.nextPadClipId++;
                juce::var clipJson;
                auto* clip = makeObject (clipJson);
                clip->setProperty ("clipId", number (clipId));
                clip->setProperty ("sequenceBlockId", number (blockId));
                clip->setProperty ("globalPadIndex", phrase.globalPadIndex);
                // The cursor moves only after the whole block is built, so all its clips start on
                // the same tick as the block.
                clip->setProperty ("timelineStartTick", ticks (build.songCursor));
                clip->setProperty ("timelineLengthTicks", ticks (clipLength));
                clip->setProperty ("sourceStartTick", 0);
                clip->setProperty ("contentKind", "localPhrase");
                clip->setProperty ("sourcePatternId", number (pattern.patternId));
                clip->setProperty ("sourcePhraseId", number (phrase.phraseId));
                clip->setProperty ("localPhraseId", number (localPhraseId));
                build.padClips.add (clipJson);

                clipIds.push_back (clipId);
                // Clips are appended as the song advances, which leaves each lane's ids in
                // timeline order.
                build.padLanes[phrase.globalPadIndex].push_back (clipId);
            }
        }

        if (clipIds.empty())
        {
            // Gives the unused id back. This works because no other block id can have been drawn
            // since, and no clip exists that refers to it.
            --counters.nextSequenceBlockId;
            return false;
        }

        juce::var blockJson;
        auto* block = makeObject (blockJson);
        block->setProperty ("blockId", number (blockId));
        block->setProperty ("sourceSequenceNumber", sequenceNumber);
        block->setProperty ("sourcePatternId", number (sourcePatternId));
        block->setProperty ("timelineStartTick", ticks (build.songCursor));
        block->setProperty ("timelineLengthTicks", ticks (length->second));
        block->setProperty ("padClipIds", uint64ListToJson (clipIds));
        build.sequenceBlocks.add (blockJson);

        // Blocks follow one another without gaps: two of 384 ticks start at 0 and 384.
        build.songCursor += length->second;
        return true;
    }

    juce::var buildArrangement (Build& build, const std::vector<EspiSongStep>& songSteps)
    {
        // Koala projects come this way, since their builder passes no song steps.
        if (songSteps.empty())
            return buildEmptyArrangementJson();

        // The whole song is judged before the first block is made: a repeat count of billions
        // fails at once instead of after filling the memory.
        const auto patternRecords = build.records;

        // Only adds up the cost: a step of 3 repeats at 14 records adds 42, and nothing is built.
        // An unknown sequence number costs 0.
        for (const auto& step : songSteps)
            countImportedSequencerRecords (build.records, step.repeats * songBlockRecords (build, step.sequenceNumber),
                                           build.format.label);

        // appendSongBlock counts the same records again, so the total returns to the patterns'
        // share. With 10 pattern records and 42 for the song, leaving this out would end at 94
        // instead of 52.
        build.records = patternRecords;

        // The break leaves only the repeats of the current step; the next step is still placed.
        for (const auto& step : songSteps)
            for (int repeat = 0; repeat < step.repeats; ++repeat)
                if (! appendSongBlock (build, step.sequenceNumber))
                    break; // what places nothing once places nothing on any repeat

        juce::Array<juce::var> lanes;
        // After the loop this is one past the last lane, which is the value nextPadLaneId needs.
        std::uint64_t laneId = 1;

        // The map is ordered, so lanes are numbered by rising pad index, whatever order the song
        // first used them in. Pads that never sound in the song get no lane.
        for (const auto& [global, clipIds] : build.padLanes)
        {
            juce::var laneJson;
            auto* lane = makeObject (laneJson);
            lane->setProperty ("laneId", number (laneId++));
            lane->setProperty ("globalPadIndex", global);
            lane->setProperty ("clipIds", uint64ListToJson (clipIds));
            lanes.add (laneJson);
        }

        juce::var countersJson;
        auto* counters = makeObject (countersJson);
        // The counters are written last, after all blocks have drawn their ids.
        counters->setProperty ("nextPadLaneId", number (laneId));
        counters->setProperty ("nextPadClipId", number (build.counters.nextPadClipId));
        counters->setProperty ("nextSequenceBlockId", number (build.counters.nextSequenceBlockId));
        counters->setProperty ("nextLocalPhraseId", number (build.counters.nextLocalPhraseId));
        counters->setProperty ("nextLocalEventId", number (build.counters.nextLocalEventId));
        // An import makes no audio lanes or clips, so their counters stay at the first id.
        counters->setProperty ("nextAudioLaneId", 1);
        counters->setProperty ("nextAudioClipId", 1);

        juce::var arrangementJson;
        auto* arrangement = makeObject (arrangementJson);
        arrangement->setProperty ("SongTimelineGrid", "1/16");
        arrangement->setProperty ("PadLanes", lanes);
        arrangement->setProperty ("PadClips", build.padClips);
        arrangement->setProperty ("SequenceBlocks", build.sequenceBlocks);
        arrangement->setProperty ("LocalPadPhrases", build.localPhrases);
        arrangement->setProperty ("AudioAssets", juce::Array<juce::var>());
        arrangement->setProperty ("AudioLanes", juce::Array<juce::var>());
        arrangement->setProperty ("AudioClips", juce::Array<juce::var>());
        arrangement->setProperty ("IdCounters", countersJson);
        return arrangementJson;
    }

    std::string buildDocument (const SegmentFormat& format, const std::vector<ImportedSegment>& segments,
                               const std::vector<EspiSongStep>& songSteps)
    {
        // Filled by position: the four empty braces are patterns, sequenceLengths, padLanes and
        // counters, the zeros are songCursor and records, and the last three are the arrays. A new
        // or moved field in Build has to be matched here.
        Build build{format, segments, {}, {}, {}, {}, 0, 0, {}, {}, {}};

        juce::var documentJson;
        auto* document = makeObject (documentJson);
        document->setProperty ("version", 2);
        document->setProperty ("SongName", "SONG");

        juce::var transportJson;
        auto* transport = makeObject (transportJson);
        transport->setProperty ("bpm", format.tempoBpm);
        transport->setProperty ("signatureNumerator", format.signatureNumerator);
        transport->setProperty ("signatureDenominator", 4);
        transport->setProperty ("playheadTick", 0);
        document->setProperty ("Transport", transportJson);

        juce::var playbackJson;
        auto* playback = makeObject (playbackJson);
        playback->setProperty ("activePlaybackSequenceNumber", format.activeSequenceNumber);
        playback->setProperty ("activePlaybackPatternId", 0);
        document->setProperty ("Playback", playbackJson);

        // These three calls must stay in this order, because each reads what the one before it
        // left in the build.
        document->setProperty ("PatternEngine", buildPatternEngine (build));
        document->setProperty ("SequenceEngine", buildSequenceEngine (build));
        document->setProperty ("Arrangement", buildArrangement (build, songSteps));

        return juce::JSON::toString (documentJson, false, 15).toStdString();
    }
} // namespace

void countImportedSequencerRecords (std::int64_t& records, std::int64_t added, const char* label)
{
    // The sum is stored before the check, and a total exactly at the limit still passes.
    records += added;

    if (records > maxImportedSequencerRecords)
        throw std::runtime_error (std::string (label) + " project is too large to import.");
}

juce::var uint64ListToJson (const std::vector<std::uint64_t>& ids)
{
    juce::Array<juce::var> array;

    for (const auto id : ids)
        array.add (number (id));

    return array;
}

juce::var buildEmptyArrangementJson()
{
    juce::var countersJson;
    auto* counters = makeObject (countersJson);

    // All next ids are 1, the same start as a fresh Counters, since nothing has been placed.
    for (const auto* key : {"nextPadLaneId", "nextPadClipId", "nextSequenceBlockId", "nextLocalPhraseId",
                            "nextLocalEventId", "nextAudioLaneId", "nextAudioClipId"})
        counters->setProperty (key, 1);

    juce::var arrangementJson;
    auto* arrangement = makeObject (arrangementJson);
    arrangement->setProperty ("SongTimelineGrid", "1/16");

    for (const auto* key :
         {"PadLanes", "PadClips", "SequenceBlocks", "LocalPadPhrases", "AudioAssets", "AudioLanes", "AudioClips"})
        arrangement->setProperty (key, juce::Array<juce::var>());

    arrangement->setProperty ("IdCounters", countersJson);
    return arrangementJson;
}

std::int64_t koalaBarTicks (int beatsPerBar)
{
    // Three to five beats give a bar of that many quarter notes, so 3 beats are 3 * 96 = 288
    // ticks. Other values, such as 7, fall back to a 4/4 bar. koalaSignatureNumerator has to
    // accept the same range, or bar length and signature would disagree.
    return beatsPerBar >= 3 && beatsPerBar <= 5 ? beatsPerBar * sequencer::ticksPerQuarterNote
                                                : sequencer::ticksPerFourFourBar;
}

int koalaSignatureNumerator (int beatsPerBar)
{
    return beatsPerBar >= 3 && beatsPerBar <= 5 ? beatsPerBar : 4;
}

int koalaMinimumBars (int beatsPerBar)
{
    // Goes through the numerator's fallback first, so an unsupported beat count is asked about as
    // 4/4.
    return sequencer::minimumPatternBars (koalaSignatureNumerator (beatsPerBar), 4);
}

std::string buildEspiSequencerStateJson (const EspiProject& project)
{
    // Label, name prefixes, bank size and the 4/4 bar keep their ESPI defaults; only the values
    // read from the project are set.
    SegmentFormat format;
    format.tempoBpm = project.tempoBpm;
    format.swingPercent = project.swingPercent;
    format.activeSequenceNumber = project.activeSequenceNumber;
    return buildDocument (format, project.segments, project.songSteps);
}

std::string buildKoalaSequencerStateJson (const KoalaProject& project)
{
    SegmentFormat format;
    // With equal group sizes on both sides, a file pad index is already the global one.
    format.filePadsPerGroup = sequencer::padsPerGroup;
    format.orderByLength = true;
    format.keepsEmptyPatterns = true;
    format.writesEverySequence = true;
    format.label = "Koala";
    format.patternPrefix = "KOALA SEQ ";
    format.sequencePrefix = "KOALA SEQUENCE ";
    format.signatureNumerator = koalaSignatureNumerator (project.beatsPerBar);
    format.barTicks = koalaBarTicks (project.beatsPerBar);
    format.tempoBpm = project.tempoBpm;
    format.swingPercent = project.swingPercent;
    format.activeSequenceNumber = project.currentSequence;
    // No song steps are passed, so the arrangement comes out empty and the result holds patterns
    // and sequences only.
    return buildDocument (format, project.sequences, {});
}

} // namespace qo::project
