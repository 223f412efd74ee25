/*
 * Converts an arrangement to a JSON object and back through paired helpers, where a reader looks
 * up by name the keys its writer emitted. Writing goes straight from the model's lists to a
 * JsonOutput, with no checks on the way. Reading works in stages on a separate arrangement: lists
 * that stand alone come first, then the clips that are validated against them, then the membership
 * lists derived from the clips, then removal and sorting, and last the id counters. The stages
 * depend on that order, because the largest ids must be noted before anything is removed and
 * emptiness can only be judged once membership is rebuilt. The live object changes only in the
 * final move, so a refused section leaves it as it was.
 */
#include "sequencer/SequencerArrangement.h"

#include "sequencer/CheckedTicks.h"
#include "sequencer/JsonOutput.h"
#include "sequencer/SequencerJsonValues.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

/*
    The "Arrangement" section of the stored sequencer state. The writer copies
    the model unchanged; the reader accepts any JSON, skips invalid entries,
    rebuilds the membership lists from the clips, removes what became empty
    and repairs the id counters. Message thread, like the arrangement.
*/
namespace qo::sequencer
{

namespace
{

    /** Timeline items whose end would not fit in 64 bits would overflow every later tick sum. */
    bool jsonEndFits (Tick start, Tick length) noexcept
    {
        // Only the overflow answer matters here, so the sum itself is discarded. A start of 960
        // with a length of 480 passes, while the largest 64-bit start with a length of 1 does not.
        Tick end = 0;
        return checkedAdd (start, length, end);
    }

    /** The low byte of a small integer, as the byte fields keep it. */
    int unsignedByteProperty (const juce::var& object, const char* key, int defaultValue)
    {
        // The conversion wraps modulo 256, so 260 becomes 4 and -1 becomes 255. Callers that check
        // a range therefore check the wrapped byte, the same value the model will hold.
        return static_cast<std::uint8_t> (readSmallIntProperty (object, key, defaultValue));
    }

    /** The largest accepted id of each kind, in the order of the counters. */
    struct LargestIds
    {
        // Zero stands for no id seen, so a kind without entries ends up with a counter of at least
        // 1 when readJson adds one to it.
        std::uint64_t padLane = 0;
        std::uint64_t padClip = 0;
        std::uint64_t sequenceBlock = 0;
        std::uint64_t localPhrase = 0;
        std::uint64_t localEvent = 0;
        std::uint64_t audioLane = 0;
        std::uint64_t audioClip = 0;
        std::uint64_t midiClip = 0;
        std::uint64_t midiNote = 0;
    };

    // Folds one more id into a running maximum. Ids may arrive in any order and may repeat.
    void raise (std::uint64_t& largest, std::uint64_t id) noexcept
    {
        largest = std::max (largest, id);
    }

    //==============================================================================
    int readSongGrid (const juce::var& section)
    {
        // Missing, empty or unknown text ends at the default grid instead of failing the read.
        // Surrounding spaces are ignored.
        const auto text = juce::String::fromUTF8 (readTextProperty (section, "SongTimelineGrid").c_str()).trim();

        if (text.equalsIgnoreCase ("NO"))
            return 0;

        if (text.equalsIgnoreCase ("BAR"))
            return 1;

        // Relies on the valid grid numbers running without a gap from 2, since the first invalid
        // number ends the search. Grids 0 and 1 are settled above.
        for (int grid = 2; isValidSongGrid (grid); ++grid)
        {
            const auto name = songGridName (grid);

            // This comparison is case sensitive, unlike the two fixed words above. The length is
            // passed along because the name is handled as a pointer and a size, not as a
            // terminated string.
            if (text == juce::String (name.data(), name.size()))
                return grid;
        }

        return defaultSongGrid;
    }

    // Each field falls back to an empty string, so an asset entry that was written without a
    // reference reads back as an empty reference and not as an error.
    qo::domain::AudioAssetReference readAudioAssetReference (const juce::var& object)
    {
        qo::domain::AudioAssetReference reference;
        reference.assetId = readStringProperty (object, "assetId", {});
        reference.packageRelativeAssetPath = readStringProperty (object, "packageRelativeAssetPath", {});
        reference.displayName = readStringProperty (object, "displayName", {});
        reference.fileExtension = readStringProperty (object, "fileExtension", {});
        reference.contentHash = readStringProperty (object, "contentHash", {});
        return reference;
    }

    void writeAudioAssetReference (JsonOutput& out, const qo::domain::AudioAssetReference& reference)
    {
        out.beginObject();
        out.textMember ("assetId", reference.assetId);
        out.textMember ("packageRelativeAssetPath", reference.packageRelativeAssetPath);
        out.textMember ("displayName", reference.displayName);
        out.textMember ("fileExtension", reference.fileExtension);

        // Leaving out an empty hash loses nothing, because the reader supplies an empty string for
        // the missing key.
        if (! reference.contentHash.empty())
            out.textMember ("contentHash", reference.contentHash);

        out.endObject();
    }

    // One filled field is enough to make the reference worth storing. A new field in the reference
    // has to be added here too, or a reference holding only that field would be left out on
    // writing.
    bool isEmptyReference (const qo::domain::AudioAssetReference& reference) noexcept
    {
        return reference.assetId.empty() && reference.packageRelativeAssetPath.empty() &&
               reference.displayName.empty() && reference.fileExtension.empty() && reference.contentHash.empty();
    }

    //==============================================================================
    void writePadLane (JsonOutput& out, const PadLane& lane)
    {
        out.beginObject();
        out.idMember ("laneId", lane.laneId);
        out.intMember ("globalPadIndex", static_cast<int> (lane.globalPadIndex));
        // Written for whoever reads the document, but readPadLane does not take it back: after a
        // load the list is derived from the clips.
        out.idArrayMember ("clipIds", lane.clipIds);
        out.endObject();
    }

    // Both the pattern ids and the local phrase id are written whatever the content kind is, so
    // ids that the current kind does not use survive a round trip.
    void writePadClip (JsonOutput& out, const PadClip& clip)
    {
        out.beginObject();
        out.idMember ("clipId", clip.clipId);
        out.idMember ("sequenceBlockId", clip.sequenceBlockId);
        out.intMember ("globalPadIndex", static_cast<int> (clip.globalPadIndex));
        out.tickMember ("timelineStartTick", clip.timelineStartTick);
        out.tickMember ("timelineLengthTicks", clip.timelineLengthTicks);
        out.tickMember ("sourceStartTick", clip.sourceStartTick);
        // Literals rather than one juce::String per clip: the names are the same few bytes.
        static const juce::String localPhrase ("localPhrase"), linkedPatternPhrase ("linkedPatternPhrase");
        out.stringMember ("contentKind", clip.isLocal() ? localPhrase : linkedPatternPhrase);
        out.idMember ("sourcePatternId", clip.sourcePatternId);
        out.idMember ("sourcePhraseId", clip.sourcePhraseId);
        out.idMember ("localPhraseId", clip.localPhraseId);
        out.endObject();
    }

    void writeSequenceBlock (JsonOutput& out, const SequenceBlock& block)
    {
        out.beginObject();
        out.idMember ("blockId", block.blockId);
        out.intMember ("sourceSequenceNumber", static_cast<int> (block.sourceSequenceNumber));
        out.idMember ("sourcePatternId", block.sourcePatternId);
        out.tickMember ("timelineStartTick", block.timelineStartTick);
        out.tickMember ("timelineLengthTicks", block.timelineLengthTicks);
        out.idArrayMember ("padClipIds", block.padClipIds);
        out.endObject();
    }

    // The phrase carries its events inside its own object, so they need no list or owner id of
    // their own in the section.
    void writeLocalPadPhrase (JsonOutput& out, const LocalPadPhrase& phrase)
    {
        out.beginObject();
        out.idMember ("localPhraseId", phrase.localPhraseId);
        out.intMember ("globalPadIndex", static_cast<int> (phrase.globalPadIndex));
        out.intMember ("probabilityPercent", phrase.probabilityPercent);
        out.tickMember ("coordinateLengthTicks", phrase.coordinateLengthTicks);
        out.idMember ("originPatternId", phrase.originPatternId);
        out.idMember ("originPhraseId", phrase.originPhraseId);
        out.key ("events");
        out.beginArray();

        for (const auto& event : phrase.events)
            writePhraseEvent (out, event);

        out.endArray();
        out.endObject();
    }

    void writeAudioAsset (JsonOutput& out, const ArrangementAudioAsset& asset)
    {
        out.beginObject();
        out.idMember ("audioAssetId", asset.audioAssetId);
        // Sample counts go through the same 64-bit integer path as ticks, and the reader takes
        // both back with readInt64Property.
        out.tickMember ("sourceLengthSamples", asset.sourceLengthSamples);
        out.numberMember ("sourceSampleRate", asset.sourceSampleRate);
        out.intMember ("numChannels", asset.numChannels);

        // The key is omitted altogether for an empty reference instead of holding an object of
        // empty strings. readAudioAsset turns the missing key back into an empty reference.
        if (! isEmptyReference (asset.asset))
        {
            out.key ("asset");
            writeAudioAssetReference (out, asset.asset);
        }

        out.endObject();
    }

    void writeAudioLane (JsonOutput& out, const AudioLane& lane)
    {
        out.beginObject();
        out.idMember ("audioLaneId", lane.audioLaneId);
        out.idMember ("outputRouteId", lane.outputRouteId);
        out.boolMember ("autoRemoveWhenEmpty", lane.autoRemoveWhenEmpty);
        out.idArrayMember ("audioClipIds", lane.audioClipIds);
        out.endObject();
    }

    void writeAudioClip (JsonOutput& out, const AudioClip& clip)
    {
        out.beginObject();
        out.idMember ("audioClipId", clip.audioClipId);
        out.idMember ("audioLaneId", clip.audioLaneId);
        out.idMember ("audioAssetId", clip.audioAssetId);
        out.tickMember ("timelineStartTick", clip.timelineStartTick);
        out.tickMember ("timelineLengthTicks", clip.timelineLengthTicks);
        out.tickMember ("sourceStartSample", clip.sourceStartSample);
        out.tickMember ("sourceLengthSamples", clip.sourceLengthSamples);
        // Widening a float to double is exact, so the conversion adds no rounding of its own. The
        // reader narrows the number back to float.
        out.numberMember ("gainDb", static_cast<double> (clip.gainDb));
        out.intMember ("panPercent", static_cast<int> (clip.panPercent));
        out.tickMember ("fadeInTicks", clip.fadeInTicks);
        out.tickMember ("fadeOutTicks", clip.fadeOutTicks);
        out.boolMember ("reverse", clip.reverse);
        out.boolMember ("holdTempo", clip.holdTempo);
        out.boolMember ("muted", clip.muted);
        out.endObject();
    }

    // Notes are stored inside their clip. Their ids still share one counter across all clips,
    // which is why the reader tracks the largest note id outside the clip.
    void writeMidiClip (JsonOutput& out, const MidiClip& clip)
    {
        out.beginObject();
        out.idMember ("midiClipId", clip.midiClipId);
        out.idMember ("audioTrackId", clip.audioTrackId);
        out.tickMember ("timelineStartTick", clip.timelineStartTick);
        out.tickMember ("timelineLengthTicks", clip.timelineLengthTicks);
        out.tickMember ("sourceStartTick", clip.sourceStartTick);
        out.tickMember ("sourceLengthTicks", clip.sourceLengthTicks);
        out.boolMember ("muted", clip.muted);
        out.key ("notes");
        out.beginArray();

        for (const auto& note : clip.notes)
        {
            out.beginObject();
            out.idMember ("noteId", note.noteId);
            out.tickMember ("startTick", note.startTick);
            out.tickMember ("lengthTicks", note.lengthTicks);
            out.intMember ("key", static_cast<int> (note.key));
            out.intMember ("velocity", static_cast<int> (note.velocity));
            out.endObject();
        }

        out.endArray();
        out.endObject();
    }

    // Writes one named array by calling the given function for each item in list order. An empty
    // list still produces its key with an empty array.
    template <typename Item, typename Write>
    void writeList (JsonOutput& out, const char* name, const std::vector<Item>& items, Write write)
    {
        out.key (name);
        out.beginArray();

        for (const auto& item : items)
            write (out, item);

        out.endArray();
    }

    //==============================================================================
    // Entry readers: each answers false for an entry the reader skips.

    bool readPadLane (const juce::var& object, PadLane& lane)
    {
        // Only the identity and the pad are taken; clipIds stays empty until the membership
        // rebuild. A missing pad reads as 255 and then goes through the same range check as a
        // stored one.
        lane.laneId = readUInt64Property (object, "laneId", 0);
        const int pad = unsignedByteProperty (object, "globalPadIndex", 255);
        lane.globalPadIndex = static_cast<std::uint8_t> (pad);
        return isUsableStoredId (lane.laneId) && isValidGlobalPadIndex (pad);
    }

    // Checks only what a clip can prove on its own. Whether its local phrase exists is settled
    // later in readJson, and a block id that matches no block is tolerated there.
    bool readPadClip (const juce::var& object, PadClip& clip)
    {
        clip.clipId = readUInt64Property (object, "clipId", 0);
        clip.sequenceBlockId = readUInt64Property (object, "sequenceBlockId", 0);
        const int pad = unsignedByteProperty (object, "globalPadIndex", 255);
        clip.globalPadIndex = static_cast<std::uint8_t> (pad);
        clip.timelineStartTick = readInt64Property (object, "timelineStartTick", 0);
        clip.timelineLengthTicks = readInt64Property (object, "timelineLengthTicks", 0);
        clip.sourceStartTick = readInt64Property (object, "sourceStartTick", 0);
        // Anything but the exact text "localPhrase", including a missing key, makes the clip a
        // linked one, so an unknown kind does not cause the entry to be skipped.
        clip.contentKind = readTextProperty (object, "contentKind") == "localPhrase"
                               ? PadClipContentKind::localPhrase
                               : PadClipContentKind::linkedPatternPhrase;
        clip.sourcePatternId = readUInt64Property (object, "sourcePatternId", 0);
        clip.sourcePhraseId = readUInt64Property (object, "sourcePhraseId", 0);
        clip.localPhraseId = readUInt64Property (object, "localPhraseId", 0);

        // The sign tests come before the end test. A missing length reads as 0 and so rejects the
        // clip, while a missing start reads as 0 and is accepted.
        return isUsableStoredId (clip.clipId) && isValidGlobalPadIndex (pad) && clip.timelineStartTick >= 0 &&
               clip.timelineLengthTicks > 0 && jsonEndFits (clip.timelineStartTick, clip.timelineLengthTicks) &&
               clip.sourceStartTick >= 0;
    }

    // The source number and pattern id are taken as they come, and padClipIds is left for the
    // rebuild. Only the block's own id and its span on the timeline decide whether it is kept.
    bool readSequenceBlock (const juce::var& object, SequenceBlock& block)
    {
        block.blockId = readUInt64Property (object, "blockId", 0);
        block.sourceSequenceNumber =
            static_cast<std::uint8_t> (unsignedByteProperty (object, "sourceSequenceNumber", 0));
        block.sourcePatternId = readUInt64Property (object, "sourcePatternId", 0);
        block.timelineStartTick = readInt64Property (object, "timelineStartTick", 0);
        block.timelineLengthTicks = readInt64Property (object, "timelineLengthTicks", 0);

        return isUsableStoredId (block.blockId) && block.timelineStartTick >= 0 && block.timelineLengthTicks > 0 &&
               jsonEndFits (block.timelineStartTick, block.timelineLengthTicks);
    }

    bool readLocalPadPhrase (const juce::var& object, LocalPadPhrase& phrase)
    {
        phrase.localPhraseId = readUInt64Property (object, "localPhraseId", 0);
        const int pad = unsignedByteProperty (object, "globalPadIndex", 255);
        phrase.globalPadIndex = static_cast<std::uint8_t> (pad);
        phrase.probabilityPercent = readSmallIntProperty (object, "probabilityPercent", 0);
        phrase.coordinateLengthTicks = readInt64Property (object, "coordinateLengthTicks", 0);
        phrase.originPatternId = readUInt64Property (object, "originPatternId", 0);
        phrase.originPhraseId = readUInt64Property (object, "originPhraseId", 0);

        // The phrase's own fields are judged before its events are parsed, so a rejected phrase
        // costs no event work. Probability runs from 0 to 99 and a missing one counts as 0, which
        // is accepted; a missing coordinate length is 0 too, but rejects the phrase.
        if (! isUsableStoredId (phrase.localPhraseId) || ! isValidGlobalPadIndex (pad) ||
            phrase.probabilityPercent < 0 || phrase.probabilityPercent > 99 || phrase.coordinateLengthTicks <= 0)
            return false;

        // Events are not bounded by the coordinate length: the timeline keeps
        // what it was given.
        for (const auto* eventObject : objectElements (object, "events"))
        {
            const auto event = readPhraseEventObject (*eventObject, 0);

            // A bad event is dropped alone. The phrase stays even if no event is left, and the ids
            // of dropped events do not reach the id counters.
            if (isUsableStoredId (event.eventId) && event.startTick >= 0 && event.lengthTicks > 0 &&
                jsonEndFits (event.startTick, event.lengthTicks) && phraseEventValuesInRange (event))
                phrase.events.push_back (event);
        }

        // The document's order is not relied on; the events are put into the model's order once,
        // after all of them have been collected.
        sortPhraseEvents (phrase.events);
        return true;
    }

    bool readAudioAsset (const juce::var& object, ArrangementAudioAsset& asset)
    {
        asset.audioAssetId = readUInt64Property (object, "audioAssetId", 0);
        asset.sourceLengthSamples = readInt64Property (object, "sourceLengthSamples", 0);
        asset.sourceSampleRate = readDoubleProperty (object, "sourceSampleRate", 0.0);
        asset.numChannels = readSmallIntProperty (object, "numChannels", 0);
        asset.asset = readAudioAssetReference (object.getProperty ("asset", {}));

        // The finite test is needed beside the sign test, because infinity is greater than zero.
        // The file reference is not checked, so an asset with an empty one is kept. Channel counts
        // from 1 to 8 pass.
        return isUsableStoredId (asset.audioAssetId) && asset.sourceLengthSamples > 0 &&
               std::isfinite (asset.sourceSampleRate) && asset.sourceSampleRate > 0.0 && asset.numChannels >= 1 &&
               asset.numChannels <= 8;
    }

    // The only condition is a usable lane id. An output route of 0, as read from a missing key, is
    // kept, and audioClipIds is filled later from the clips that passed validation.
    bool readAudioLane (const juce::var& object, AudioLane& lane)
    {
        lane.audioLaneId = readUInt64Property (object, "audioLaneId", 0);
        lane.outputRouteId = readUInt64Property (object, "outputRouteId", 0);
        lane.autoRemoveWhenEmpty = readLooseFlagProperty (object, "autoRemoveWhenEmpty");
        return isUsableStoredId (lane.audioLaneId);
    }

    /** Fields only; the caller checks the clip against the lanes and assets. */
    void readAudioClipFields (const juce::var& object, AudioClip& clip)
    {
        clip.audioClipId = readUInt64Property (object, "audioClipId", 0);
        clip.audioLaneId = readUInt64Property (object, "audioLaneId", 0);
        clip.audioAssetId = readUInt64Property (object, "audioAssetId", 0);
        clip.timelineStartTick = readInt64Property (object, "timelineStartTick", 0);
        clip.timelineLengthTicks = readInt64Property (object, "timelineLengthTicks", 0);
        clip.sourceStartSample = readInt64Property (object, "sourceStartSample", 0);
        clip.sourceLengthSamples = readInt64Property (object, "sourceLengthSamples", 0);

        // A value beyond float's range has no float to become; NaN fails validation.
        const double gain = readDoubleProperty (object, "gainDb", 0.0);
        // A comparison with NaN is false, so a NaN in the document takes the second branch as
        // well. Float ends near 3.4e38: a gain of 1e39 or -1e39 becomes NaN, while -6.0 passes
        // through. Testing before the cast matters, since converting an out-of-range double to
        // float is undefined behaviour.
        clip.gainDb = std::abs (gain) <= std::numeric_limits<float>::max() ? static_cast<float> (gain)
                                                                           : std::numeric_limits<float>::quiet_NaN();

        clip.panPercent = static_cast<std::int8_t> (readSmallIntProperty (object, "panPercent", 0));
        clip.fadeInTicks = readInt64Property (object, "fadeInTicks", 0);
        clip.fadeOutTicks = readInt64Property (object, "fadeOutTicks", 0);
        clip.reverse = readLooseFlagProperty (object, "reverse");
        clip.holdTempo = readLooseFlagProperty (object, "holdTempo");
        clip.muted = readLooseFlagProperty (object, "muted");
    }

    /** The clip's valid notes, sorted; each accepted note id counts even when the clip is then skipped. */
    std::vector<MidiNote> readMidiNotes (const juce::var& clipObject, std::uint64_t& largestNoteId)
    {
        std::vector<MidiNote> notes;

        for (const auto* noteObject : objectElements (clipObject, "notes"))
        {
            MidiNote note;
            note.noteId = readUInt64Property (*noteObject, "noteId", 0);
            note.startTick = readInt64Property (*noteObject, "startTick", 0);
            note.lengthTicks = readInt64Property (*noteObject, "lengthTicks", 0);
            // A note without a key or velocity is still usable: it gets key 60 and velocity 127,
            // both inside the ranges checked below.
            const int key = unsignedByteProperty (*noteObject, "key", 60);
            const int velocity = unsignedByteProperty (*noteObject, "velocity", 127);
            note.key = static_cast<std::uint8_t> (key);
            note.velocity = static_cast<std::uint8_t> (velocity);

            // The bytes cannot be negative after wrapping, so the key needs only an upper limit.
            // Velocity 0 is refused as well. One bad note is skipped without affecting the rest of
            // the clip.
            if (! isUsableStoredId (note.noteId) || note.startTick < 0 || note.lengthTicks <= 0 ||
                ! jsonEndFits (note.startTick, note.lengthTicks) || key > 127 || velocity < 1 || velocity > 127)
                continue;

            raise (largestNoteId, note.noteId);
            notes.push_back (note);
        }

        // std::sort does not keep the order of equal elements, so the note id breaks ties between
        // notes with the same start. Notes at tick 0 with ids 9 and 4 come out as 4, 9 whatever
        // their order in the document.
        std::sort (notes.begin(), notes.end(),
                   [] (const MidiNote& a, const MidiNote& b)
                   { return a.startTick != b.startTick ? a.startTick < b.startTick : a.noteId < b.noteId; });
        return notes;
    }

    // Notes are read before the clip's own checks, so their ids are counted in largestNoteId even
    // if this function then answers false.
    bool readMidiClip (const juce::var& object, MidiClip& clip, std::uint64_t& largestNoteId)
    {
        clip.midiClipId = readUInt64Property (object, "midiClipId", 0);
        clip.audioTrackId = readUInt64Property (object, "audioTrackId", 0);
        clip.timelineStartTick = readInt64Property (object, "timelineStartTick", 0);
        clip.timelineLengthTicks = readInt64Property (object, "timelineLengthTicks", 0);
        clip.sourceStartTick = readInt64Property (object, "sourceStartTick", 0);
        clip.muted = readLooseFlagProperty (object, "muted");
        clip.notes = readMidiNotes (object, largestNoteId);

        // The source position where the clip stops playing: its source start plus its timeline
        // length. A source start of 480 with a length of 960 gives 1440.
        Tick windowEnd = 0;

        // The addition comes last because it also fills windowEnd, which the lines below use. A
        // clip needs a nonzero track id, and a sum that overflows rejects it.
        if (! isUsableStoredId (clip.midiClipId) || clip.audioTrackId == 0 || clip.timelineStartTick < 0 ||
            clip.timelineLengthTicks <= 0 || clip.sourceStartTick < 0 ||
            ! checkedAdd (clip.sourceStartTick, clip.timelineLengthTicks, windowEnd))
            return false;

        // A document without a source length gets the shortest one that covers the window, 1440 in
        // the case above. This is why the read has to wait until windowEnd is known.
        clip.sourceLengthTicks = readInt64Property (object, "sourceLengthTicks", windowEnd);

        // The source grows to hold the longest-reaching note: one starting at 1400 with 200 ticks
        // turns 1440 into 1600. The plain addition cannot overflow, because readMidiNotes kept
        // only notes whose end fits.
        for (const auto& note : clip.notes)
            clip.sourceLengthTicks = std::max (clip.sourceLengthTicks, note.startTick + note.lengthTicks);

        // A stored length shorter than the window survives only if a note stretched it far enough.
        // With a window end of 1440, a stored 1000 and no notes, the clip is rejected.
        return clip.sourceLengthTicks > 0 && clip.sourceLengthTicks >= windowEnd;
    }

    /** Drops every id met before in the list, keeping the first of each; `seen` is scratch. */
    void keepFirstOccurrences (std::vector<std::uint64_t>& ids, std::unordered_set<std::uint64_t>& seen)
    {
        // Clearing keeps one list from affecting the next, so the same id may stand in two lists.
        // Insertion reports false for an id already present, which turns 7, 3, 7 into 7, 3.
        seen.clear();
        std::erase_if (ids, [&seen] (std::uint64_t id) { return ! seen.insert (id).second; });
    }

    /** Reads every object element of an array key with `read`, keeping the accepted ones. */
    template <typename Item, typename Read>
    std::vector<Item> readList (const juce::var& section, const char* key, Read read)
    {
        // A new item is made for each element, so nothing a rejected entry filled in leaks into
        // the next one. Accepted entries keep the document's order. Repeated ids are not filtered
        // here.
        std::vector<Item> items;

        for (const auto* object : objectElements (section, key))
        {
            Item item;

            if (read (*object, item))
                items.push_back (std::move (item));
        }

        return items;
    }
} // namespace

//==============================================================================
void SequencerArrangement::rebuildPadMembershipLists()
{
    // What attachPadClipToLane and addClipIdToSequenceBlock do for each clip in list order, with
    // the lane of each pad and the block of each id found once instead of by a walk per clip.
    std::array<int, padCount> laneOfPad;
    // Holds an index into PadLanes for each pad, with -1 for a pad that has no lane yet. Indices
    // stay valid when PadLanes grows below, where pointers might not.
    laneOfPad.fill (-1);

    for (std::size_t index = 0; index < PadLanes.size(); ++index)
    {
        auto& lane = PadLanes[index];
        lane.clipIds.clear();

        // The first lane of a pad wins. A later lane for the same pad has been cleared like the
        // others and receives no clips.
        if (isValidGlobalPadIndex (lane.globalPadIndex) && laneOfPad[lane.globalPadIndex] < 0)
            laneOfPad[lane.globalPadIndex] = static_cast<int> (index);
    }

    std::unordered_map<std::uint64_t, std::size_t> blockOfId;
    blockOfId.reserve (SequenceBlocks.size());

    for (std::size_t index = 0; index < SequenceBlocks.size(); ++index)
    {
        SequenceBlocks[index].padClipIds.clear();
        // emplace does not replace an existing key, so when two blocks share an id the first one
        // collects the clips and the second stays empty.
        blockOfId.emplace (SequenceBlocks[index].blockId, index);
    }

    for (const auto& clip : PadClips)
    {
        if (isValidGlobalPadIndex (clip.globalPadIndex))
        {
            // A reference into the table, so that assigning it below records the new lane for
            // later clips on the same pad.
            auto& lane = laneOfPad[clip.globalPadIndex];

            if (lane < 0)
            {
                PadLane newLane;
                // The counter must already be above every lane id in use, or the new lane would
                // share an id with an old one. readJson sets it just before calling.
                newLane.laneId = nextPadLaneId++;
                newLane.globalPadIndex = clip.globalPadIndex;
                // The size before the push is the index the new lane will have.
                lane = static_cast<int> (PadLanes.size());
                PadLanes.push_back (newLane);
            }

            PadLanes[static_cast<std::size_t> (lane)].clipIds.push_back (clip.clipId);
        }

        // Block id 0 means the clip belongs to no block, even if a block were stored under 0. A
        // clip naming an absent block keeps that id but appears in no block's list.
        if (const auto block = blockOfId.find (clip.sequenceBlockId);
            clip.sequenceBlockId != 0 && block != blockOfId.end())
            SequenceBlocks[block->second].padClipIds.push_back (clip.clipId);
    }

    // A damaged list may repeat a clip id; each list names it once.
    std::unordered_set<std::uint64_t> seen;

    for (auto& lane : PadLanes)
        keepFirstOccurrences (lane.clipIds, seen);

    for (auto& block : SequenceBlocks)
        keepFirstOccurrences (block.padClipIds, seen);
}

// Runs the streaming overload below into an in-memory tree, so both forms of output share one
// definition of the section.
juce::var SequencerArrangement::writeJson() const
{
    JsonTreeOutput out;
    writeJson (out);
    return out.result();
}

void SequencerArrangement::writeJson (JsonOutput& out) const
{
    const auto gridName = songGridName (songTimelineGrid());

    out.beginObject();
    out.stringMember ("SongTimelineGrid", juce::String (gridName.data(), gridName.size()));
    // The order of the lists is free as far as loading goes, since the reader finds each by key
    // and follows its own order.
    writeList (out, "PadLanes", PadLanes, writePadLane);
    writeList (out, "PadClips", PadClips, writePadClip);
    writeList (out, "SequenceBlocks", SequenceBlocks, writeSequenceBlock);
    writeList (out, "LocalPadPhrases", LocalPadPhrases, writeLocalPadPhrase);
    writeList (out, "AudioAssets", AudioAssets, writeAudioAsset);
    writeList (out, "AudioLanes", AudioLanes, writeAudioLane);
    writeList (out, "AudioClips", AudioClips, writeAudioClip);
    writeList (out, "MidiClips", MidiClips, writeMidiClip);
    // The counters are stored because they can be ahead of the largest id still present. If clip 9
    // was deleted and 5 is now the largest, the stored 10 keeps the ids up to 9 from being handed
    // out again.
    out.key ("IdCounters");
    out.beginObject();
    out.idMember ("nextPadLaneId", nextPadLaneId);
    out.idMember ("nextPadClipId", nextPadClipId);
    out.idMember ("nextSequenceBlockId", nextSequenceBlockId);
    out.idMember ("nextLocalPhraseId", nextLocalPhraseId);
    out.idMember ("nextLocalEventId", nextLocalEventId);
    out.idMember ("nextAudioLaneId", nextAudioLaneId);
    out.idMember ("nextAudioClipId", nextAudioClipId);
    out.idMember ("nextMidiClipId", nextMidiClipId);
    out.idMember ("nextMidiNoteId", nextMidiNoteId);
    out.endObject();
    out.endObject();
}

bool SequencerArrangement::readJson (const juce::var& section)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);
    // The only way to fail. An object without any known key is accepted and yields an empty
    // arrangement with the default grid, replacing the current contents.
    if (section.getDynamicObject() == nullptr)
        return false;

    // Everything is built in a fresh arrangement and swapped in at the end.
    SequencerArrangement read;
    LargestIds largest;
    read.SongTimelineGrid = static_cast<std::uint32_t> (readSongGrid (section));

    // Assets and lanes have to be in place before the audio clips further down, which are
    // validated against them.
    read.AudioAssets = readList<ArrangementAudioAsset> (section, "AudioAssets", readAudioAsset);
    read.LocalPadPhrases = readList<LocalPadPhrase> (section, "LocalPadPhrases", readLocalPadPhrase);
    read.PadClips = readList<PadClip> (section, "PadClips", readPadClip);
    read.SequenceBlocks = readList<SequenceBlock> (section, "SequenceBlocks", readSequenceBlock);
    read.PadLanes = readList<PadLane> (section, "PadLanes", readPadLane);
    read.AudioLanes = readList<AudioLane> (section, "AudioLanes", readAudioLane);

    // Ids are noted before any removal, so a phrase or clip that is dropped later still pushes its
    // counter up and its id is not given to something new.
    for (const auto& phrase : read.LocalPadPhrases)
    {
        raise (largest.localPhrase, phrase.localPhraseId);

        for (const auto& event : phrase.events)
            raise (largest.localEvent, event.eventId);
    }

    for (const auto& clip : read.PadClips)
        raise (largest.padClip, clip.clipId);

    for (const auto& block : read.SequenceBlocks)
        raise (largest.sequenceBlock, block.blockId);

    for (const auto& lane : read.PadLanes)
        raise (largest.padLane, lane.laneId);

    for (const auto& lane : read.AudioLanes)
        raise (largest.audioLane, lane.audioLaneId);

    // Audio clips are checked against the lanes and assets just read.
    for (const auto* object : objectElements (section, "AudioClips"))
    {
        AudioClip clip;
        readAudioClipFields (*object, clip);

        // Validation is called on the arrangement being built, not on the live one, so a clip is
        // matched with the lanes and assets of the same document.
        if (isUsableStoredId (clip.audioClipId) && read.validateAudioClip (clip))
        {
            raise (largest.audioClip, clip.audioClipId);
            read.AudioClips.push_back (clip);
        }
    }

    for (const auto* object : objectElements (section, "MidiClips"))
    {
        MidiClip clip;

        // The move below is placed after the id has been noted, because the clip is not to be read
        // once moved from. Clips refused by either check leave only their note ids behind.
        if (readMidiClip (*object, clip, largest.midiNote) && read.validateMidiClip (clip))
        {
            raise (largest.midiClip, clip.midiClipId);
            read.MidiClips.push_back (std::move (clip));
        }
    }

    // A local clip whose phrase did not survive has nothing to play.
    std::unordered_set<std::uint64_t> localPhraseIds;
    // Collected once into a set, so each clip below needs a single lookup instead of a walk over
    // the phrases.
    localPhraseIds.reserve (read.LocalPadPhrases.size());

    for (const auto& phrase : read.LocalPadPhrases)
        localPhraseIds.insert (phrase.localPhraseId);

    // Linked clips pass untouched. This has to happen before the rebuild, or the pad and block
    // lists would name clips that no longer exist.
    std::erase_if (
        read.PadClips, [&localPhraseIds] (const PadClip& clip)
        { return clip.isLocal() && (clip.localPhraseId == 0 || localPhraseIds.count (clip.localPhraseId) == 0); });

    // Membership lists are rebuilt from the clips; whatever the document listed is ignored.
    // Lanes made here for pads without one take ids above every lane id read.
    read.nextPadLaneId = largest.padLane + 1;
    read.rebuildPadMembershipLists();

    for (auto& lane : read.AudioLanes)
        lane.audioClipIds.clear();

    // Attaching must precede the removal of empty lanes below; otherwise each lane marked for
    // automatic removal would still look empty.
    for (const auto& clip : read.AudioClips)
        read.addClipIdToAudioLane (clip.audioLaneId, clip.audioClipId);

    // Blocks can lose all their clips through the steps above, and phrases may have no clip left
    // that uses them, so both are cleared away only now. Sorting comes last, after the lists have
    // their final contents.
    read.removeEmptySequenceBlocks();
    read.pruneUnusedLocalPhrases();
    read.removeEmptyAutoRemoveAudioLanes();
    read.sortItems();

    // Takes the larger of the stored counter and one past the largest id read. A stored 3 with a
    // largest id of 8 gives 9, a stored 20 stays 20, and a missing counter counts as 1.
    const auto counter = [&section] (const char* key, std::uint64_t largestRead)
    {
        const auto& counters = section.getProperty ("IdCounters", {});
        return std::max (readUInt64Property (counters, key, 1), largestRead + 1);
    };

    // Pad lanes need a third candidate, because the rebuild may have used ids that are not in the
    // document. With 4 as the largest lane id, two lanes made there take 5 and 6 and leave the
    // counter at 7, which a stored 5 must not pull back.
    read.nextPadLaneId = std::max (counter ("nextPadLaneId", largest.padLane), read.nextPadLaneId);
    read.nextPadClipId = counter ("nextPadClipId", largest.padClip);
    read.nextSequenceBlockId = counter ("nextSequenceBlockId", largest.sequenceBlock);
    read.nextLocalPhraseId = counter ("nextLocalPhraseId", largest.localPhrase);
    read.nextLocalEventId = counter ("nextLocalEventId", largest.localEvent);
    read.nextAudioLaneId = counter ("nextAudioLaneId", largest.audioLane);
    read.nextAudioClipId = counter ("nextAudioClipId", largest.audioClip);
    read.nextMidiClipId = counter ("nextMidiClipId", largest.midiClip);
    read.nextMidiNoteId = counter ("nextMidiNoteId", largest.midiNote);

    // Carries the live revision across the move, so the count goes on from its current value
    // instead of from that of the fresh arrangement.
    read.revisionNumber = revisionNumber;
    *this = std::move (read);
    // Comes after the move so that it acts on the new contents: a load counts as a change even
    // when the document equals what was there before.
    incrementRevision();
    return true;
}

} // namespace qo::sequencer
