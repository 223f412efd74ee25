#pragma once

#include "tests/desktop/mcp/tools/SequencerToolTestHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

/*
    The sequencer tool host with SONG tracks and the MIDI clips and notes the
    SONG page draws, made through the session and the engine's song as the
    page makes them, and readers of a song timeline answer.
*/
namespace qo::test
{

class TimelineToolTestHost : public SequencerToolTestHost
{
protected:
    sequencer::SequencerArrangement& song() { return engine.getArrangement(); }

    std::uint64_t addInstrumentTrack()
    {
        std::uint64_t trackId = 0;
        EXPECT_TRUE (session.addInstrumentTrack (engine, trackId));
        return trackId;
    }

    std::uint64_t addAudioTrack()
    {
        std::uint64_t trackId = 0;
        EXPECT_TRUE (session.appendAudioTrack (engine, trackId, domain::AudioTrackChannelMode::stereo));
        return trackId;
    }

    std::uint64_t laneOfTrack (std::uint64_t trackId)
    {
        for (const auto& lane : song().audioLanes())
            if (lane.outputRouteId == trackId)
                return lane.audioLaneId;

        ADD_FAILURE() << "no lane for track " << trackId;
        return 0;
    }

    /** A one-second clip of a 48 kHz asset at `startTick`, 384 ticks long. */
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
        song().addAudioAsset (asset);
        const auto clipId = song().addAudioClip (laneId, asset.audioAssetId, startTick, 384, 0, 48000);
        EXPECT_NE (clipId, 0u);
        session.commitSequencerEdit (engine, false);
        return clipId;
    }

    /** A MIDI clip on the track with a note of length 48 and velocity 100 at each timeline tick. */
    std::uint64_t addMidiClip (std::uint64_t trackId, sequencer::Tick start, sequencer::Tick length,
                               const std::vector<sequencer::Tick>& noteTicks = {})
    {
        const auto clipId = song().addMidiClip (trackId, start, length);
        EXPECT_NE (clipId, 0u);

        for (const auto tick : noteTicks)
            EXPECT_NE (song().addMidiNote (clipId, tick, 48, 60, 100), 0u);

        session.commitSequencerEdit (engine, false);
        return clipId;
    }

    const sequencer::MidiClip& midiClip (std::uint64_t clipId)
    {
        const auto* clip = song().findMidiClip (clipId);
        EXPECT_NE (clip, nullptr) << "no MIDI clip " << clipId;
        return *clip;
    }

    /** "source start+length" of each of the clip's notes, in the clip's order. */
    juce::String notesOf (std::uint64_t clipId)
    {
        juce::StringArray notes;

        for (const auto& note : midiClip (clipId).notes)
            notes.add (juce::String (note.startTick) + "+" + juce::String (note.lengthTicks));

        return notes.joinIntoString (" ");
    }

    /** "kind:start+length" of every item of a song timeline answer, in its order. */
    static juce::String itemsOf (const juce::var& answer)
    {
        juce::StringArray items;

        for (const auto& item : *answer["timelineItems"].getArray())
            items.add (item["kind"].toString() + ":" + item["timelineStartTick"].toString() + "+" +
                       item["timelineLengthTicks"].toString());

        return items.joinIntoString (" ");
    }

    static std::uint64_t idOf (const juce::var& value)
    {
        return static_cast<std::uint64_t> (static_cast<juce::int64> (value));
    }
};

} // namespace qo::test
