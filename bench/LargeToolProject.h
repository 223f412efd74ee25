/*
 * Fills a project session and a separate pattern engine with a fixed, repeatable load, entirely
 * from the constructor. Pad samples go straight into the session, while patterns, sequence
 * placements and clips are written to the engine's arrangement. Adding tracks involves both, and
 * the ids these calls give back tie the clips to their tracks. A single commit at the end passes
 * the engine's edits to the session.
 */
#pragma once

#include "bench/SongFixtures.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"

#include <memory>
#include <string>

/*
    The large project the tool benchmarks read and edit: 128 pads with
    analysed samples, 64 patterns (the dense sequence's four and 60 of 16
    events) and, with its song, 1,000 song timeline items (29 sequence blocks
    with 928 pad clips, 25 MIDI clips holding 5,000 notes, 18 audio clips)
    and one instrument. Build it on the message thread, which then owns it.
*/
namespace qo::bench
{

struct LargeToolProject
{
    // These four make up the total of 1,000: 29 blocks, 29 × 32 = 928 pad clips, 25 MIDI clips and
    // 18 audio clips. Changing one changes the size the benchmarks run against.
    static constexpr int blockPlacements = 29;
    static constexpr int midiClips = 25;
    static constexpr int notesPerMidiClip = 200;
    static constexpr int audioClips = 18;

    explicit LargeToolProject (bool withSong = true)
    {
        for (std::uint16_t group = 1; group <= 8; ++group)
            for (std::uint16_t pad = 1; pad <= 16; ++pad)
                session.setPadAudioSampleSource (domain::PadTrackId::fromGroupAndPad (group, pad), sample (group, pad));

        // The dense sequence's four patterns plus 60 of 16 events.
        addPatternsUpTo (*engine, 64);

        // Without the song there are no placements or clips, and no instrument or audio track
        // either; pads and patterns stay the same.
        if (withSong)
        {
            for (int placement = 0; placement < blockPlacements; ++placement)
                engine->getArrangement().placeSequence (engine->getPatternEngine(), engine->getSequenceEngine(), 1,
                                                        placement * placementTicks);

            addMidiClips();
            addAudioClips();
        }

        // Runs after the last engine edit, and also without the song, since the added patterns are
        // engine edits too.
        session.commitSequencerEdit (*engine, false);
    }

    static domain::AudioSampleSource sample (std::uint16_t group, std::uint16_t pad)
    {
        domain::AudioSampleSource source;
        // Group 1 pad 16 gives 32 and group 2 pad 1 gives 33, so ids run from 17 to 144 without a
        // duplicate.
        source.asset.assetId = ("asset-" + juce::String (group * 16 + pad)).toStdString();
        source.asset.displayName = ("SAMPLE " + juce::String (group) + "-" + juce::String (pad)).toStdString();
        source.playback.muteGroup = pad % 4;
        domain::AudioSampleAnalysis analysis;
        analysis.bpm = 120.0;
        analysis.keyRoot = pad % 12;
        analysis.assetContentHash = ("hash-" + juce::String (group * 16 + pad)).toStdString();
        source.analysis = analysis;
        return source;
    }

    void addMidiClips()
    {
        std::uint64_t trackId = 0;
        session.addInstrumentTrack (*engine, trackId);
        domain::ExternalPluginInsertState plugin;
        plugin.name = "Bench Synth";
        plugin.formatName = "VST3";
        plugin.identifier = "vst3:bench-synth";
        session.setAudioTrackInstrumentPlugin (trackId, plugin);
        auto& arrangement = engine->getArrangement();

        for (int clip = 0; clip < midiClips; ++clip)
        {
            const auto start = clip * 4 * sequencer::ticksPerFourFourBar;
            const auto clipId = arrangement.addMidiClip (trackId, start, 4 * sequencer::ticksPerFourFourBar);

            // Notes follow each other without gaps: the last starts at 199 × 6 = 1,194 ticks and
            // ends at 1,200. Pitches cycle through 36 to 83.
            for (int note = 0; note < notesPerMidiClip; ++note)
                arrangement.addMidiNote (clipId, start + note * 6, 6, 36 + note % 48, 100);
        }
    }

    void addAudioClips()
    {
        std::uint64_t trackId = 0;
        session.appendAudioTrack (*engine, trackId, domain::AudioTrackChannelMode::stereo);
        auto& arrangement = engine->getArrangement();
        std::uint64_t laneId = 0;

        // The clips need a lane id, not the track id, so the lane is found by the track it outputs
        // to.
        for (const auto& lane : arrangement.audioLanes())
            if (lane.outputRouteId == trackId)
                laneId = lane.audioLaneId;

        sequencer::ArrangementAudioAsset asset;
        asset.audioAssetId = 1;
        asset.sourceLengthSamples = 48000 * 4;
        asset.sourceSampleRate = 48000.0;
        asset.numChannels = 2;
        asset.asset.assetId = "loop";
        asset.asset.packageRelativeAssetPath = "assets/loop.wav";
        asset.asset.displayName = "LOOP";
        asset.asset.fileExtension = ".wav";
        arrangement.addAudioAsset (asset);

        // Each clip starts where the previous one ends, two bars on, and all 18 share the one
        // asset.
        for (int clip = 0; clip < audioClips; ++clip)
            arrangement.addAudioClip (laneId, asset.audioAssetId, clip * sequencer::ticksPerFourFourBar * 2,
                                      sequencer::ticksPerFourFourBar * 2, 0, asset.sourceLengthSamples);
    }

    runtime::ProjectSession session{domain::makeNewProjectWithEightGroups()};
    // Declared after the session, so it is destroyed first.
    std::unique_ptr<audio::PadAuditionEngine> engine = engineWithDenseSequence();
};

} // namespace qo::bench
