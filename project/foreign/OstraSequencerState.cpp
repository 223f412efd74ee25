/*
 * Turns a project's step rows and song list into the sequencer's JSON text. One Build carries the
 * id counters, the record count and the song cursor through three stages that depend on each other
 * in order: patterns from the slots, sequences from slots that have patterns, then the arrangement
 * that lays those sequences along the song. Later stages look up by slot index what earlier ones
 * stored, and a lookup that finds nothing means the slot or bank is skipped. A song block gets its
 * own copies of the phrase events, under local ids that link back to the pattern and phrase they
 * came from.
 */
#include "project/foreign/OstraSequencerState.h"

#include "project/foreign/ImportedSequencerState.h"
#include "sequencer/TickRules.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace qo::project
{
namespace
{
    using Tick = std::int64_t;
    constexpr int bankCount = 4;
    constexpr int padsPerBank = 8;
    // A step is a sixteenth note of 24 ticks, so the 16 steps of a 4/4 bar make the 384 of
    // barTicks.
    constexpr Tick stepTicks = 24;
    constexpr Tick barTicks = 384;

    // The active steps of one pad row. They are kept after the pattern JSON is written because
    // every song block that plays the pattern copies them again.
    struct Phrase
    {
        std::uint64_t phraseId = 0;
        int globalPadIndex = 0;
        std::vector<OstraStepEvent> events;
    };

    // What one bank of one slot became. Only banks with at least one phrase are stored, so a
    // missing entry means the bank has no active step.
    struct PatternRecord
    {
        std::uint64_t patternId = 0;
        int bars = 1;
        Tick lengthTicks = barTicks;
        std::vector<Phrase> phrases;
    };

    // The number and length given to a slot's sequence; song blocks refer to the number and
    // advance the cursor by the length.
    struct SequenceRecord
    {
        int sequenceNumber = 0;
        Tick lengthTicks = 0;
    };

    /** The working records of one build. */
    struct Build
    {
        explicit Build (const OstraProjectState& stateToBuild)
            : state (stateToBuild)
        {
        }

        // Held by reference, so the state must outlive the build.
        const OstraProjectState& state;
        // Keyed by slot index and bank, both counted from 0.
        std::map<std::pair<size_t, int>, PatternRecord> patterns;
        // Keyed by slot index, not by sequence number: the two drift apart as soon as a slot is
        // skipped. The ordered map also gives the slot order used when the file has no song.
        std::map<size_t, SequenceRecord> sequences;
        // Clip ids in song order under their global pad index; the map's ascending keys become the
        // lane order.
        std::map<int, std::vector<std::uint64_t>> padLanes;
        // Ids start at 1, which leaves 0 free to mean "none yet" in appendOstraSongBlock. Each
        // counter holds the next unused id and is written to the JSON in that form.
        std::uint64_t nextPatternId = 1, nextPhraseId = 1, nextEventId = 1;
        std::uint64_t nextSequenceBlockId = 1, nextPadClipId = 1, nextLocalPhraseId = 1, nextLocalEventId = 1;
        // The tick where the next block starts; it moves only when a block has really been placed.
        Tick songCursor = 0;
        // Running total over the pattern and arrangement stages, passed to
        // countImportedSequencerRecords with each addition.
        std::int64_t records = 0;
        juce::Array<juce::var> padClips, sequenceBlocks, localPhrases;
    };

    // juce::var has no unsigned 64-bit form, so ids travel as doubles, which hold whole numbers
    // exactly up to 2^53.
    juce::var number (std::uint64_t value)
    {
        return static_cast<double> (value);
    }

    // The holder owns the new object by reference count; the returned pointer is only for setting
    // properties and stays valid while the holder or a copy of it lives. Copies of the var share
    // the object instead of duplicating it.
    juce::DynamicObject* makeObject (juce::var& holder)
    {
        auto* object = new juce::DynamicObject();
        holder = juce::var (object);
        return object;
    }

    /** Byte j of a row, or nothing when the row is shorter. */
    const std::uint8_t* byteAt (const std::vector<std::uint8_t>& row, int step)
    {
        return static_cast<size_t> (step) < row.size() ? &row[(size_t)step] : nullptr;
    }

    // Nudge and pan bytes are two's complement: 0xE2 (226) reads as -30, 0x1E as 30.
    int signedByte (std::uint8_t byte)
    {
        return static_cast<int> (static_cast<std::int8_t> (byte));
    }

    // Collects the active steps of one row (0..31) in step order. The mask row decides whether a
    // step exists; the other four rows only refine it, and any of them may be shorter than the
    // step count.
    std::vector<OstraStepEvent> eventsOfRow (const OstraPatternSlot& slot, int row)
    {
        const auto r = static_cast<size_t> (row);
        std::vector<OstraStepEvent> events;

        for (int step = 0; step < slot.stepCount; ++step)
        {
            const auto* mask = byteAt (slot.rowMask[r], step);

            // A step beyond the end of the mask row counts as off, the same as a zero byte.
            if (mask == nullptr || *mask == 0)
                continue;

            // A field whose row has no byte for this step keeps the default of OstraStepEvent.
            OstraStepEvent event;
            // Step 5 starts at tick 120. The nudge is stored as its own field and does not move
            // this tick.
            event.startTick = step * stepTicks;

            // The gate byte counts steps: 4 gives 96 ticks, and 0 is raised to one step, 24 ticks,
            // so no event has zero length.
            if (const auto* gate = byteAt (slot.rowGateLengths[r], step))
                event.lengthTicks = std::max<Tick> (1, *gate) * stepTicks;

            // Velocity is unsigned, unlike nudge and pan: 0 becomes 1 and 200 becomes 127, so an
            // active step stays audible as an event.
            if (const auto* velocity = byteAt (slot.rowVelocities[r], step))
                event.velocity = std::clamp<int> (*velocity, 1, 127);

            if (const auto* nudge = byteAt (slot.rowNudges[r], step))
                event.nudgePercent = std::clamp (signedByte (*nudge), -30, 30);

            if (const auto* pan = byteAt (slot.rowPans[r], step))
                event.panPercent = std::clamp (signedByte (*pan), -100, 100);

            events.push_back (event);
        }

        return events;
    }

    // Makes one pattern per slot and bank that has active steps, and stores a PatternRecord beside
    // the JSON for the two later stages. Ids are handed out in slot, bank, pad and step order, so
    // the same state gives the same ids.
    juce::var buildPatternEngine (Build& build)
    {
        juce::Array<juce::var> patterns;
        const auto& slots = build.state.patternSlots;

        for (size_t slotIndex = 0; slotIndex < slots.size(); ++slotIndex)
        {
            const auto& slot = slots[slotIndex];

            for (int bank = 0; bank < bankCount; ++bank)
            {
                PatternRecord record;
                juce::Array<juce::var> phrases;

                for (int pad = 0; pad < padsPerBank; ++pad)
                {
                    auto events = eventsOfRow (slot, bank * padsPerBank + pad);

                    // A pad without active steps gets no phrase and uses up no id.
                    if (events.empty())
                        continue;

                    // Counted before the row's JSON is built, so a total that is refused stops the
                    // import before these objects take memory.
                    countImportedSequencerRecords (build.records, static_cast<std::int64_t> (events.size()), "OSTRA");
                    Phrase phrase;
                    // The file packs eight pads to a bank, while global pad indexes advance by
                    // sequencer::padsPerGroup. Pad 5 of bank 1 is therefore row 13 in the file but
                    // padsPerGroup + 5 here.
                    phrase.globalPadIndex = bank * sequencer::padsPerGroup + pad;
                    juce::Array<juce::var> eventObjects;

                    for (const auto& event : events)
                        eventObjects.add (ostraEventToJson (event, build.nextEventId++));

                    phrase.phraseId = build.nextPhraseId++;
                    // The move empties the local list, so it has to come after the loop above has
                    // turned the events into JSON.
                    phrase.events = std::move (events);

                    juce::var phraseJson;
                    auto* object = makeObject (phraseJson);
                    object->setProperty ("phraseId", number (phrase.phraseId));
                    object->setProperty ("globalPadIndex", phrase.globalPadIndex);
                    object->setProperty ("events", eventObjects);
                    phrases.add (phraseJson);
                    record.phrases.push_back (std::move (phrase));
                }

                // An empty bank leaves before an id is taken, so pattern ids run without gaps.
                if (record.phrases.empty())
                    continue;

                record.patternId = build.nextPatternId++;
                // Rounds up to whole bars: 16 steps give 1 bar, 17 give 2 (32 / 16), 64 give 4. A
                // 12-step slot still becomes a full bar of 384 ticks, with nothing starting in its
                // last four steps.
                record.bars = std::clamp ((slot.stepCount + 15) / 16, 1, 4);
                record.lengthTicks = record.bars * barTicks;

                juce::var patternJson;
                auto* pattern = makeObject (patternJson);
                pattern->setProperty ("patternId", number (record.patternId));
                pattern->setProperty ("groupIndex", bank);
                // Slot and bank appear as a 1-based number and a letter: slot 0, bank 1 is "OSTRA
                // 1 B".
                pattern->setProperty ("name",
                                      "OSTRA " + juce::String (slotIndex + 1) + " " +
                                          juce::String::charToString (static_cast<juce::juce_wchar> ('A' + bank)));
                pattern->setProperty ("bars", record.bars);
                pattern->setProperty ("signatureNumerator", 4);
                pattern->setProperty ("signatureDenominator", 4);
                pattern->setProperty ("timing", 4);
                pattern->setProperty ("swingPercent", slot.swingPercent);
                pattern->setProperty ("humanizePercent", 0);
                pattern->setProperty ("probabilityPercent", 0);
                pattern->setProperty ("padPhrases", phrases);
                patterns.add (patternJson);

                // Last use of the record: it is moved into the map, and the JSON above has already
                // read its id, bars and phrases.
                build.patterns[{slotIndex, bank}] = std::move (record);
            }
        }

        juce::var engineJson;
        auto* engine = makeObject (engineJson);
        engine->setProperty ("patterns", patterns);
        // Read after the loops, so each counter is one past the highest id in use.
        engine->setProperty ("nextPatternId", number (build.nextPatternId));
        engine->setProperty ("nextPhraseId", number (build.nextPhraseId));
        engine->setProperty ("nextEventId", number (build.nextEventId));
        return engineJson;
    }

    // Joins the up to four bank patterns of a slot into one sequence, all starting at tick 0.
    // Needs the map filled by buildPatternEngine, and fills the sequences map that the arrangement
    // stage searches.
    juce::var buildSequenceEngine (Build& build)
    {
        juce::Array<juce::var> sequences;

        for (size_t slotIndex = 0; slotIndex < build.state.patternSlots.size(); ++slotIndex)
        {
            juce::Array<juce::var> entries;
            int bars = 1;

            for (int bank = 0; bank < bankCount; ++bank)
            {
                const auto found = build.patterns.find ({slotIndex, bank});

                if (found == build.patterns.end())
                    continue;

                bars = std::max (bars, found->second.bars);
                juce::var entryJson;
                auto* entry = makeObject (entryJson);
                entry->setProperty ("groupIndex", bank);
                entry->setProperty ("patternId", number (found->second.patternId));
                entry->setProperty ("startTick", 0);
                entries.add (entryJson);
            }

            // A slot without patterns gets no sequence and no number.
            if (entries.isEmpty())
                continue;

            // Numbers follow the sequences made, not the slots: if only slots 0 and 2 have
            // patterns, they become sequences 1 and 2, while their names keep the slot numbers 1
            // and 3.
            const auto sequenceNumber = sequences.size() + 1;

            // The sequence store holds 99: this slot and all later ones stay patterns only.
            if (sequenceNumber > sequencer::maxSequenceNumber)
                break;

            build.sequences[slotIndex] = {sequenceNumber, bars * barTicks};

            juce::var sequenceJson;
            auto* sequence = makeObject (sequenceJson);
            sequence->setProperty ("sequenceNumber", sequenceNumber);
            sequence->setProperty ("name", "OSTRA SEQUENCE " + juce::String (slotIndex + 1));
            sequence->setProperty ("bars", std::clamp (bars, 1, 64));
            // Only the sequence's own tempo is capped here; the transport in
            // buildOstraSequencerStateJson takes the state's tempo as it is.
            sequence->setProperty ("tempoBpm", std::min (build.state.bpm, sequencer::maxSequenceTempoBpm));
            sequence->setProperty ("signatureNumerator", 4);
            sequence->setProperty ("signatureDenominator", 4);
            sequence->setProperty ("patternSlots", entries);
            sequences.add (sequenceJson);
        }

        juce::var engineJson;
        makeObject (engineJson)->setProperty ("sequences", sequences);
        return engineJson;
    }

    /** What one song block of the slot adds: each phrase's events, its local copy's clip and a
        share of the block; nothing for a slot without a sequence. */
    std::int64_t songBlockRecords (const Build& build, std::int64_t slotIndex)
    {
        // A song entry may name any index, so negative ones, ones past the last slot and slots
        // without a sequence all count as nothing.
        if (slotIndex < 0 || build.sequences.count (static_cast<size_t> (slotIndex)) == 0)
            return 0;

        std::int64_t records = 0;

        for (int bank = 0; bank < bankCount; ++bank)
            if (const auto found = build.patterns.find ({static_cast<size_t> (slotIndex), bank});
                found != build.patterns.end())
                for (const auto& phrase : found->second.phrases)
                    records += static_cast<std::int64_t> (phrase.events.size()) + 2;

        return records;
    }

    /** One sequence block at the song cursor for pattern slot `slotIndex`; false when the slot
        has no sequence or its patterns no phrase. */
    bool appendOstraSongBlock (Build& build, std::int64_t slotIndex)
    {
        if (slotIndex < 0)
            return false;

        const auto sequence = build.sequences.find (static_cast<size_t> (slotIndex));

        if (sequence == build.sequences.end())
            return false;

        const auto length = sequence->second.lengthTicks;
        // Taken before the clips are made because each clip names its block.
        const auto blockId = build.nextSequenceBlockId++;
        std::uint64_t sourcePatternId = 0;
        std::vector<std::uint64_t> clipIds;

        for (int bank = 0; bank < bankCount; ++bank)
        {
            const auto found = build.patterns.find ({static_cast<size_t> (slotIndex), bank});

            if (found == build.patterns.end())
                continue;

            const auto& pattern = found->second;

            // The block names a single source pattern: that of the lowest bank that has one.
            if (sourcePatternId == 0)
                sourcePatternId = pattern.patternId;

            // A clip ends with its pattern or its block, whichever is shorter.
            const auto clipLength = std::min (length, pattern.lengthTicks);

            for (const auto& phrase : pattern.phrases)
            {
                if (phrase.events.empty())
                    continue;

                // The local copy, its clip and (counted here too, once per phrase) the block.
                countImportedSequencerRecords (build.records, static_cast<std::int64_t> (phrase.events.size()) + 2,
                                               "OSTRA");
                const auto localPhraseId = build.nextLocalPhraseId++;
                juce::Array<juce::var> eventObjects;

                // The copied events draw from their own counter, separate from the pattern events,
                // and every repeat of a block gets fresh ids.
                for (const auto& event : phrase.events)
                    eventObjects.add (ostraEventToJson (event, build.nextLocalEventId++));

                juce::var localJson;
                auto* local = makeObject (localJson);
                local->setProperty ("localPhraseId", number (localPhraseId));
                local->setProperty ("globalPadIndex", phrase.globalPadIndex);
                // The copy keeps the full pattern length as its coordinate space, even where the
                // clip that shows it is shorter.
                local->setProperty ("coordinateLengthTicks", static_cast<double> (pattern.lengthTicks));
                local->setProperty ("originPatternId", number (pattern.patternId));
                local->setProperty ("originPhraseId", number (phrase.phraseId));
                local->setProperty ("events", eventObjects);
                build.localPhrases.add (localJson);

                const auto clipId = build.nextPadClipId++;
                juce::var clipJson;
                auto* clip = makeObject (clipJson);
                clip->setProperty ("clipId", number (clipId));
                clip->setProperty ("sequenceBlockId", number (blockId));
                clip->setProperty ("globalPadIndex", phrase.globalPadIndex);
                // All clips of the block start at the cursor, which stays put until the block is
                // complete.
                clip->setProperty ("timelineStartTick", static_cast<double> (build.songCursor));
                clip->setProperty ("timelineLengthTicks", static_cast<double> (clipLength));
                clip->setProperty ("sourceStartTick", 0);
                clip->setProperty ("contentKind", "localPhrase");
                clip->setProperty ("sourcePatternId", number (pattern.patternId));
                clip->setProperty ("sourcePhraseId", number (phrase.phraseId));
                clip->setProperty ("localPhraseId", number (localPhraseId));
                build.padClips.add (clipJson);

                clipIds.push_back (clipId);
                // Blocks are appended with a cursor that only moves forward, so each lane's list
                // stays in time order.
                build.padLanes[phrase.globalPadIndex].push_back (clipId);
            }
        }

        // With no clip there is no block: the id taken above is given back, so block ids stay
        // gapless and the cursor does not move.
        if (clipIds.empty())
        {
            --build.nextSequenceBlockId;
            return false;
        }

        juce::var blockJson;
        auto* block = makeObject (blockJson);
        block->setProperty ("blockId", number (blockId));
        block->setProperty ("sourceSequenceNumber", sequence->second.sequenceNumber);
        block->setProperty ("sourcePatternId", number (sourcePatternId));
        block->setProperty ("timelineStartTick", static_cast<double> (build.songCursor));
        block->setProperty ("timelineLengthTicks", static_cast<double> (length));
        block->setProperty ("padClipIds", uint64ListToJson (clipIds));
        build.sequenceBlocks.add (blockJson);

        // The next block starts where this one ends: after a 32-step slot, 768 ticks later.
        build.songCursor += length;
        return true;
    }

    // Places the song's blocks, then writes the lanes, clips and counters they left in the build.
    // Blocks must come first, since lanes and counters are read from what placing them collected.
    juce::var buildArrangement (Build& build)
    {
        if (build.state.songEntries.empty())
        {
            // Without a song list, each sequence is placed once, in slot order.
            for (const auto& [slotIndex, sequence] : build.sequences)
                appendOstraSongBlock (build, static_cast<std::int64_t> (slotIndex));
        }
        else
        {
            // The whole song is judged before the first block is made: a repeat count of
            // billions fails at once instead of after filling the memory.
            const auto records = build.records;

            for (const auto& entry : build.state.songEntries)
                countImportedSequencerRecords (
                    build.records, entry.songRepeatCount * songBlockRecords (build, entry.songPatternIndex), "OSTRA");

            // The trial count is taken back because appendOstraSongBlock counts the same records
            // again as it makes them; leaving it in would count the song twice.
            build.records = records;

            for (const auto& entry : build.state.songEntries)
                for (int repeat = 0; repeat < entry.songRepeatCount; ++repeat)
                    if (! appendOstraSongBlock (build, entry.songPatternIndex))
                        break; // every repeat of an entry that places nothing places nothing
        }

        juce::Array<juce::var> lanes;
        std::uint64_t laneId = 1;

        // Only pads that received a clip have an entry, so no empty lanes are written; lane ids
        // rise with the global pad index.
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
        // After the loop laneId is already the next free one: three lanes leave it at 4.
        counters->setProperty ("nextPadLaneId", number (laneId));
        counters->setProperty ("nextPadClipId", number (build.nextPadClipId));
        counters->setProperty ("nextSequenceBlockId", number (build.nextSequenceBlockId));
        counters->setProperty ("nextLocalPhraseId", number (build.nextLocalPhraseId));
        counters->setProperty ("nextLocalEventId", number (build.nextLocalEventId));
        // No audio lanes or clips are written, so both counters stay at the first id.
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
} // namespace

// Serves both pattern events and their local copies; the caller passes the id from whichever
// counter applies, so the event itself carries none.
juce::var ostraEventToJson (const OstraStepEvent& event, std::uint64_t eventId)
{
    juce::var json;
    auto* object = makeObject (json);
    object->setProperty ("eventId", number (eventId));
    object->setProperty ("startTick", static_cast<double> (event.startTick));
    object->setProperty ("lengthTicks", static_cast<double> (event.lengthTicks));
    object->setProperty ("velocity", event.velocity);
    object->setProperty ("nudgePercent", event.nudgePercent);
    object->setProperty ("key", event.key);
    object->setProperty ("panPercent", event.panPercent);
    object->setProperty ("sliceNumber", event.sliceNumber);
    return json;
}

// Runs one build from start to end and returns the document as text. The Build lives only for this
// call, so ids and counts start afresh each time.
std::string buildOstraSequencerStateJson (const OstraProjectState& state)
{
    Build build (state);

    juce::var documentJson;
    auto* document = makeObject (documentJson);
    document->setProperty ("version", 2);
    document->setProperty ("SongName", "SONG");

    juce::var transportJson;
    auto* transport = makeObject (transportJson);
    transport->setProperty ("bpm", state.bpm);
    transport->setProperty ("signatureNumerator", 4);
    transport->setProperty ("signatureDenominator", 4);
    transport->setProperty ("playheadTick", 0);
    document->setProperty ("Transport", transportJson);

    juce::var playbackJson;
    auto* playback = makeObject (playbackJson);
    playback->setProperty ("activePlaybackSequenceNumber", 1);
    playback->setProperty ("activePlaybackPatternId", 0);
    document->setProperty ("Playback", playbackJson);

    // These three calls must keep their order: the sequence stage searches the patterns stored by
    // the first, and the arrangement needs both maps. Swapped, the lookups would find nothing and
    // the song would come out empty.
    document->setProperty ("PatternEngine", buildPatternEngine (build));
    document->setProperty ("SequenceEngine", buildSequenceEngine (build));
    document->setProperty ("Arrangement", buildArrangement (build));

    // Written over several lines, with up to 15 decimal places so that a fractional tempo keeps
    // its precision.
    return juce::JSON::toString (documentJson, false, 15).toStdString();
}

} // namespace qo::project
