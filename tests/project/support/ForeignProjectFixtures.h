#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

/*
    Generators of the three foreign project formats, written from their
    descriptions (no file of the other programs is used): small PCM WAV files,
    zip archives written byte by byte (so that tests can forge declared sizes,
    names and damaged entries), the ".espi" and ".koala" archives with their
    JSON documents, and ".ostra" XML with embedded samples in JUCE's
    MemoryBlock base-64 form.

    Header-only: the project tests, the runtime tests, the fuzzer and the
    benchmark compile it each.
*/
namespace qo::test::foreign
{

//==============================================================================
// JSON values

/** An object of the given properties, in order. */
inline juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* made = new juce::DynamicObject();
    const juce::var result (made);

    for (const auto& [name, value] : properties)
        made->setProperty (name, value);

    return result;
}

inline juce::var array (std::initializer_list<juce::var> values)
{
    return juce::Array<juce::var> (values);
}

inline std::string jsonText (const juce::var& value)
{
    return juce::JSON::toString (value, true).toStdString();
}

//==============================================================================
// WAV

inline void appendLittleEndian (std::string& bytes, std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back (static_cast<char> ((value >> (8 * i)) & 0xffu));
}

/** A PCM WAV file of a quiet ramp: "RIFF", "fmt " (16 bytes), "data". */
inline std::string wavBytes (int channels = 2, int sampleRate = 44100, int frames = 4410, int bitsPerSample = 16)
{
    const auto bytesPerFrame = static_cast<std::uint32_t> (bitsPerSample / 8 * channels);
    const auto dataBytes = bytesPerFrame * static_cast<std::uint32_t> (frames);
    std::string bytes = "RIFF";
    appendLittleEndian (bytes, 4 + 24 + 8 + dataBytes + (dataBytes & 1u), 4);
    bytes += "WAVEfmt ";
    appendLittleEndian (bytes, 16, 4);
    appendLittleEndian (bytes, 1, 2);
    appendLittleEndian (bytes, static_cast<std::uint64_t> (channels), 2);
    appendLittleEndian (bytes, static_cast<std::uint64_t> (sampleRate), 4);
    appendLittleEndian (bytes, static_cast<std::uint64_t> (sampleRate) * bytesPerFrame, 4);
    appendLittleEndian (bytes, bytesPerFrame, 2);
    appendLittleEndian (bytes, static_cast<std::uint64_t> (bitsPerSample), 2);
    bytes += "data";
    appendLittleEndian (bytes, dataBytes, 4);

    for (std::uint32_t i = 0; i < dataBytes; ++i)
        bytes.push_back (static_cast<char> ((i * 7u) & 0x3fu));

    if ((dataBytes & 1u) != 0)
        bytes.push_back (0);

    return bytes;
}

//==============================================================================
// Zip

struct ZipEntrySpec
{
    std::string name;
    std::string bytes;
    bool deflate = true;
    /** The uncompressed size written into the headers; the true size when empty. */
    std::optional<std::uint32_t> declaredSize = {};
};

inline std::uint32_t crc32Of (const std::string& bytes)
{
    static const auto table = []
    {
        std::array<std::uint32_t, 256> t{};

        for (std::uint32_t n = 0; n < 256; ++n)
        {
            auto c = n;

            for (int k = 0; k < 8; ++k)
                c = (c & 1u) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;

            t[n] = c;
        }

        return t;
    }();

    std::uint32_t crc = 0xffffffffu;

    for (const auto c : bytes)
        crc = table[(crc ^ static_cast<std::uint8_t> (c)) & 0xffu] ^ (crc >> 8);

    return crc ^ 0xffffffffu;
}

inline std::string rawDeflate (const std::string& bytes, int level = 6)
{
    juce::MemoryOutputStream compressed;

    {
        juce::GZIPCompressorOutputStream deflater (compressed, level, juce::GZIPCompressorOutputStream::windowBitsRaw);
        deflater.write (bytes.data(), bytes.size());
        deflater.flush();
    }

    return std::string (static_cast<const char*> (compressed.getData()), compressed.getDataSize());
}

/** A zip archive of the entries in order, each stored or deflated. */
inline std::string zipBytes (const std::vector<ZipEntrySpec>& entries, int deflateLevel = 6)
{
    std::string archive;
    std::string directory;

    for (const auto& entry : entries)
    {
        const auto data = entry.deflate ? rawDeflate (entry.bytes, deflateLevel) : entry.bytes;
        const auto declared = entry.declaredSize.value_or (static_cast<std::uint32_t> (entry.bytes.size()));
        const auto crc = crc32Of (entry.bytes);
        const auto offset = static_cast<std::uint32_t> (archive.size());
        const auto method = entry.deflate ? 8u : 0u;

        appendLittleEndian (archive, 0x04034b50u, 4);
        appendLittleEndian (archive, 20, 2);
        appendLittleEndian (archive, 0, 2);
        appendLittleEndian (archive, method, 2);
        appendLittleEndian (archive, 0, 4); // time and date
        appendLittleEndian (archive, crc, 4);
        appendLittleEndian (archive, data.size(), 4);
        appendLittleEndian (archive, declared, 4);
        appendLittleEndian (archive, entry.name.size(), 2);
        appendLittleEndian (archive, 0, 2);
        archive += entry.name;
        archive += data;

        appendLittleEndian (directory, 0x02014b50u, 4);
        appendLittleEndian (directory, 20, 2);
        appendLittleEndian (directory, 20, 2);
        appendLittleEndian (directory, 0, 2);
        appendLittleEndian (directory, method, 2);
        appendLittleEndian (directory, 0, 4);
        appendLittleEndian (directory, crc, 4);
        appendLittleEndian (directory, data.size(), 4);
        appendLittleEndian (directory, declared, 4);
        appendLittleEndian (directory, entry.name.size(), 2);
        appendLittleEndian (directory, 0, 2); // extra
        appendLittleEndian (directory, 0, 2); // comment
        appendLittleEndian (directory, 0, 2); // disk
        appendLittleEndian (directory, 0, 2); // internal attributes
        appendLittleEndian (directory, 0, 4); // external attributes
        appendLittleEndian (directory, offset, 4);
        directory += entry.name;
    }

    const auto directoryOffset = static_cast<std::uint32_t> (archive.size());
    archive += directory;
    appendLittleEndian (archive, 0x06054b50u, 4);
    appendLittleEndian (archive, 0, 4);
    appendLittleEndian (archive, entries.size(), 2);
    appendLittleEndian (archive, entries.size(), 2);
    appendLittleEndian (archive, directory.size(), 4);
    appendLittleEndian (archive, directoryOffset, 4);
    appendLittleEndian (archive, 0, 2);
    return archive;
}

inline juce::File writeBytesTo (const juce::File& file, const std::string& bytes)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithData (bytes.data(), bytes.size());
    return file;
}

//==============================================================================
// ESPI

/** The archive path of an ESPI pad's WAV: "bank-" + letter + "/pad-" + number + ".wav". */
inline std::string espiSampleEntry (int padIndex, const std::string& suffix = {})
{
    return "bank-" + std::string (1, static_cast<char> ('A' + padIndex / 8)) + "/pad-" +
           std::to_string (padIndex % 8 + 1) + suffix + ".wav";
}

/** An ".espi" archive: "config.json" from `config` and the other entries. */
struct EspiFixture
{
    EspiFixture()
    {
        config = object ({{"uiState", object ({{"transport", object ({{"bpm", 120}, {"ppq", 96}})},
                                               {"core", object ({{"currSeg", 1}})},
                                               {"pads", juce::Array<juce::var>()}})},
                          {"sequencer", object ({{"segments", juce::Array<juce::var>()}})}});
    }

    /** Pad `index` described by `pad` (an object), with a WAV of `frames` frames at its entry. */
    EspiFixture& withPad (int index, juce::var pad, int frames = 4410, std::string entry = {})
    {
        auto* pads = config["uiState"]["pads"].getArray();

        while (pads->size() <= index)
            pads->add (juce::var());

        pads->set (index, pad);

        if (frames > 0)
            entries.push_back ({entry.empty() ? espiSampleEntry (index) : entry, wavBytes (2, 44100, frames)});

        return *this;
    }

    /** A segment of `events` (each an object with "padIndex", "time", "velocity"). */
    EspiFixture& withSegment (juce::Array<juce::var> events, int lengthBars = 0)
    {
        config["sequencer"]["segments"].getArray()->add (object ({{"events", events}, {"lengthBars", lengthBars}}));
        return *this;
    }

    juce::var& uiState() { return *config.getDynamicObject()->getProperties().getVarPointer ("uiState"); }

    std::string bytes() const
    {
        std::vector<ZipEntrySpec> all{{"config.json", jsonText (config)}};
        all.insert (all.end(), entries.begin(), entries.end());
        return zipBytes (all);
    }

    juce::File writeTo (const juce::File& file) const { return writeBytesTo (file, bytes()); }

    juce::var config;
    std::vector<ZipEntrySpec> entries;
};

/** A typical ESPI project: kick and snare on A1 and A2, a hat on B1, two segments and a song. */
inline EspiFixture typicalEspiProject()
{
    EspiFixture espi;
    espi.uiState().getDynamicObject()->setProperty (
        "transport", object ({{"bpm", 96}, {"ppq", 96}, {"swing", 0.5}, {"isSongMode", true}}));
    espi.withPad (0, object ({{"name", "Kick"}}))
        .withPad (1, object ({{"name", "Snare"}, {"gain", 0.5}}))
        .withPad (8, object ({{"name", "Hat"}, {"pan", -0.5}}));

    juce::Array<juce::var> first, second;

    for (int step = 0; step < 16; ++step)
    {
        first.add (object ({{"padIndex", step % 4 == 0 ? 0 : 8}, {"time", step * 24}, {"velocity", 0.8}}));
        second.add (object ({{"padIndex", step % 8 == 4 ? 1 : 8}, {"time", step * 24}, {"velocity", 1}}));
    }

    espi.withSegment (first).withSegment (second, 2);
    espi.uiState().getDynamicObject()->setProperty (
        "songEdit", object ({{"songSteps", array ({1, 2, 1})}, {"stepRepeats", array ({2, 1, 1})}}));
    return espi;
}

//==============================================================================
// Koala

/** A ".koala" archive: its four documents and the samples. */
struct KoalaFixture
{
    KoalaFixture()
    {
        sampler = object ({{"samples", juce::Array<juce::var>()}, {"pads", juce::Array<juce::var>()}});
        sequence = object ({{"bpm", 120}, {"beatsPerBar", 4}, {"sequences", juce::Array<juce::var>()}});
    }

    /** Sample `id` named after `originalPath`, with a WAV of `frames` frames. */
    KoalaFixture& withSample (int id, const juce::String& originalPath, int frames = 4410)
    {
        sampler["samples"].getArray()->add (
            object ({{"id", id}, {"metadata", object ({{"originalPath", originalPath}})}}));

        if (frames > 0)
            samples.push_back ({"sampler/" + std::to_string (id) + ".wav", wavBytes (2, 44100, frames)});

        return *this;
    }

    /** A pad element; "type" "sample" unless `pad` says otherwise. */
    KoalaFixture& withPad (juce::var pad)
    {
        if (! pad.hasProperty ("type"))
            pad.getDynamicObject()->setProperty ("type", "sample");

        sampler["pads"].getArray()->add (pad);
        return *this;
    }

    /** A sequence of `notes` (each an object with "num", "timeOffset", ...). */
    KoalaFixture& withSequence (juce::Array<juce::var> notes)
    {
        sequence["sequences"].getArray()->add (
            object ({{"noteSequence", object ({{"pattern", object ({{"notes", notes}})}})}}));
        return *this;
    }

    std::string bytes() const
    {
        std::vector<ZipEntrySpec> all{{"sampler/sampler.json", jsonText (sampler)},
                                      {"sequence.json", jsonText (sequence)}};

        if (! song.isVoid())
            all.push_back ({"song.json", jsonText (song)});

        if (! mixer.isVoid())
            all.push_back ({"mixer.json", jsonText (mixer)});

        all.insert (all.end(), samples.begin(), samples.end());
        return zipBytes (all);
    }

    juce::File writeTo (const juce::File& file) const { return writeBytesTo (file, bytes()); }

    juce::var sampler, sequence, song, mixer;
    std::vector<ZipEntrySpec> samples;
};

/** A typical Koala project: two samples on three pads, one sequence, a name and a mixer. */
inline KoalaFixture typicalKoalaProject()
{
    KoalaFixture koala;
    koala.withSample (3, "C:\\Samples\\Kick.wav").withSample (7, "/drums/snare.wav");
    koala.withPad (object ({{"pad", 0}, {"sampleId", 3}}))
        .withPad (object ({{"pad", 1}, {"sampleId", 7}, {"label", "Snare"}}))
        .withPad (object ({{"pad", 17}, {"sampleId", 7}, {"vol", 0.5}}));

    juce::Array<juce::var> notes;

    for (int step = 0; step < 8; ++step)
        notes.add (object ({{"num", step % 2 == 0 ? 0 : 17}, {"timeOffset", step * 2048}, {"vel", 90}}));

    koala.withSequence (notes);
    koala.song = object ({{"name", "Koala Groove"}});
    koala.mixer = object ({{"buses", array ({object ({{"volume", -3}})})}, {"master", object ({{"volume", -1}})}});
    return koala;
}

//==============================================================================
// OSTRA

/** A byte block in JUCE's MemoryBlock base-64 form. */
inline juce::String ostraBase64 (const std::string& bytes)
{
    return juce::MemoryBlock (bytes.data(), bytes.size()).toBase64Encoding();
}

/** An ".ostra" document: attributes of each element by name, written as XML. */
struct OstraFixture
{
    using Attributes = std::vector<std::pair<juce::String, juce::String>>;

    OstraFixture()
    {
        for (int pad = 0; pad < 32; ++pad)
            pads.push_back ({});
    }

    /** Pad slot `index` (0-based) playing a WAV of `frames` frames. */
    OstraFixture& withSample (int index, const juce::String& name, int frames = 4410)
    {
        auto& pad = pads[(size_t)index];
        pad.push_back ({"sampleName", name});
        pad.push_back ({"lengthInSamples", juce::String (frames)});
        pad.push_back ({"durationSeconds", juce::String (frames / 44100.0)});
        pad.push_back ({"embeddedSampleData", ostraBase64 (wavBytes (2, 44100, frames))});
        return *this;
    }

    /** A pattern slot with `steps` steps whose mask rows are on at the given steps. */
    OstraFixture& withPatternSlot (int steps, const std::map<int, std::vector<int>>& onStepsByRow,
                                   Attributes extra = {})
    {
        Attributes slot{{"patternStepCount", juce::String (steps)}};

        for (const auto& [row, onSteps] : onStepsByRow)
        {
            std::string mask (static_cast<size_t> (steps), '\0');

            for (const auto step : onSteps)
                mask[(size_t)step] = 1;

            slot.push_back ({"patternRowMask" + juce::String (row), ostraBase64 (mask)});
        }

        slot.insert (slot.end(), extra.begin(), extra.end());
        patternSlots.push_back (slot);
        return *this;
    }

    juce::String text() const
    {
        juce::XmlElement root ("OSTRAState");
        auto* parameters = root.createNewChildElement ("Parameters");

        for (const auto& [id, value] : params)
        {
            auto* param = parameters->createNewChildElement ("PARAM");
            param->setAttribute ("id", id);
            param->setAttribute ("value", value);
        }

        auto* state = root.createNewChildElement ("ProjectState");
        const auto fill = [] (juce::XmlElement& element, const Attributes& attributes)
        {
            for (const auto& [name, value] : attributes)
                element.setAttribute (name, value);
        };

        auto* padList = state->createNewChildElement ("Pads");

        for (const auto& pad : pads)
            fill (*padList->createNewChildElement ("Pad"), pad);

        auto* pattern = state->createNewChildElement ("Pattern");

        for (const auto& slot : patternSlots)
            fill (*pattern->createNewChildElement ("PatternSlot"), slot);

        auto* song = state->createNewChildElement ("Song");

        for (const auto& [index, repeats] : songEntries)
        {
            auto* entry = song->createNewChildElement ("SongEntry");
            entry->setAttribute ("songPatternIndex", index);
            entry->setAttribute ("songRepeatCount", repeats);
        }

        if (! uiState.empty())
            fill (*root.createNewChildElement ("UiState"), uiState);

        return root.toString();
    }

    juce::File writeTo (const juce::File& file) const { return writeBytesTo (file, text().toStdString()); }

    std::vector<std::pair<juce::String, juce::String>> params;
    std::vector<Attributes> pads;
    std::vector<Attributes> patternSlots;
    std::vector<std::pair<int, int>> songEntries;
    Attributes uiState;
};

/** A typical OSTRA project: three sampled pads, a reverb, a choked bank and two slots. */
inline OstraFixture typicalOstraProject()
{
    OstraFixture ostra;
    ostra.params.push_back ({"manualBpm", "128"});
    ostra.withSample (0, "Kick").withSample (1, "Snare").withSample (9, "Hat");
    ostra.pads[1].push_back ({"effectPageControl1", "0.9"});
    ostra.withPatternSlot (16, {{0, {0, 4, 8, 12}}, {1, {4, 12}}, {9, {2, 6, 10, 14}}});
    ostra.withPatternSlot (32, {{0, {0, 16}}});
    ostra.songEntries = {{0, 2}, {1, 1}};
    ostra.uiState = {{"bankBChokeEnabled", "1"}};
    return ostra;
}

} // namespace qo::test::foreign
