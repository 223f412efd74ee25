/*
 * Builds a four-group project from a parsed OSTRA state, writing sample files on the way.
 * `convertOstraProject` walks the pads in order; for each pad with a sample it looks up or stores
 * the asset, lays the pad's own region, pitch and modes over it, then sets mute group, level and
 * insert chain on the track. The bank and master chains and the sequencer state follow once the
 * pads are done. The pads' sample text is a view, so its owner must stay alive through the call. A
 * throw midway leaves the files already written in the staging package.
 */
#include "project/foreign/OstraProjectConverter.h"

#include "domain/PlaybackTarget.h"
#include "domain/ProjectFactory.h"
#include "project/AtomicFileWriter.h"
#include "project/foreign/ImportedAssetFiles.h"
#include "project/foreign/OstraBase64.h"
#include "project/foreign/OstraInsertMapping.h"
#include "project/foreign/OstraSequencerState.h"
#include "project/foreign/WavFileFacts.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace qo::project
{
namespace
{
    struct StoredAsset
    {
        domain::AudioAssetReference reference;
        domain::AudioSampleMetadata metadata;
    };

    /** Characters (code points) of UTF-8 text: every byte that does not continue a sequence. */
    std::int64_t codePointCount (std::string_view text)
    {
        std::int64_t count = 0;

        for (const auto c : text)
            count += (static_cast<unsigned char> (c) & 0xc0u) != 0x80u ? 1 : 0;

        return count;
    }

    juce::String assetKeyOf (const OstraPad& pad)
    {
        // What makes two pads' samples equal: id (or else name), length and the number of
        // characters of sample text, not the text itself. An id "kick" with 22050 samples and
        // 60000 characters gives "kick:22050:60000".
        return (pad.sampleAssetId.isNotEmpty() ? pad.sampleAssetId : pad.sampleName) + ":" +
               juce::String (pad.lengthInSamples) + ":" + juce::String (codePointCount (pad.embeddedSampleData));
    }

    /** The header's facts with the pad's own counts where the header says nothing. */
    domain::AudioSampleMetadata metadataOf (const juce::MemoryBlock& bytes, const OstraPad& pad)
    {
        const auto facts = readWavFileFacts (bytes.getData(), bytes.getSize());
        domain::AudioSampleMetadata metadata;

        if (facts.valid)
            metadata = {facts.sampleRate, facts.numChannels, facts.lengthInSamples, facts.durationSeconds};

        if (metadata.lengthInSamples <= 0)
            metadata.lengthInSamples = pad.lengthInSamples;

        if (metadata.durationSeconds <= 0.0)
            metadata.durationSeconds = pad.durationSeconds;

        // Comes after the two fallbacks because it divides their results: 22050 samples over 0.5 s
        // give 44100. Without a duration the rate stays as it is.
        if (metadata.sampleRate <= 0.0 && metadata.durationSeconds > 0.0)
            metadata.sampleRate = static_cast<double> (metadata.lengthInSamples) / metadata.durationSeconds;

        if (metadata.numChannels == 0)
            metadata.numChannels = 2;

        return metadata;
    }

    // Text without a "." throws before anything is written. The decoded bytes live in a local
    // block, so no more than one sample is held decoded at a time.
    StoredAsset storeSample (const OstraPad& pad, int padSlot, const juce::File& stagingPackage)
    {
        juce::MemoryBlock bytes;

        if (! decodeOstraBase64 (pad.embeddedSampleData, bytes))
            throw std::runtime_error ("Could not decode embedded OSTRA sample data.");

        const auto baseName = ostraAssetBaseName (pad, padSlot);
        const auto assetName = freeImportedAssetName (stagingPackage, baseName);
        const auto target = importedAssetFile (stagingPackage, assetName);

        if (! target.getParentDirectory().createDirectory().wasOk() ||
            ! writeFileAtomically (target, bytes.getData(), bytes.getSize()))
            throw std::runtime_error ("Could not write embedded OSTRA sample into the project package.");

        return {importedAssetReference (assetName, pad.sampleName.isNotEmpty() ? pad.sampleName : baseName),
                metadataOf (bytes, pad)};
    }

    // Mode 1, which the reader also gives for a missing attribute, and unknown modes are standard.
    domain::OstraRateMode rateModeOf (int qualityMode)
    {
        switch (qualityMode)
        {
        case 0:
            return domain::OstraRateMode::hifi;
        case 2:
            return domain::OstraRateMode::lofi;
        case 3:
            return domain::OstraRateMode::lofi2;
        default:
            return domain::OstraRateMode::standard;
        }
    }
} // namespace

juce::String ostraAssetBaseName (const OstraPad& pad, int padSlot)
{
    return importedAssetBaseName (pad.sampleAssetId.isNotEmpty() ? pad.sampleAssetId : pad.sampleName,
                                  "ostra-pad-" + juce::String (padSlot));
}

domain::AudioSampleSource makeOstraSampleSource (const OstraPad& pad, const domain::AudioAssetReference& reference,
                                                 const domain::AudioSampleMetadata& metadata)
{
    domain::AudioSampleSource source;
    source.asset = reference;
    source.metadata.sampleRate = metadata.sampleRate;
    source.metadata.numChannels = metadata.numChannels;
    source.metadata.lengthInSamples = metadata.lengthInSamples > 0 ? metadata.lengthInSamples : pad.lengthInSamples;
    source.metadata.durationSeconds = metadata.durationSeconds > 0.0 ? metadata.durationSeconds : pad.durationSeconds;

    auto& playback = source.playback;
    auto& region = playback.region;

    // Guards the division. With 1000 samples, a trim of 250 to 750 becomes 0.25 to 0.75; a trim
    // beyond the sample is cut to its ends.
    if (pad.lengthInSamples > 0)
    {
        const auto length = static_cast<double> (pad.lengthInSamples);
        region.startNormalized = std::clamp (static_cast<double> (pad.trimStartSample) / length, 0.0, 1.0);
        region.endNormalized = std::clamp (static_cast<double> (pad.trimEndSample) / length, 0.0, 1.0);
    }

    if (! region.isValid())
        region = {};

    const auto& slots = pad.page.slotTypes;
    // Effect 11 in any slot takes over the pitch: its page control then counts instead of the
    // pad's.
    const bool freePitchSlot = std::find (slots.begin(), slots.end(), 11) != slots.end();
    const auto pitchControl = freePitchSlot ? static_cast<double> (pad.page.controls[11]) : pad.pitchControl;
    // Control 0.5 is no shift and 0.75 is 0.25 * 24 = 6 semitones up. Controls of 0..1 reach 12
    // either way; the reader gives `pad.pitchControl` no range, so the limits here still matter.
    playback.pitchSemitones =
        static_cast<int> (std::clamp (std::lround ((pitchControl - 0.5) * 24.0), long{-24}, long{24}));

    playback.voice.channelMode =
        pad.channelMode == 0 ? domain::SampleChannelMode::mono : domain::SampleChannelMode::stereo;
    playback.reverse = pad.directionMode != 0;
    playback.character.characterMode = domain::CharacterMode::ostra;
    playback.character.ostraRate = rateModeOf (pad.qualityMode);
    return source;
}

domain::Project convertOstraProject (const OstraProjectState& state, const juce::String& projectName,
                                     const juce::File& stagingPackage)
{
    auto project = domain::makeNewProjectWithFourGroups();
    project.setProjectName (projectName.toStdString());
    project.setTempo (state.bpm);
    project.setActivePlaybackTarget (domain::PlaybackTarget::song());

    std::array<int, 4> bankMuteGroup{};

    // Mute groups are numbered without gaps in bank order, and a bank without choke keeps 0: choke
    // on the second and fourth bank gives 0, 1, 0, 2.
    for (size_t bank = 0, next = 1; bank < bankMuteGroup.size(); ++bank)
        if (state.bankChoke[bank])
            bankMuteGroup[bank] = static_cast<int> (next++);

    std::map<juce::String, StoredAsset> assets;
    auto& groups = project.groups();

    for (int i = 0; i < std::min<int> (ostraPadCount, static_cast<int> (state.pads.size())); ++i)
    {
        const auto& pad = state.pads[(size_t)i];
        const auto padSlot = i + 1;

        // An empty pad keeps the track the factory made; its page is not read, so its effects are
        // dropped.
        if (pad.lengthInSamples <= 0 || pad.embeddedSampleData.empty())
            continue;

        // Index 9 is pad slot 10: bank 1, position 1, both counted from 0.
        const auto bank = static_cast<size_t> (i / 8);
        const auto position = static_cast<size_t> (i % 8);

        if (bank >= groups.size() || position >= groups[bank].padTracks().size())
            continue;

        const auto key = assetKeyOf (pad);
        auto stored = assets.find (key);

        // Only the first pad with a key writes a file, so the asset's name comes from that pad;
        // later ones reuse its reference with their own trim and pitch.
        if (stored == assets.end())
            stored = assets.emplace (key, storeSample (pad, padSlot, stagingPackage)).first;

        auto source = makeOstraSampleSource (pad, stored->second.reference, stored->second.metadata);
        source.playback.muteGroup = bankMuteGroup[bank];

        auto& track = groups[bank].padTracks()[position];
        track.setAudioSampleSource (source);

        // Changes a copy of the mix so that its other settings stay as they were.
        auto mix = track.mix();
        mix.levelDecibels = std::clamp (pad.gainDb, -96.0, 12.0);
        track.setMix (mix);

        track.setInsertChain (buildOstraPadInsertChain (pad.page, "ostra-pad-" + std::to_string (padSlot), state.bpm));
    }

    for (size_t group = 0; group < std::min<size_t> (4, groups.size()); ++group)
        groups[group].setInsertChain (
            buildOstraPageInsertChain (state.bankPages[group], "ostra-group-" + std::to_string (group + 1), state.bpm));

    project.setMasterInsertChain (buildOstraPageInsertChain (state.masterPage, "ostra-master", state.bpm));
    project.setSequencerStateJson (buildOstraSequencerStateJson (state));
    return project;
}

} // namespace qo::project
