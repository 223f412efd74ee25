/*
 * Turns a parsed `EspiProject` into a domain project. `convertEspiProject` drives the work: it
 * starts from a fresh four-group project, sets name, tempo and playback target, then has
 * `importEspiSamples` move the pad WAVs into the staging package. The map that comes back, keyed
 * by pad index, decides which tracks receive a sample source and a mix. The moves use up the
 * scratch files, so the samples of one `EspiProject` can be imported only once.
 */
#include "project/foreign/EspiProjectConverter.h"

#include "domain/PlaybackTarget.h"
#include "domain/ProjectFactory.h"
#include "project/PackageDirectoryOperations.h"
#include "project/foreign/ImportedAssetFiles.h"
#include "project/foreign/ImportedSequencerState.h"

#include <algorithm>
#include <stdexcept>

namespace qo::project
{
namespace
{
    // Case and surrounding white space do not matter. Unknown or empty text counts as stereo, so
    // an odd value cannot fail the import.
    domain::SampleChannelMode channelModeOf (const juce::String& text)
    {
        const auto mode = text.trim().toLowerCase();

        if (mode == "mono-left" || mode == "left" || mode == "mono_left")
            return domain::SampleChannelMode::monoLeft;

        if (mode == "mono-right" || mode == "right" || mode == "mono_right")
            return domain::SampleChannelMode::monoRight;

        if (mode == "mono")
            return domain::SampleChannelMode::mono;

        return domain::SampleChannelMode::stereo;
    }
} // namespace

juce::String espiAssetBaseName (const EspiPad& pad)
{
    auto text = pad.name;

    // The reader supplies a name such as "B6" when the property is missing, so for its pads this
    // branch needs a name that was read as empty. "bank-A/pad-1-Snare.wav" then yields
    // "pad-1-Snare".
    if (text.isEmpty())
    {
        text = pathLeafName (pad.sampleEntry);

        if (text.containsChar ('.'))
            text = text.upToLastOccurrenceOf (".", false, false);
    }

    return importedAssetBaseName (text, "espi-pad-" + juce::String (pad.index + 1));
}

std::map<int, ImportedSampleAsset> importEspiSamples (const EspiProject& espi, const juce::File& stagingPackage)
{
    std::map<int, ImportedSampleAsset> assets;

    for (const auto& pad : espi.pads)
    {
        if (pad.index < 0 || ! pad.isSamplePad())
            continue;

        const auto baseName = espiAssetBaseName (pad);
        // The free name is chosen against the staging package, so each WAV has to be moved in
        // before the next name is picked; otherwise two pads named "Kick" could be given the same
        // target.
        const auto assetName = freeImportedAssetName (stagingPackage, baseName);
        const auto target = importedAssetFile (stagingPackage, assetName);

        // The reader already streamed the sample out of the archive; it only changes folder.
        if (! target.getParentDirectory().createDirectory().wasOk() || ! movePath (pad.sampleFile, target))
            throw std::runtime_error ("Could not write ESPI sample into the project package.");

        ImportedSampleAsset asset;
        asset.reference = importedAssetReference (assetName, pad.name.isNotEmpty() ? pad.name : baseName);
        asset.metadata = {pad.sampleRate, pad.numChannels, pad.lengthInSamples, pad.durationSeconds};
        assets[pad.index] = asset;
    }

    return assets;
}

domain::AudioSampleSource makeEspiSampleSource (const EspiPad& pad, const ImportedSampleAsset& asset)
{
    domain::AudioSampleSource source;
    source.asset = asset.reference;
    source.metadata = asset.metadata;

    const auto frames = static_cast<double> (asset.metadata.lengthInSamples);
    auto& region = source.playback.region;
    // Frame positions become fractions of the length: 12000 to 36000 in 48000 frames gives 0.25 to
    // 0.75. An end of 0 stands for the end of the sample.
    region.startNormalized = frames > 0.0 ? std::clamp (static_cast<double> (pad.start) / frames, 0.0, 1.0) : 0.0;
    region.endNormalized =
        pad.end > 0 && frames > 0.0 ? std::clamp (static_cast<double> (pad.end) / frames, 0.0, 1.0) : 1.0;

    // A start at or past the end selects nothing: 60000 in 48000 frames clamps to 1.0, which is
    // not below any end. `region` is a reference, so the reset reaches the source, and it must
    // come before the loop points copy it below.
    if (! (region.startNormalized < region.endNormalized))
        region = {};

    auto& playback = source.playback;
    playback.triggerMode = pad.playMode.trim().equalsIgnoreCase ("gate") ? domain::SampleTriggerMode::gate
                                                                         : domain::SampleTriggerMode::oneShot;
    playback.pitchSemitones = std::clamp (pad.pitch, -24, 24);
    playback.voice.channelMode = channelModeOf (pad.channelMode);
    // Channel 0 becomes mute group 1, since 0 is what a negative channel gets. Capping before
    // adding 1 keeps the result within `maxMuteGroup` and the sum from overflowing.
    playback.muteGroup = pad.audioChannel < 0 ? 0 : std::min (pad.audioChannel, domain::maxMuteGroup - 1) + 1;
    playback.loop.loopStartNormalized = region.startNormalized;
    playback.loop.loopEndNormalized = region.endNormalized;
    playback.loop.loopReleaseNormalized = region.endNormalized;
    return source;
}

domain::Project convertEspiProject (const EspiProject& espi, const juce::String& projectName,
                                    const juce::File& stagingPackage)
{
    auto project = domain::makeNewProjectWithFourGroups();
    project.setProjectName (projectName.toStdString());
    project.setTempo (espi.tempoBpm);

    // The reader empties `songSteps` outside song mode, so steps here mean the song is to play. A
    // sequence number that is refused leaves the target of the new project as it was.
    if (! espi.songSteps.empty())
        project.setActivePlaybackTarget (domain::PlaybackTarget::song());
    else if (const auto number = domain::makeSequenceNumber (static_cast<std::uint32_t> (espi.activeSequenceNumber)))
        project.setActivePlaybackTarget (domain::PlaybackTarget::sequence (*number));

    const auto assets = importEspiSamples (espi, stagingPackage);
    auto& groups = project.groups();

    for (const auto& pad : espi.pads)
    {
        const auto asset = assets.find (pad.index);

        if (asset == assets.end())
            continue;

        // Pad 13 lands on group 1, slot 5.
        const auto group = static_cast<size_t> (pad.index / espiPadsPerBank);
        const auto slot = static_cast<size_t> (pad.index % espiPadsPerBank);

        if (group >= groups.size() || slot >= groups[group].padTracks().size())
            continue;

        auto& track = groups[group].padTracks()[slot];
        track.setAudioSampleSource (makeEspiSampleSource (pad, asset->second));

        // Level and pan are changed on a copy and written back, which keeps the other mix settings
        // of the track.
        auto mix = track.mix();
        mix.levelDecibels = importedGainToDecibels (pad.gain);
        mix.pan = std::clamp (pad.pan, -1.0, 1.0);
        track.setMix (mix);
    }

    project.setSequencerStateJson (buildEspiSequencerStateJson (espi));
    return project;
}

} // namespace qo::project
