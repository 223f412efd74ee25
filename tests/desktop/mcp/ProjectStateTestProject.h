#pragma once

#include "audio/engine/PadAuditionEngine.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <vector>

/*
    A new project as the controller holds it (the session and an engine
    without a device), edited only through the session's operations and the
    engine's stores followed by a sequencer commit, as the pages edit them;
    and small readers of JSON objects for the checks.
*/
namespace qo::desktop::test
{

struct ProjectStateTestProject
{
    runtime::ProjectSession session{domain::makeNewProjectWithEightGroups()};
    std::unique_ptr<audio::PadAuditionEngine> engine =
        std::make_unique<audio::PadAuditionEngine> (audio::PadAuditionEngineOptions{0, 0});

    sequencer::SequencerArrangement& arrangement() { return engine->getArrangement(); }

    /** A pattern of the selected group with one event per listed pad at tick 0. */
    std::uint64_t addPattern (const std::string& name, const std::vector<int>& globalPadIndices)
    {
        std::uint64_t patternId = 0;
        session.createPattern (*engine, name, patternId);

        for (const auto pad : globalPadIndices)
            session.addPatternEvent (*engine, patternId, pad, 0, {});

        return patternId;
    }

    /** A new instrument track's id. */
    std::uint64_t addInstrumentTrack()
    {
        std::uint64_t trackId = 0;
        session.addInstrumentTrack (*engine, trackId);
        return trackId;
    }

    /** A new stereo audio track's id; its one lane is found by `laneOfTrack`. */
    std::uint64_t addAudioTrack()
    {
        std::uint64_t trackId = 0;
        session.appendAudioTrack (*engine, trackId, domain::AudioTrackChannelMode::stereo);
        return trackId;
    }

    std::uint64_t laneOfTrack (std::uint64_t trackId)
    {
        for (const auto& lane : arrangement().audioLanes())
            if (lane.outputRouteId == trackId)
                return lane.audioLaneId;

        return 0;
    }

    /** An asset of one second at 48 kHz, known to the song, and a clip of it on the lane. */
    std::uint64_t addAudioClip (std::uint64_t laneId, sequencer::Tick startTick)
    {
        sequencer::ArrangementAudioAsset asset;
        asset.audioAssetId = 7001;
        asset.sourceLengthSamples = 48000;
        asset.sourceSampleRate = 48000.0;
        asset.numChannels = 2;
        asset.asset.assetId = "asset-7001";
        asset.asset.packageRelativeAssetPath = "assets/asset-7001.wav";
        asset.asset.displayName = "LOOP";
        asset.asset.fileExtension = ".wav";
        arrangement().addAudioAsset (asset);
        return arrangement().addAudioClip (laneId, asset.audioAssetId, startTick, 384, 0, 48000);
    }

    /** What the song page does after editing the engine's song. */
    void commit() { session.commitSequencerEdit (*engine, false); }
};

inline std::vector<std::string> keysOf (const juce::var& object)
{
    std::vector<std::string> keys;

    if (auto* dynamic = object.getDynamicObject())
        for (const auto& property : dynamic->getProperties())
            keys.push_back (property.name.toString().toStdString());

    return keys;
}

/** The one-line JSON text, which shows key order and the JSON type of every value. */
inline std::string jsonText (const juce::var& value)
{
    return juce::JSON::toString (value, true).toStdString();
}

} // namespace qo::desktop::test
