/*
 * Builds the new project from parsed Koala values and copies the audio it needs into the staging
 * package. `convertKoalaProject` drives the work: it starts from a four-group project, has the
 * samples copied, then fills the pads, the groups, the master and the sequencer text. The copy has
 * to come first, because the map it returns, keyed by sample id, gives each pad the length and
 * duration by which frames and seconds are turned into fractions. A throw leaves the files copied
 * so far in the staging folder; nothing here removes them.
 */
#include "project/foreign/KoalaProjectConverter.h"

#include "domain/PlaybackTarget.h"
#include "domain/ProjectFactory.h"
#include "project/foreign/ForeignZipEntries.h"
#include "project/foreign/ImportedAssetFiles.h"
#include "project/foreign/ImportedSequencerState.h"
#include "project/foreign/WavFileFacts.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qo::project
{
namespace
{
    const juce::String koalaConverterLabel ("Koala project");

    // An unknown id and an empty stored name end alike: id 7 becomes "Koala Sample 7", so the
    // result is never empty.
    juce::String sampleNameOf (const KoalaProject& koala, int sampleId)
    {
        const auto found = koala.sampleNames.find (sampleId);
        return found != koala.sampleNames.end() && found->second.isNotEmpty()
                   ? found->second
                   : "Koala Sample " + juce::String (sampleId);
    }
} // namespace

juce::String koalaAssetBaseName (const KoalaProject& koala, const KoalaPad& pad)
{
    const auto text = pad.label.isNotEmpty() ? pad.label : sampleNameOf (koala, pad.sampleId);
    return importedAssetBaseName (text, "koala-sample-" + juce::String (pad.sampleId));
}

std::map<int, ImportedSampleAsset> importKoalaSamples (const KoalaProject& koala, BoundedZipArchive& archive,
                                                       const juce::File& stagingPackage)
{
    std::map<int, ImportedSampleAsset> assets;

    for (const auto& [number, pad] : koala.pads)
    {
        // The map runs in ascending pad order, so the lowest pad using a sample names its file: if
        // pads 3 and 20 both play sample 7, the label of pad 3 counts.
        if (pad.sampleId < 0 || assets.count (pad.sampleId) != 0)
            continue;

        const auto entryPath = "sampler/" + juce::String (pad.sampleId) + ".wav";
        const auto entry = archive.findEntry (entryPath);

        if (entry < 0)
            throw std::runtime_error ((koalaConverterLabel + " is missing " + entryPath).toStdString());

        const auto assetName = freeImportedAssetName (stagingPackage, koalaAssetBaseName (koala, pad));
        const auto target = importedAssetFile (stagingPackage, assetName);

        if (! target.getParentDirectory().createDirectory().wasOk())
            throw std::runtime_error ("Could not write Koala sample into the project package.");

        copyZipEntryToFile (archive, entry, target, koalaConverterLabel,
                            "Could not write Koala sample into the project package.");

        ImportedSampleAsset asset;
        // The reference is given the sample's own name, while the file name may come from a pad
        // label.
        asset.reference = importedAssetReference (assetName, sampleNameOf (koala, pad.sampleId));

        // The facts come from the copied file. One that cannot be parsed does not fail the import:
        // its zero length and duration make `makeKoalaSampleSource` skip the settings that divide
        // by them.
        if (const auto facts = readWavFileFacts (target); facts.valid)
            asset.metadata = {facts.sampleRate, facts.numChannels, facts.lengthInSamples, facts.durationSeconds};
        else
            asset.metadata = {0.0, 2, 0, 0.0};

        assets[pad.sampleId] = asset;
    }

    return assets;
}

domain::AudioSampleSource makeKoalaSampleSource (const KoalaPad& pad, const ImportedSampleAsset& asset)
{
    domain::AudioSampleSource source;
    source.asset = asset.reference;
    source.metadata = asset.metadata;

    auto& playback = source.playback;
    auto& region = playback.region;
    const auto frames = static_cast<double> (asset.metadata.lengthInSamples);

    if (frames > 0.0)
    {
        // Frames become fractions of the file: 12000 to 36000 of 48000 frames gives 0.25 to 0.75.
        region.startNormalized = std::clamp (static_cast<double> (pad.start) / frames, 0.0, 1.0);
        region.endNormalized = std::clamp (static_cast<double> (pad.end) / frames, 0.0, 1.0);
    }

    // An empty or reversed range falls back to the default region. This covers a pad without an
    // end, which is read as 0, and one whose start and end both lie past the file and clamp to
    // 1.0.
    if (! (region.startNormalized < region.endNormalized))
        region = {};

    // NaN has to be replaced before the cast, since `std::clamp` lets it through and converting it
    // to int is undefined.
    const auto pitch = std::round (pad.pitch);
    playback.pitchSemitones = static_cast<int> (std::clamp (std::isnan (pitch) ? 0.0 : pitch, -24.0, 24.0));
    playback.triggerMode = pad.oneshot ? domain::SampleTriggerMode::oneShot : domain::SampleTriggerMode::gate;
    playback.reverse = pad.reverse;
    playback.muteGroup = std::clamp (pad.chokeGroup, 0, domain::maxMuteGroup);

    if (const auto duration = asset.metadata.durationSeconds; duration > 0.0)
    {
        auto attack = std::clamp (pad.attack / duration, 0.0, 1.0);
        auto release = std::clamp (pad.release / duration, 0.0, 1.0);

        // The envelope's fractions share the sample: an attack and a release that each fit but
        // together pass its length keep their proportion instead of making the pad invalid,
        // which would fail the whole import.
        if (attack + release > 1.0)
        {
            // With attack 0.75 and release 0.5 the total is 1.25, giving 0.6 and 0.4. The
            // `std::min` keeps rounding in the divisions from lifting the sum above 1.
            const auto total = attack + release;
            attack /= total;
            release = std::min (release / total, 1.0 - attack);
        }

        playback.adsr.attackFraction = attack;
        playback.adsr.releaseFraction = release;
    }

    // The bounds follow the region even for a pad that does not loop, because the validity check
    // below runs for both kinds.
    auto& loop = playback.loop;
    loop.loopStartNormalized = region.startNormalized;
    loop.loopEndNormalized = region.endNormalized;
    loop.loopReleaseNormalized = region.endNormalized;

    if (pad.looping)
    {
        // Looping overrides the one-shot flag applied earlier.
        playback.triggerMode = domain::SampleTriggerMode::gate;
        loop.loopActive = true;

        if (frames > 0.0)
        {
            // The loop point is in frames of the whole file, not relative to the region; the unset
            // value -1 clamps to 0.0.
            const auto point = std::round (pad.loopPoint) / frames;
            loop.loopStartNormalized = std::clamp (std::isnan (point) ? 0.0 : point, 0.0, 1.0);
        }

        // The crossfade is counted in frames: 441 at 44100 Hz is 0.01 seconds.
        if (asset.metadata.sampleRate > 0.0)
            loop.crossfadeSeconds = pad.xfade / asset.metadata.sampleRate;
    }

    // A rejected loop is switched off instead of failing the import. The trigger mode is not
    // restored, so a looping pad stays gated.
    if (! loop.isValid())
    {
        loop.loopActive = false;
        loop.loopStartNormalized = region.startNormalized;
        loop.loopEndNormalized = region.endNormalized;
        loop.loopReleaseNormalized = region.endNormalized;
        loop.crossfadeSeconds = 0.0;
    }

    return source;
}

domain::Project convertKoalaProject (const KoalaProject& koala, BoundedZipArchive& archive,
                                     const juce::String& projectName, const juce::File& stagingPackage)
{
    auto project = domain::makeNewProjectWithFourGroups();
    project.setProjectName (projectName.toStdString());
    project.setTempo (koala.tempoBpm);

    if (const auto number = domain::makeSequenceNumber (static_cast<std::uint32_t> (koala.currentSequence)))
        project.setActivePlaybackTarget (domain::PlaybackTarget::sequence (*number));

    const auto assets = importKoalaSamples (koala, archive, stagingPackage);
    auto& groups = project.groups();

    for (const auto& [number, pad] : koala.pads)
    {
        const auto asset = assets.find (pad.sampleId);

        // Only a pad with a negative sample id gets here, since a used sample absent from the
        // archive has already thrown.
        if (asset == assets.end())
            continue;

        // Pad 37 lands on group 2, slot 5, both counted from 0.
        const auto group = static_cast<size_t> (number / 16);
        const auto slot = static_cast<size_t> (number % 16);

        if (group >= groups.size() || slot >= groups[group].padTracks().size())
            continue;

        auto& track = groups[group].padTracks()[slot];
        track.setAudioSampleSource (makeKoalaSampleSource (pad, asset->second));

        // The mix is copied, changed and set back, so fields not touched here keep the values of
        // the new project.
        auto mix = track.mix();
        mix.levelDecibels = importedGainToDecibels (pad.vol);
        mix.pan = std::clamp ((pad.pan - 0.5) * 2.0, -1.0, 1.0);
        mix.muted = pad.muted;
        track.setMix (mix);
    }

    for (size_t group = 0; group < std::min<size_t> (4, groups.size()); ++group)
    {
        auto mix = groups[group].mix();
        // Bus levels are already decibels and only need limiting, unlike the pad volume, which is
        // a gain to convert.
        mix.levelDecibels = std::clamp (koala.busVolumes[group], -96.0, 12.0);
        groups[group].setMix (mix);
    }

    auto master = project.masterMix();
    master.levelDecibels = std::clamp (koala.masterVolume, -96.0, 12.0);
    project.setMasterMix (master);

    project.setSequencerStateJson (buildKoalaSequencerStateJson (koala));
    return project;
}

} // namespace qo::project
