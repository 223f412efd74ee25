#pragma once

#include "audio/engine/PadAuditionEngine.h"
#include "domain/ProjectFactory.h"
#include "project/ProjectPackage.h"
#include "runtime/ProjectSession.h"
#include "tests/audio/support/PadBeat.h"

#include <gtest/gtest.h>

#include <vector>

/*
    Projects that hold a beat of the pad-beat tones (kick on A1, snare on A2,
    hat on A3), written by the session and the package code the application
    uses, and the loops they must sound as:

    - the beat: one 1-bar group A pattern at 120 BPM, 1/16, kick on steps 0
      and 8, snare on 4 and 12, hat on 2, 6, 10 and 14; target PATTERN;
    - the sequence: pattern 1 (2 bars) with a kick on every beat at bar 1,
      pattern 2 (1 bar) with a snare on every beat at bar 3, in a 4-bar
      sequence 1; target SEQUENCE 1.
*/
namespace qo::test
{

inline const domain::PadTrackId beatKickPad = domain::PadTrackId::fromGroupAndPad (1, 1);
inline const domain::PadTrackId beatSnarePad = domain::PadTrackId::fromGroupAndPad (1, 2);
inline const domain::PadTrackId beatHatPad = domain::PadTrackId::fromGroupAndPad (1, 3);

/** Ticks of a 1/16 step and of a beat, and frames of a tick at 120 BPM. */
inline constexpr int beatStepTicks = 24;
inline constexpr int beatQuarterTicks = 96;
inline std::int64_t beatFramesForTicks (int ticks, int sampleRate)
{
    return static_cast<std::int64_t> (ticks) * sampleRate / 2 / beatQuarterTicks;
}

/** The pads of the beat: which tone each pad plays and where its pattern steps are. */
struct BeatPadSteps
{
    domain::PadTrackId pad;
    int tone = 0;
    std::vector<int> steps;
};

inline const std::vector<BeatPadSteps> beatPadSteps{
    {beatKickPad, 0, {0, 8}}, {beatSnarePad, 1, {4, 12}}, {beatHatPad, 2, {2, 6, 10, 14}}};

/** The beat's loop at the rate: eight hits over 2 s. */
inline std::vector<PadBeatHit> beatLoop (int sampleRate)
{
    std::vector<PadBeatHit> loop;

    for (int step = 0; step < 16; ++step)
        for (const auto& pad : beatPadSteps)
            for (const auto s : pad.steps)
                if (s == step)
                    loop.push_back ({beatFramesForTicks (step * beatStepTicks, sampleRate), pad.tone});

    return loop;
}

/** The sequence's loop at the rate: eight kicks, then four snares, then a silent bar; 8 s. */
inline std::vector<PadBeatHit> sequenceLoop (int sampleRate)
{
    std::vector<PadBeatHit> loop;

    for (int beat = 0; beat < 12; ++beat)
        loop.push_back ({beatFramesForTicks (beat * beatQuarterTicks, sampleRate), beat < 8 ? 0 : 1});

    return loop;
}

/**
    A session of eight groups whose pads A1, A2 and A3 hold the kick, snare and hat tones (the
    given pads only, so a test can leave one empty), with its own engine for sequencer edits.
*/
struct BeatProjectWriter
{
    explicit BeatProjectWriter (int sampleRate, const std::vector<domain::PadTrackId>& loadedPads = {
                                                    beatKickPad, beatSnarePad, beatHatPad})
    {
        for (std::size_t i = 0; i < beatPadSteps.size(); ++i)
        {
            const auto& pad = beatPadSteps[i];
            const auto name = juce::String ("beat-tone-") + juce::String (pad.tone) + ".wav";
            tones.push_back (writePadBeatToneWav (name, padBeatTones[static_cast<std::size_t> (pad.tone)], sampleRate));

            if (std::find (loadedPads.begin(), loadedPads.end(), pad.pad) != loadedPads.end())
            {
                EXPECT_TRUE (session.loadAudioFileIntoPad (pad.pad, tones.back(), nullptr, {}, false).ok);
            }
        }
    }

    /** A 1-bar, 1/16 pattern of group A named `name` with the pads' steps; its id. */
    std::uint64_t addPattern (const std::string& name, int bars,
                              const std::vector<std::pair<domain::PadTrackId, std::vector<int>>>& steps)
    {
        std::uint64_t id = 0;
        EXPECT_TRUE (session.createPattern (engine, name, id));
        EXPECT_TRUE (session.setPatternBars (engine, id, bars));

        for (const auto& [pad, padSteps] : steps)
            for (const auto step : padSteps)
                EXPECT_TRUE (session.setStepEvent (engine, id, pad.toGlobalPadIndex(), step, true, {}));

        return id;
    }

    /** The beat's pattern, made the playback target. */
    void writeBeat()
    {
        std::vector<std::pair<domain::PadTrackId, std::vector<int>>> steps;

        for (const auto& pad : beatPadSteps)
            steps.push_back ({pad.pad, pad.steps});

        const auto id = addPattern ("BEAT", 1, steps);
        EXPECT_TRUE (session.setPlaybackPattern (engine, id));
        EXPECT_TRUE (session.setActivePlaybackTarget (domain::PlaybackTarget::pattern()));
    }

    /** The two patterns in sequence 1, made the playback target. */
    void writeSequence()
    {
        const auto kicks = addPattern ("KICKS", 2, {{beatKickPad, {0, 4, 8, 12, 16, 20, 24, 28}}});
        const auto snares = addPattern ("SNARES", 1, {{beatSnarePad, {0, 4, 8, 12}}});
        int number = 0;
        EXPECT_TRUE (session.createSequence (engine, "SEQUENCE 1", number, false));
        EXPECT_TRUE (session.setSequenceBars (engine, number, 4));
        EXPECT_TRUE (session.assignPatternToSequence (engine, number, kicks, sequencer::Tick{0}));
        EXPECT_TRUE (session.assignPatternToSequence (engine, number, snares, sequencer::Tick{2 * 4 * 96}));
        EXPECT_TRUE (
            session.setActivePlaybackTarget (domain::PlaybackTarget::sequence (static_cast<std::uint8_t> (number))));
    }

    /** Saves the project as "<name>.qostudio" in `library`; the package, or nothing. */
    juce::File save (const juce::File& library, const juce::String& name)
    {
        library.createDirectory();
        const auto package = library.getChildFile (name + ".qostudio");
        const auto outcome =
            project::saveProjectPackage (session.getProject(), package, session.getSessionDirectory(), {});
        EXPECT_TRUE (outcome.succeeded) << outcome.message;
        return outcome.succeeded ? package : juce::File();
    }

    audio::PadAuditionEngine engine{audio::PadAuditionEngineOptions{0, 0}};
    runtime::ProjectSession session{domain::makeNewProjectWithEightGroups()};
    std::vector<juce::File> tones;
};

} // namespace qo::test
