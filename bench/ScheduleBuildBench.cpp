// How long the message thread needs to rebuild a playback schedule, which it
// does after every pattern edit: a full pattern of 8192 notes (spread over 16
// pads, or all on one pad and key, the worst case of the note choking), and a
// dense song of sequence blocks, linked pad clips and MIDI clips built as
// the sequence-block song and as the free timeline. "notes" is the number
// of notes in the schedule; the time per iteration is one whole build.
#include "audio/playback/PlaybackScheduleBuilder.h"
#include "sequencer/Pattern.h"
#include "sequencer/SequencerArrangement.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace qo::audio;
using namespace qo::sequencer;

namespace
{
Pattern fullPattern (bool oneVoice)
{
    Pattern pattern;
    pattern.patternId = 1;
    pattern.bars = 64;
    pattern.swingPercent = 60;
    pattern.humanizePercent = 20;

    for (int pad = 0; pad < 16; ++pad)
    {
        PadPhrase phrase;
        phrase.phraseId = static_cast<std::uint64_t> (pad + 1);
        phrase.globalPadIndex = static_cast<std::uint8_t> (oneVoice ? 0 : pad);
        pattern.padPhrases.push_back (phrase);
    }

    // 512 events per phrase, each 36 ticks long every 48 ticks: notes overlap their neighbours once swung.
    for (int n = 0; n < PlaybackSchedule::patternNoteCapacity; ++n)
    {
        PhraseEvent event;
        event.eventId = static_cast<std::uint64_t> (n + 1);
        event.startTick = static_cast<Tick> (n / 16) * 48 + (n % 16) * 3;
        event.lengthTicks = 36;
        event.key = static_cast<std::uint8_t> (oneVoice ? 60 : 36 + n % 24);
        event.nudgePercent = static_cast<std::int8_t> (n % 7 - 3);
        pattern.padPhrases[static_cast<std::size_t> (n % 16)].events.push_back (event);
    }

    return pattern;
}

void buildFullPattern (benchmark::State& state, bool oneVoice)
{
    const auto pattern = fullPattern (oneVoice);
    auto schedule = std::make_unique<PlaybackSchedule>();

    for (auto _ : state)
    {
        if (! buildPatternSchedule (pattern, 1, *schedule))
            state.SkipWithError ("the pattern built no schedule");

        benchmark::DoNotOptimize (schedule->sortedIndex[0]);
    }

    state.counters["notes"] = schedule->recordCount / 2;
}

/**
    Twelve four-bar sequence blocks of 16 pads x 8 notes per bar, a linked
    clip over the whole song, and three instrument tracks with a MIDI clip
    of 400 notes each: about 7,900 notes.
*/
struct DenseSong
{
    DenseSong()
    {
        std::uint64_t patternIds[4]{};

        for (int p = 0; p < 4; ++p)
        {
            patternIds[p] = patterns.createPattern (0, "P");
            patterns.setPatternBars (patternIds[p], 1);
            patterns.setPatternSwing (patternIds[p], 55 + p * 5);

            for (int pad = 0; pad < 16; ++pad)
                for (int step = 0; step < 8; ++step)
                {
                    PhraseEventSettings settings;
                    settings.lengthTicks = 40;
                    settings.key = static_cast<std::uint8_t> (48 + (step + p) % 12);
                    patterns.addEvent (patternIds[p], pad, step * 48 + pad, settings);
                }
        }

        sequences.createSequence ("S");

        for (int p = 0; p < 4; ++p)
            sequences.addPatternSlot (patterns, 1, 0, patternIds[p], p * ticksPerFourFourBar);

        const Tick blockLength = 4 * ticksPerFourFourBar;

        for (int block = 0; block < 12; ++block)
            arrangement.placeSequence (patterns, sequences, 1, block * blockLength);

        // A linked pattern of one pad, repeated over the song on the lane of pad 17.
        const auto linked = patterns.createPattern (1, "L");
        patterns.setPatternBars (linked, 1);
        for (int step = 0; step < 8; ++step)
            patterns.addEvent (linked, 17, step * 48, PhraseEventSettings{});
        arrangement.placePattern (patterns, linked, 0, 12 * blockLength);

        for (std::uint64_t track = 1; track <= 3; ++track)
        {
            const auto clip = arrangement.addMidiClip (track, 0, 12 * blockLength);

            for (int n = 0; n < 400; ++n)
                arrangement.addMidiNote (clip, n * 45 + static_cast<Tick> (track), 60, 40 + n % 30, 100);
        }
    }

    SequencerPatternEngine patterns;
    SequencerSequenceEngine sequences;
    SequencerArrangement arrangement;
};

template <typename Build> void buildDenseSong (benchmark::State& state, Build&& build)
{
    const DenseSong song;
    auto schedule = std::make_unique<PlaybackSchedule>();

    for (auto _ : state)
    {
        if (! build (song, *schedule))
            state.SkipWithError ("the song built no schedule");

        benchmark::DoNotOptimize (schedule->sortedIndex[0]);
    }

    state.counters["notes"] = schedule->recordCount / 2;
}
} // namespace

static void BM_FullPatternManyVoices (benchmark::State& state)
{
    buildFullPattern (state, false);
}
BENCHMARK (BM_FullPatternManyVoices)->Unit (benchmark::kMillisecond);

static void BM_FullPatternOneVoice (benchmark::State& state)
{
    buildFullPattern (state, true);
}
BENCHMARK (BM_FullPatternOneVoice)->Unit (benchmark::kMillisecond);

static void BM_DenseSongAsBlocks (benchmark::State& state)
{
    buildDenseSong (state, [] (const DenseSong& song, PlaybackSchedule& schedule)
                    { return buildSongSchedule (song.patterns, song.arrangement, false, 0, 0, 1, schedule); });
}
BENCHMARK (BM_DenseSongAsBlocks)->Unit (benchmark::kMillisecond);

static void BM_DenseSongAsTimelineWithLoop (benchmark::State& state)
{
    buildDenseSong (
        state, [] (const DenseSong& song, PlaybackSchedule& schedule)
        { return buildTimelineSchedule (song.patterns, song.arrangement, true, 0, 12 * 4 * 384, 1, schedule); });
}
BENCHMARK (BM_DenseSongAsTimelineWithLoop)->Unit (benchmark::kMillisecond);
