/*
 * Reads the JSON documents of a Koala archive into one `KoalaProject`. The sampler and sequence
 * documents must be present and be objects; the song name and the mixer are optional. Odd values
 * inside them are mostly defaulted, limited or skipped, so a single bad pad or note does not stop
 * the import, but a project left without pads is refused. Sample names are loaded before pads,
 * because a pad without a label takes its name from them. Sequences without usable notes are
 * dropped and the rest renumbered, and the current position is translated to match.
 */
#include "project/foreign/KoalaProjectReader.h"

#include "project/foreign/ForeignJsonValues.h"
#include "project/foreign/ForeignZipEntries.h"
#include "project/foreign/ImportedSequencerState.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qo::project
{
namespace
{
    const juce::String koalaReaderLabel ("Koala project");
    constexpr int maxSequences = 99;
    /** Far past the 64 bars a sequence can hold, far below what a double rounds badly. */
    constexpr double maxNoteTicks = 1.0e12;

    [[noreturn]] void failKoalaRead (const char* message)
    {
        throw std::runtime_error (message);
    }

    /** round(value x 96 / 4096), halves away from zero, within 0..maxNoteTicks. */
    std::int64_t fileUnitsToTicks (double value)
    {
        // 4096 file units make 96 ticks, so 1024 gives 24, and 100 gives 2.34, rounded to 2. NaN
        // is replaced first because clamping would pass it on to the integer cast.
        const auto ticks = std::round (value * 96.0 / 4096.0);
        return static_cast<std::int64_t> (std::clamp (std::isnan (ticks) ? 0.0 : ticks, 0.0, maxNoteTicks));
    }

    // NaN becomes the low bound. Both bounds must fit an int, as the cast relies on them.
    int roundedWithin (double value, double low, double high)
    {
        const auto rounded = std::round (value);
        return static_cast<int> (std::clamp (std::isnan (rounded) ? low : rounded, low, high));
    }

    juce::String fallbackSampleName (int sampleId)
    {
        return "Koala Sample " + juce::String (sampleId);
    }

    /** An optional document: void when the archive has no such entry. */
    juce::var readOptionalJson (BoundedZipArchive& archive, const char* entryPath, std::int64_t maxJsonBytes)
    {
        // Only absence is tolerated: an entry that exists is read through the same call as the
        // required documents.
        if (archive.findEntry (entryPath) < 0)
            return {};

        return readZipJson (archive, entryPath, koalaReaderLabel, maxJsonBytes);
    }
} // namespace

void readKoalaSampleNames (KoalaProject& project, const juce::var& sampler)
{
    // A missing or non-array list leaves the names empty, and pads then use their label or the
    // numbered fallback.
    const auto* samples = sampler["samples"].getArray();

    if (samples == nullptr)
        return;

    for (const auto& sample : *samples)
    {
        if (! isJsonObject (sample))
            continue;

        const auto id = readJsonInt (sample, "id", -1);

        if (id < 0)
            continue;

        const auto& metadata = sample["metadata"];
        juce::String name;

        if (isJsonObject (metadata))
        {
            name = pathLeafName (readJsonText (metadata, "originalPath"));

            if (name.isEmpty())
                name = readJsonText (metadata, "source");
        }

        // When an id occurs twice, the later entry replaces the earlier one.
        project.sampleNames[id] = name.isNotEmpty() ? name : fallbackSampleName (id);
    }
}

void readKoalaPads (KoalaProject& project, const juce::var& sampler)
{
    const auto* pads = sampler["pads"].getArray();

    if (pads == nullptr)
        return;

    for (const auto& object : *pads)
    {
        if (! isJsonObject (object))
            continue;

        KoalaPad pad;
        pad.pad = readJsonInt (object, "pad", -1);
        pad.sampleId = readJsonInt (object, "sampleId", -1);
        const auto& type = object["type"];

        // A pad needs a number within 0..63, a sample id and the type "sample"; others are skipped
        // without an error. The -1 defaults make missing numbers fail this test.
        if (pad.pad < 0 || pad.pad >= koalaPadCount || pad.sampleId < 0 || ! type.isString() ||
            type.toString() != "sample")
            continue;

        pad.label = readJsonText (object, "label");
        // Negative positions become 0. A missing end is also 0, which the converter treats as an
        // unusable range when it picks the region.
        pad.start = std::max (0, readJsonInt (object, "start", 0));
        pad.end = std::max (0, readJsonInt (object, "end", 0));
        pad.pitch = readJsonDouble (object, "pitch", 0.0);
        pad.vol = readJsonDouble (object, "vol", 1.0);
        pad.pan = readJsonDouble (object, "pan", 0.5);
        pad.attack = std::max (0.0, readJsonDouble (object, "attack", 0.0));
        pad.release = std::max (0.0, readJsonDouble (object, "release", 0.0));
        // Unlike the times around it, this keeps its -1 default; the converter limits it once the
        // sample's length is known.
        pad.loopPoint = readJsonDouble (object, "loopPoint", -1.0);
        pad.xfade = std::max (0.0, readJsonDouble (object, "xfade", 0.0));
        pad.chokeGroup = readJsonInt (object, "chokeGroup", 0);
        pad.oneshot = readJsonBool (object, "oneshot", true);
        pad.reverse = readJsonBool (object, "reverse", false);
        pad.looping = readJsonBool (object, "looping", false);
        pad.muted = readJsonBool (object, "muted", false);

        // This lookup sees only what `readKoalaSampleNames` has stored, so that call must come
        // first.
        const auto sampleName = project.sampleNames.find (pad.sampleId);
        pad.name = pad.label.isNotEmpty() ? pad.label
                   : sampleName != project.sampleNames.end() && sampleName->second.isNotEmpty()
                       ? sampleName->second
                       : fallbackSampleName (pad.sampleId);

        // The last entry for a pad number wins, and later passes visit pads by number, not in file
        // order.
        project.pads[pad.pad] = pad;
    }
}

ImportedNoteEvent readKoalaNote (const juce::var& note)
{
    ImportedNoteEvent event;
    // A missing number stays -1; the note is still returned, and `readKoalaSequences` discards it.
    event.padIndex = readJsonInt (note, "num", -1);
    event.startTick = fileUnitsToTicks (readJsonDouble (note, "timeOffset", 0.0));
    // A missing length means 1024 units, or 24 ticks. A length that rounds to 0 is raised to 1
    // tick.
    event.lengthTicks = std::max<std::int64_t> (1, fileUnitsToTicks (readJsonDouble (note, "length", 1024.0)));
    event.velocity = roundedWithin (readJsonDouble (note, "vel", 100.0), 1.0, 127.0);

    const auto pan = readJsonDouble (note, "pan", 0.0);
    // Pan outside -1..1, or NaN, becomes centre instead of the nearest edge; -0.25 gives -25.
    event.panPercent = pan >= -1.0 && pan <= 1.0 ? static_cast<int> (std::round (pan * 100.0)) : 0;

    const auto pitch = std::round (readJsonDouble (note, "pitch", 0.0));
    // Pitch is an offset from key 60, so 3 gives key 63 and -70 stops at 0.
    event.key = static_cast<int> (std::clamp (std::isnan (pitch) ? 0.0 : pitch + 60.0, 0.0, 127.0));
    return event;
}

void readKoalaSequences (KoalaProject& project, const juce::var& sequence)
{
    project.tempoBpm = std::clamp (readJsonDouble (sequence, "bpm", 120.0), 20.0, 320.0);
    project.beatsPerBar = std::clamp (readJsonInt (sequence, "beatsPerBar", 4), 1, 16);
    project.currentSequence = std::clamp (readJsonInt (sequence, "currSequenceId", 1), 1, maxSequences);

    // Two scales are accepted. Above 1 the value is already a percentage; otherwise 0..1 maps onto
    // 50..75, so 0.5 gives 12.5, rounded to 13, and ends as 63.
    const auto swing = readJsonDouble (sequence, "swing", 0.0);
    const auto swingPercent = swing > 1.0 ? std::round (swing) : std::round (swing * 25.0) + 50.0;
    project.swingPercent = static_cast<int> (std::clamp (swingPercent, 50.0, 75.0));

    const auto* sequences = sequence["sequences"].getArray();

    if (sequences == nullptr)
        return;

    // Bars of the meter the patterns will be written in, so every kept note lies inside.
    const auto barTicks = koalaBarTicks (project.beatsPerBar);
    const auto minimumBars = koalaMinimumBars (project.beatsPerBar);
    // Maps a 1-based position in the file to the number the sequence gets once empty ones are
    // dropped.
    std::map<int, int> sequenceOfPosition;

    // The limit counts kept sequences, so empty positions do not use up any of the 99.
    for (int position = 1; position <= sequences->size() && static_cast<int> (project.sequences.size()) < maxSequences;
         ++position)
    {
        const auto& element = sequences->getReference (position - 1);
        const auto* notes = isJsonObject (element) && isJsonObject (element["noteSequence"]) &&
                                    isJsonObject (element["noteSequence"]["pattern"])
                                ? element["noteSequence"]["pattern"]["notes"].getArray()
                                : nullptr;

        if (notes == nullptr || notes->isEmpty())
            continue;

        ImportedSegment segment;

        for (const auto& note : *notes)
        {
            if (! isJsonObject (note))
                continue;

            const auto event = readKoalaNote (note);

            // Only the range is checked, so a note for a pad number that holds no sample is kept.
            if (event.padIndex >= 0 && event.padIndex < koalaPadCount)
                segment.events.push_back (event);
        }

        if (segment.events.empty())
            continue;

        // Length is measured by where the latest note starts; how long notes ring does not add
        // bars.
        std::int64_t lastStart = 0;

        for (const auto& event : segment.events)
            lastStart = std::max (lastStart, event.startTick);

        // The segment keeps its file position here, while its place in the list decides its
        // sequence number.
        segment.number = position;
        // The 23 extra ticks add a bar when the last note starts close to a bar's end. In 4/4,
        // with 384 ticks, a start at 360 gives 767 / 384 = 1 bar, and 361 gives 768 / 384 = 2.
        segment.bars =
            static_cast<int> (std::clamp<std::int64_t> ((lastStart + barTicks + 23) / barTicks, minimumBars, 64));
        project.sequences.push_back (std::move (segment));
        sequenceOfPosition[position] = static_cast<int> (project.sequences.size());
    }

    // If position 1 was empty and 2 and 3 were kept, a current position of 3 becomes sequence 2. A
    // dropped or unknown position selects 1.
    const auto current = sequenceOfPosition.find (project.currentSequence);
    project.currentSequence = current != sequenceOfPosition.end() ? current->second : 1;
}

void readKoalaMixer (KoalaProject& project, const juce::var& mixer)
{
    // Buses the document does not list stay at 0 dB, and entries past the fourth are ignored.
    project.busVolumes = {};

    if (const auto* buses = mixer["buses"].getArray())
        for (int bus = 0; bus < std::min (4, buses->size()); ++bus)
            if (const auto& object = buses->getReference (bus); isJsonObject (object))
                project.busVolumes[(size_t)bus] = readJsonDouble (object, "volume", 0.0);

    if (const auto& master = mixer["master"]; isJsonObject (master))
        project.masterVolume = readJsonDouble (master, "volume", 0.0);
}

KoalaProject readKoalaProject (BoundedZipArchive& archive, std::int64_t maxJsonBytes)
{
    requireOpenedArchive (archive, koalaReaderLabel);

    const auto sampler = readZipJson (archive, "sampler/sampler.json", koalaReaderLabel, maxJsonBytes);
    const auto sequence = readZipJson (archive, "sequence.json", koalaReaderLabel, maxJsonBytes);

    if (! isJsonObject (sampler) || ! isJsonObject (sequence))
        failKoalaRead ("Selected file is not a Koala project.");

    KoalaProject project;

    if (const auto song = readOptionalJson (archive, "song.json", maxJsonBytes); isJsonObject (song))
        project.projectName = readJsonText (song, "name");

    readKoalaSampleNames (project, sampler);
    readKoalaPads (project, sampler);
    readKoalaSequences (project, sequence);

    if (const auto mixer = readOptionalJson (archive, "mixer.json", maxJsonBytes); isJsonObject (mixer))
        readKoalaMixer (project, mixer);

    // Checked after filtering, so a file whose pads were all skipped is refused as well. Having no
    // sequences is accepted.
    if (project.pads.empty())
        failKoalaRead ("Koala project does not contain sample pads.");

    return project;
}

} // namespace qo::project
