/*
 * Reads the "config.json" of an opened archive into an `EspiProject` and streams the pad samples
 * to the scratch folder. `readEspiProject` fixes the order: transport and current segment first,
 * because the event times and the active sequence depend on them, then pads, segments and songs.
 * `readEspiSegments` renumbers the segments it keeps, and the map it returns lets the song steps
 * follow that renumbering. A project without a usable sample is refused only after the pads have
 * been read, since the sample lengths come from the extracted files.
 */
#include "project/foreign/EspiProjectReader.h"

#include "project/foreign/ForeignJsonValues.h"
#include "project/foreign/ForeignZipEntries.h"
#include "project/foreign/WavFileFacts.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qo::project
{
namespace
{
    const juce::String espiReaderLabel ("ESPI project");
    // Counts the segments kept, not the positions in the file, so skipped segments use up none of
    // it.
    constexpr int maxSegments = 99;
    // Four quarter notes of the 96 ticks that `readEspiEvent` scales to.
    constexpr std::int64_t barTicks = 384;
    /** Far past the 64 bars a segment can hold, far below what a double rounds badly. */
    constexpr double maxEventTick = 1.0e12;

    [[noreturn]] void failEspiRead (const char* message)
    {
        throw std::runtime_error (message);
    }

    // Pads 0 to 7 give "A" and 24 to 31 give "D"; the cap keeps larger indices at "D". Both the
    // default pad names and the archive paths are built from this letter.
    juce::String bankLetter (int padIndex)
    {
        if (padIndex < 0)
            return "A";

        return juce::String::charToString (
            static_cast<juce::juce_wchar> ('A' + std::min (padIndex / espiPadsPerBank, 3)));
    }

    juce::String defaultPadName (int padIndex)
    {
        return bankLetter (padIndex) + juce::String (padIndex % espiPadsPerBank + 1);
    }

    /** The text form of the property, or `fallback` when it is missing or null. */
    juce::String readTextOr (const juce::var& object, const char* key, const juce::String& fallback)
    {
        return object[key].isVoid() ? fallback : readJsonText (object, key);
    }

    // Takes two notations: above 1 the value is already a percentage, otherwise it is a fraction
    // spread over 50 to 75. So 0.5 gives round(12.5) + 50 = 63, 1.0 gives 75 and 62 stays 62.
    int swingPercentOf (double swing)
    {
        const auto percent = swing > 1.0 ? std::round (swing) : std::round (swing * 25.0) + 50.0;
        return static_cast<int> (std::clamp (percent, 50.0, 75.0));
    }

    void readEspiPad (EspiPad& pad, int index, const juce::var& object)
    {
        pad.index = index;
        pad.name = readTextOr (object, "name", defaultPadName (index));
        pad.audioChannel = readJsonInt (object, "audioChannel", index);
        pad.pitch = std::clamp (readJsonInt (object, "pitch", 0), -24, 24);
        pad.gain = std::clamp (readJsonDouble (object, "gain", 1.0), 0.0, 4.0);
        pad.pan = readJsonDouble (object, "pan", 0.0);
        pad.start = std::max (0, readJsonInt (object, "start", 0));
        pad.end = std::max (0, readJsonInt (object, "end", 0));
        pad.channelMode = readTextOr (object, "channelMode", "stereo");
        pad.playMode = readTextOr (object, "playMode", "one-shot");
    }

    // Rescales the time from the file's `ppq` to 96 ticks per quarter: 36 at ppq 24 becomes 144.
    // `ppq` must not be 0, which the clamp in `readEspiProject` ensures. A missing pad index
    // becomes -1, which `readEspiSegments` filters out.
    ImportedNoteEvent readEspiEvent (const juce::var& object, int ppq)
    {
        ImportedNoteEvent event;
        event.padIndex = readJsonInt (object, "padIndex", -1);

        const auto ticks = std::round (readJsonDouble (object, "time", 0.0) * 96.0 / ppq);
        // Text such as "1e999" reads as infinity, so the value is bounded before the cast, which
        // is undefined for a double that does not fit. NaN is tested separately because
        // `std::clamp` would let it through.
        event.startTick = static_cast<std::int64_t> (std::clamp (std::isnan (ticks) ? 0.0 : ticks, 0.0, maxEventTick));

        auto velocity = readJsonDouble (object, "velocity", 1.0);

        // Values from 0 to 1 are fractions of full velocity: 0.5 becomes 63.5 and rounds to 64,
        // and 1 becomes 127, not 1. A velocity of 0 ends up as 1 through the clamp below.
        if (velocity >= 0.0 && velocity <= 1.0)
            velocity *= 127.0;

        velocity = std::round (velocity);
        event.velocity = static_cast<int> (std::clamp (std::isnan (velocity) ? 1.0 : velocity, 1.0, 127.0));
        return event;
    }
} // namespace

// Pad index 10 looks for "bank-B/pad-3". The bank and pad part must match in case, unlike the
// extension, and the first match in archive order wins.
int findEspiPadSampleEntry (const BoundedZipArchive& archive, int padIndex)
{
    const auto prefix = "bank-" + bankLetter (padIndex) + "/pad-" + juce::String (padIndex % espiPadsPerBank + 1);
    const auto& entries = archive.getEntries();

    for (size_t index = 0; index < entries.size(); ++index)
    {
        const auto& name = entries[index].name;

        if (! name.endsWithIgnoreCase (".wav"))
            continue;

        // "bank-A/pad-1.wav" (the extension in any case) or "bank-A/pad-1-" + any text; never
        // "bank-A/pad-10.wav", whose pad number only begins like pad 1's.
        const bool plain = name.length() == prefix.length() + 4 && name.startsWith (prefix);

        if (plain || name.startsWith (prefix + "-"))
            return static_cast<int> (index);
    }

    return -1;
}

// Ends with exactly 32 pads whatever the array holds: surplus elements are ignored, and pads that
// are absent or not objects get defaults in the second loop.
void readEspiPads (EspiProject& project, BoundedZipArchive& archive, const juce::var& uiState,
                   const juce::File& scratch)
{
    project.pads.assign (espiPadCount, EspiPad{});

    if (const auto* pads = uiState["pads"].getArray())
    {
        for (int index = 0; index < std::min (espiPadCount, pads->size()); ++index)
        {
            const auto& object = pads->getReference (index);

            if (! isJsonObject (object))
                continue;

            auto& pad = project.pads[(size_t)index];
            readEspiPad (pad, index, object);

            const auto entry = findEspiPadSampleEntry (archive, index);

            if (entry < 0)
                continue;

            pad.sampleEntry = archive.getEntries()[(size_t)entry].name;
            // Naming the file by pad index keeps the scratch files of different pads apart,
            // whatever the archive calls them.
            pad.sampleFile = scratch.getChildFile ("pad-" + juce::String (index) + ".wav");
            copyZipEntryToFile (archive, entry, pad.sampleFile, espiReaderLabel,
                                "Could not write ESPI sample into the project package.");

            // The facts are read from the extracted file, so the copy has to come first. When they
            // are not valid the length stays 0, `isSamplePad` is false and the pad counts as
            // having no sample.
            if (const auto facts = readWavFileFacts (pad.sampleFile); facts.valid)
            {
                pad.sampleRate = facts.sampleRate;
                pad.numChannels = facts.numChannels;
                pad.lengthInSamples = facts.lengthInSamples;
                pad.durationSeconds = facts.durationSeconds;
            }
        }
    }

    for (int index = 0; index < espiPadCount; ++index)
    {
        auto& pad = project.pads[(size_t)index];

        // An index still at -1 marks a pad that the loop above did not fill.
        if (pad.index >= 0)
            continue;

        pad.index = index;
        pad.name = defaultPadName (index);
        pad.audioChannel = index;
    }
}

// Segment numbers count every position in the file, sequence numbers only the segments kept. If
// the second of three segments has no usable event, segment 3 becomes sequence 2 and the map holds
// 1 to 1 and 3 to 2.
std::map<int, int> readEspiSegments (EspiProject& project, const juce::var& sequencer)
{
    std::map<int, int> sequenceOfSegment;
    const auto* segments = sequencer["segments"].getArray();

    for (int position = 0;
         segments != nullptr && position < segments->size() && static_cast<int> (project.segments.size()) < maxSegments;
         ++position)
    {
        const auto& object = segments->getReference (position);
        const auto* events = isJsonObject (object) ? object["events"].getArray() : nullptr;

        if (events == nullptr || events->isEmpty())
            continue;

        ImportedSegment segment;

        for (const auto& eventObject : *events)
        {
            if (! isJsonObject (eventObject))
                continue;

            const auto event = readEspiEvent (eventObject, project.ppq);

            if (event.padIndex >= 0 && event.padIndex < espiPadCount)
                segment.events.push_back (event);
        }

        if (segment.events.empty())
            continue;

        // Orders by time, then pad; events equal in both keep their file order. The bar count
        // below relies on the last element being the latest event.
        std::stable_sort (segment.events.begin(), segment.events.end(),
                          [] (const ImportedNoteEvent& a, const ImportedNoteEvent& b)
                          { return a.startTick != b.startTick ? a.startTick < b.startTick : a.padIndex < b.padIndex; });

        const auto lastStart = segment.events.back().startTick;
        // Rounds up to whole bars with some room after the last start: a start at tick 360 gives
        // 767 / 384 = 1 bar, 361 gives 768 / 384 = 2.
        const auto holdingBars = static_cast<int> (std::clamp<std::int64_t> ((lastStart + 407) / barTicks, 1, 64));
        const auto writtenBars = std::clamp (readJsonInt (object, "lengthBars", 0), 1, 64);
        // The written length can extend a segment but never cut it below the bars its events need;
        // a missing "lengthBars" counts as 1.
        segment.bars = std::max (holdingBars, writtenBars);
        segment.number = position + 1;

        project.segments.push_back (std::move (segment));
        // Taken after the push, so the size is the 1-based sequence number of the segment just
        // added.
        sequenceOfSegment[position + 1] = static_cast<int> (project.segments.size());
    }

    // Falls back to sequence 1 when the current segment was skipped or does not exist.
    const auto current = sequenceOfSegment.find (project.currentSegment);
    project.activeSequenceNumber = current != sequenceOfSegment.end() ? current->second : 1;
    return sequenceOfSegment;
}

// Steps are visited in ascending step number, since the map is sorted. A step whose segment was
// not kept is dropped and the later ones close up. Returning false tells `readEspiSongs` to try
// its next source.
bool readEspiSongSteps (EspiProject& project, const juce::var& song, const std::map<int, int>& sequenceOfSegment)
{
    const auto steps = readPositiveIntMap (song["songSteps"]);

    if (steps.empty())
        return false;

    const auto repeats = readPositiveIntMap (song["stepRepeats"]);

    for (const auto& [step, segmentNumber] : steps)
    {
        const auto sequence = sequenceOfSegment.find (segmentNumber);

        if (sequence == sequenceOfSegment.end())
            continue;

        // Repeats are looked up by the original step number, so dropped steps do not shift them; a
        // step without an entry plays once.
        const auto repeat = repeats.find (step);
        project.songSteps.push_back ({sequence->second, repeat != repeats.end() ? std::max (1, repeat->second) : 1});
    }

    return ! project.songSteps.empty();
}

// Tries up to three places and stops at the first that yields a step: the current song in
// "allSongs", then "songEdit" beside it, then "songEdit" directly under "uiState". If none does,
// `songSteps` stays empty, which is not an error.
void readEspiSongs (EspiProject& project, const juce::var& uiState, const std::map<int, int>& sequenceOfSegment)
{
    const auto& core = uiState["core"];
    const auto currentSong = isJsonObject (core) ? readJsonInt (core, "currSong", 0) : 0;
    const auto& interaction = uiState["uiInteraction"];

    if (isJsonObject (interaction))
    {
        if (auto* allSongs = interaction["allSongs"].getDynamicObject())
        {
            for (const auto& property : allSongs->getProperties())
            {
                if (property.name.toString() != juce::String (currentSong))
                    continue;

                if (isJsonObject (property.value) && readEspiSongSteps (project, property.value, sequenceOfSegment))
                    return;

                // The current song was found but gave no steps, so the search goes on with
                // "songEdit" rather than with other songs.
                break;
            }
        }

        if (isJsonObject (interaction["songEdit"]) &&
            readEspiSongSteps (project, interaction["songEdit"], sequenceOfSegment))
            return;
    }

    if (isJsonObject (uiState["songEdit"]))
        readEspiSongSteps (project, uiState["songEdit"], sequenceOfSegment);
}

EspiProject readEspiProject (BoundedZipArchive& archive, const juce::File& scratch, std::int64_t maxJsonBytes)
{
    requireOpenedArchive (archive, espiReaderLabel);

    const auto config = readZipJson (archive, "config.json", espiReaderLabel, maxJsonBytes);

    if (! isJsonObject (config))
        failEspiRead ("Selected file is not an ESPI project.");

    const auto& uiState = config["uiState"];

    if (! isJsonObject (uiState))
        failEspiRead ("ESPI project is missing uiState.");

    EspiProject project;

    if (const auto& transport = uiState["transport"]; isJsonObject (transport))
    {
        project.tempoBpm = std::clamp (readJsonDouble (transport, "bpm", 120.0), 20.0, 320.0);
        // Must be set before the segments are read, because each event time is divided by it.
        project.ppq = std::clamp (readJsonInt (transport, "ppq", 24), 1, 960);
        project.swingPercent = swingPercentOf (readJsonDouble (transport, "swing", 50.0));
        project.songMode = readJsonBool (transport, "isSongMode", false);
    }

    if (const auto& core = uiState["core"]; isJsonObject (core))
        project.currentSegment = std::max (1, readJsonInt (core, "currSeg", 1));

    readEspiPads (project, archive, uiState, scratch);

    if (const auto& sequencer = config["sequencer"]; isJsonObject (sequencer))
    {
        const auto sequenceOfSegment = readEspiSegments (project, sequencer);
        readEspiSongs (project, uiState, sequenceOfSegment);
    }

    if (std::none_of (project.pads.begin(), project.pads.end(), [] (const EspiPad& pad) { return pad.isSamplePad(); }))
        failEspiRead ("ESPI project does not contain sample pads.");

    // The converter selects the song as playback target whenever steps exist, so they are dropped
    // when the file was not in song mode.
    if (! project.songMode)
        project.songSteps.clear();

    return project;
}

} // namespace qo::project
