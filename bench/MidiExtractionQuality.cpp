// How well audio-to-MIDI extraction finds the notes of real instruments: the
// program writes melodies and triad progressions as MIDI files, renders them
// with fluidsynth and the FluidR3 General MIDI sound font, mixes drum
// patterns from Hydrogen kit samples at known times, runs the extraction's
// analysis on each file in its mode and prints a Markdown table against the
// truth: notes found, extra notes and the median start offset.
//
// A truth note is found by a detected note whose key is within a semitone and
// whose start is within one hop: 512 analysis samples for melody, the
// onset-curve hop for drums, and the chord scan's hop for chords, whose notes
// are compared as the detector writes them (root and tones from middle C up).
//
// Not a test and not a benchmark (bench.sh does not run it). Needs the Debian
// packages fluidsynth, fluid-soundfont-gm and hydrogen-drumkits (bench.sh
// installs them). The committed table comes from:
//
//     build/bench/bench/qo_midi_extraction_quality > bench/midi-extraction-quality.md
#include "audio/files/AudioFileOpening.h"
#include "runtime/extraction/ChordDetection.h"
#include "runtime/extraction/TimelineAudioMidiAnalysis.h"

#include "bench/BenchFiles.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

using namespace qo::runtime;

namespace
{
// Drum mixes are written at this rate, and readMono refuses kit samples at any other. scorePiece
// takes the rate from each file it opens, so the fluidsynth renders don't depend on this constant.
constexpr double renderRate = 44100.0;
constexpr double bpm = 120.0;
// 0.5 s a beat, so a bar of 4/4 lasts 2 s. The tempo event in writeMidiFile and ticksPerSecond are
// written out as numbers for the same tempo, so a change of bpm has to be made there too.
constexpr double beatSeconds = 60.0 / bpm;
/** 384 ticks a bar of 4/4 at 120 BPM. */
constexpr double ticksPerSecond = 192.0;

// Both paths are where the Debian packages install their data. main checks that they exist before
// it writes anything.
const juce::File soundFont ("/usr/share/sounds/sf2/FluidR3_GM.sf2");
const juce::File drumKits ("/usr/share/hydrogen/data/drumkits");

// One note as it was really played. Times are seconds from the start of the audio file, and the
// fields are filled by position in braces, so their order matters.
struct TruthNote
{
    double startSeconds = 0.0;
    double lengthSeconds = 0.0;
    int key = 60;
};

// One row of the table to come. The mode selects the analysis, the start tolerance and whether the
// truth is rewritten first: for chords, truth holds the keys as played, and scorePiece converts
// them with asWrittenChords.
struct Piece
{
    std::string name;
    TimelineAudioMidiExtractionMode mode;
    juce::File file;
    std::vector<TruthNote> truth;
};

/** Runs the program with the arguments and waits; true when it exited with status 0. */
bool runChild (const std::vector<std::string>& arguments)
{
    // The pointers borrow the strings in arguments, which live until the function returns. The
    // const_cast is there because execvp takes pointers to non-const char.
    std::vector<char*> argv;

    for (const auto& argument : arguments)
        argv.push_back (const_cast<char*> (argument.c_str()));

    // execvp finds the end of the argument list by this null pointer.
    argv.push_back (nullptr);
    const auto child = fork();

    if (child < 0)
        return false;

    if (child == 0)
    {
        // fluidsynth talks on stdout; the table goes there.
        std::freopen ("/dev/null", "w", stdout);
        // Looks the program up in PATH and returns only when it could not be started.
        execvp (argv[0], argv.data());
        // _exit leaves without running the parent's exit handlers or flushing stdio buffers copied
        // by fork, which could otherwise print text twice. Status 127 makes runChild return false
        // in the parent.
        _exit (127);
    }

    int status = 0;

    // A signal can interrupt the wait before the child has ended; only that case is tried again.
    while (waitpid (child, &status, 0) < 0)
        if (errno != EINTR)
            return false;

    // A child killed by a signal has no exit status and counts as failed.
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

/** One track on channel 1 with the program, the notes at 120 BPM (960 ticks a quarter). */
juce::File writeMidiFile (const juce::File& target, int program, const std::vector<TruthNote>& notes)
{
    constexpr double ticksPerQuarter = 960.0;
    juce::MidiMessageSequence track;
    // 500,000 microseconds a quarter is 120 BPM, matching beatSeconds. With another tempo the
    // rendered notes would drift away from the truth times.
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
    track.addEvent (juce::MidiMessage::programChange (1, program), 0.0);

    for (const auto& note : notes)
    {
        // Seconds to beats to ticks: a note at 0.25 s is at 0.25 / 0.5 * 960 = 480 ticks.
        const double on = note.startSeconds / beatSeconds * ticksPerQuarter;
        const double off = (note.startSeconds + note.lengthSeconds) / beatSeconds * ticksPerQuarter;
        track.addEvent (juce::MidiMessage::noteOn (1, note.key, (juce::uint8)100), on);
        track.addEvent (juce::MidiMessage::noteOff (1, note.key), off);
    }

    // Links each note-on with its note-off. Repeated keys stay separate because lineOf and
    // progressionOf end every note a little before the next one starts.
    track.updateMatchedPairs();
    juce::MidiFile file;
    file.setTicksPerQuarterNote (static_cast<int> (ticksPerQuarter));
    file.addTrack (track);
    // FileOutputStream appends to a file that already exists, so an old one has to go first.
    target.deleteFile();
    juce::FileOutputStream stream (target);
    file.writeTo (stream);
    return target;
}

std::optional<juce::File> renderWithFluidsynth (const juce::File& midi, const juce::File& wav)
{
    // -ni turns off MIDI input and the interactive shell, so the program ends by itself; -g is the
    // gain, -r the sample rate and -F renders into the file instead of playing. The file must also
    // exist afterwards: exit status 0 alone is not taken as success.
    if (! runChild ({"fluidsynth", "-ni", "-g", "0.7", "-r", "44100", "-F", wav.getFullPathName().toStdString(),
                     soundFont.getFullPathName().toStdString(), midi.getFullPathName().toStdString()}) ||
        ! wav.existsAsFile())
        return std::nullopt;

    return wav;
}

/** Notes one after another, each `beats` long, from 0.25 s on (fluidsynth starts at once). */
std::vector<TruthNote> lineOf (const std::vector<std::pair<int, double>>& keysAndBeats)
{
    std::vector<TruthNote> notes;
    double at = 0.25;

    for (const auto& [key, beats] : keysAndBeats)
    {
        // The note sounds for 95 % of its slot, while the position moves on by the whole slot, so
        // the gaps don't add up. A one-beat note at 0.25 s lasts 0.475 s and the next starts at
        // 0.75 s, 25 ms after it ends. That gap keeps a repeated key apart from the one before.
        notes.push_back ({at, beats * beatSeconds * 0.95, key});
        at += beats * beatSeconds;
    }

    return notes;
}

/** Triads held a bar each. */
std::vector<TruthNote> progressionOf (const std::vector<std::vector<int>>& chords)
{
    std::vector<TruthNote> notes;
    double at = 0.25;

    for (const auto& chord : chords)
    {
        // All keys of a chord get the very same start value, which asWrittenChords relies on to
        // tell where a chord ends. Each is held 1.96 s of the 2 s bar.
        for (const auto key : chord)
            notes.push_back ({at, 4.0 * beatSeconds * 0.98, key});

        at += 4.0 * beatSeconds;
    }

    return notes;
}

/** The chord as the detector writes it: root pitch class and intervals from middle C up. */
std::vector<TruthNote> asWrittenChords (const std::vector<TruthNote>& chordNotes)
{
    // Moves each triad so that its root lies in the octave from 60 to 71 and keeps the intervals
    // above it. A minor played as 57, 60, 64 has root 57, and 57 % 12 = 9, so it becomes 69, 72,
    // 76. Starts, lengths and the number of notes stay the same.
    std::vector<TruthNote> written;

    for (std::size_t first = 0; first < chordNotes.size();)
    {
        auto last = first;

        // Comparing doubles for equality works here because progressionOf copies one value into
        // all notes of a chord. The notes of a chord must also stand next to each other in the
        // list.
        while (last < chordNotes.size() && chordNotes[last].startSeconds == chordNotes[first].startSeconds)
            ++last;

        // Root position triads: the lowest key is the root.
        int root = 127;

        for (auto i = first; i < last; ++i)
            root = std::min (root, chordNotes[i].key);

        for (auto i = first; i < last; ++i)
            written.push_back (
                {chordNotes[i].startSeconds, chordNotes[i].lengthSeconds, 60 + root % 12 + (chordNotes[i].key - root)});

        first = last;
    }

    return written;
}

// A folder below drumKits and the sample files in it, one for each part of the pattern.
struct DrumKit
{
    const char* folder;
    const char* kick;
    const char* snare;
    const char* hat;
};

/** Reads a kit sample as mono at the render rate (kits are 44.1 kHz). */
std::vector<float> readMono (const juce::File& file)
{
    auto reader = qo::audio::openAudioFile (file).reader;

    // There is no resampling: mixDrumPattern adds the frames one to one, so a sample at another
    // rate would sound at the wrong pitch and length. The empty result tells the caller to give up
    // the pattern.
    if (reader == nullptr || std::abs (reader->sampleRate - renderRate) > 1.0)
        return {};

    const auto frames = static_cast<int> (reader->lengthInSamples);
    juce::AudioBuffer<float> buffer (static_cast<int> (reader->numChannels), frames);
    reader->read (&buffer, 0, frames, 0, true, true);
    std::vector<float> mono (static_cast<std::size_t> (frames), 0.0f);

    // The mean of the channels, so a stereo sample comes out no louder than a mono one.
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < frames; ++i)
            mono[static_cast<std::size_t> (i)] += buffer.getSample (channel, i) / buffer.getNumChannels();

    // The hit starts where it becomes audible (1 % of its peak), not where the file does.
    float peak = 0.0f;

    for (const auto sample : mono)
        peak = std::max (peak, std::abs (sample));

    // With a peak of 0.8 the hit starts at the first sample of magnitude 0.008 or more. In an
    // all-silent sample the threshold is 0, so the first sample already meets it and nothing is
    // cut.
    const auto audible =
        std::find_if (mono.begin(), mono.end(), [peak] (float sample) { return std::abs (sample) >= 0.01f * peak; });
    // Without this cut, silence at the head of a kit file would look like a late detection, since
    // the truth time is where the sample is placed in the mix.
    mono.erase (mono.begin(), audible);
    return mono;
}

/**
    Four bars of sixteenths: 'x' marks a hit of the part. Kick 60, snare 61, hat 62, as the
    detector's classes name them.
*/
std::optional<Piece> mixDrumPattern (const juce::File& folder, const std::string& name, const DrumKit& kit,
                                     const char* kick, const char* snare, const char* hat)
{
    const auto kitFolder = drumKits.getChildFile (kit.folder);
    const std::vector<float> sounds[3] = {readMono (kitFolder.getChildFile (kit.kick)),
                                          readMono (kitFolder.getChildFile (kit.snare)),
                                          readMono (kitFolder.getChildFile (kit.hat))};
    // Index 0 is the kick, 1 the snare and 2 the hat, here, in sounds and in the truth key 60 +
    // part. Each string must hold 16 characters, because the step loop reads indices 0 to 15
    // without checking the length.
    const char* parts[3] = {kick, snare, hat};

    // One unreadable sample drops the whole pattern; a mix with a part missing would not fit its
    // truth.
    for (const auto& sound : sounds)
        if (sound.empty())
            return std::nullopt;

    constexpr int bars = 4;
    const double sixteenth = beatSeconds / 4.0;
    const double lead = 0.25;
    // 0.25 s of silence, four bars of 2 s and one more second for the last hits to ring: 9.25 s,
    // or 407,925 samples.
    std::vector<float> mix (static_cast<std::size_t> ((lead + bars * 4 * beatSeconds + 1.0) * renderRate), 0.0f);
    Piece piece{name, TimelineAudioMidiExtractionMode::drums, folder.getChildFile (name + ".wav"), {}};

    for (int bar = 0; bar < bars; ++bar)
    {
        for (int step = 0; step < 16; ++step)
        {
            for (int part = 0; part < 3; ++part)
            {
                if (parts[part][step] != 'x')
                    continue;

                // Step 4 of bar 1 is sixteenth 20, so it falls at 0.25 + 20 * 0.125 = 2.75 s,
                // which is sample 121,275.
                const double at = lead + (bar * 16 + step) * sixteenth;
                const auto first = static_cast<std::size_t> (std::llround (at * renderRate));
                const float gain = part == 2 ? 0.5f : 0.8f;

                // Hits are added up, so parts and ringing tails overlap. The second condition cuts
                // a tail that would run past the end of the mix.
                for (std::size_t i = 0; i < sounds[part].size() && first + i < mix.size(); ++i)
                    mix[first + i] += gain * sounds[part][i];

                // The truth keeps the exact time rather than the rounded sample position, at most
                // half a sample away. The length of 0.1 s is nominal: matchNotes compares only key
                // and start.
                piece.truth.push_back ({at, 0.1, 60 + part});
            }
        }
    }

    juce::AudioBuffer<float> buffer (1, static_cast<int> (mix.size()));
    buffer.copyFrom (0, 0, mix.data(), static_cast<int> (mix.size()));
    juce::WavAudioFormat wav;
    auto stream = piece.file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), renderRate, 1, 24, {}, 0));

    if (writer == nullptr)
        return std::nullopt;

    // A writer that was created owns the stream, so the unique_ptr lets go of it here to avoid
    // deleting it twice. When creation fails, the early return above leaves the stream with the
    // unique_ptr, which frees it.
    stream.release();
    // The WAV file is complete only once the writer is destroyed, which happens on return, before
    // scorePiece opens the file.
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    return piece;
}

/** How many truth notes a detected note matches at one start tolerance, one detected note per
    truth note, nearest first. */
struct Matches
{
    // found and extra add up to the number of detected notes. The median is positive when the
    // detector is late and also 0 when nothing was found, so read it together with found.
    int found = 0;
    int extra = 0;
    double medianOffsetMs = 0.0;
};

// Goes through the truth in its order and gives each note the nearest detected note still free, so
// an earlier truth note has first choice where two compete. Ticks are turned into seconds with the
// caller's factor, since truth times are in seconds.
Matches matchNotes (const std::vector<TruthNote>& truth, const std::vector<DetectedMidiNote>& detected,
                    double secondsPerTick, double toleranceMs)
{
    Matches matches;
    std::vector<bool> used (detected.size(), false);
    std::vector<double> offsets;

    for (const auto& expected : truth)
    {
        std::optional<std::size_t> best;
        double bestOffset = 0.0;

        for (std::size_t i = 0; i < detected.size(); ++i)
        {
            const auto& note = detected[i];
            const double offset = static_cast<double> (note.startTick) * secondsPerTick - expected.startSeconds;

            // Both limits are inclusive: one semitone away and exactly the tolerance away still
            // match.
            if (used[i] || std::abs (note.key - expected.key) > 1 || std::abs (offset) * 1000.0 > toleranceMs)
                continue;

            // The strict comparison keeps the earlier entry in the list when two are equally near.
            if (! best.has_value() || std::abs (offset) < std::abs (bestOffset))
            {
                best = i;
                bestOffset = offset;
            }
        }

        if (best.has_value())
        {
            // From here on no other truth note can take this one, so two truth notes never count
            // the same detection.
            used[*best] = true;
            offsets.push_back (bestOffset * 1000.0);
            ++matches.found;
        }
    }

    // Whatever no truth note took is extra, including a second detection of a note already found.
    matches.extra = static_cast<int> (std::count (used.begin(), used.end(), false));

    if (! offsets.empty())
    {
        std::sort (offsets.begin(), offsets.end());
        const auto middle = offsets.size() / 2;
        // With an even count the two middle values are averaged: -2, 1, 3 and 10 ms give 2 ms.
        matches.medianOffsetMs =
            offsets.size() % 2 == 1 ? offsets[middle] : 0.5 * (offsets[middle - 1] + offsets[middle]);
    }

    return matches;
}

/** A wider window than one hop, to show how far off the notes that one hop misses are. */
constexpr double looseToleranceMs = 250.0;

// The numbers of one table row. toleranceMs is the one-hop width that atOneHop was matched with;
// message stays empty unless the file could not be read or the analysis failed.
struct Score
{
    int truth = 0;
    int detected = 0;
    Matches atOneHop;
    Matches loose;
    double toleranceMs = 0.0;
    juce::String message;
};

// Analyses the whole file as one clip and matches the result twice, at one hop and at the wider
// window. An unreadable file returns early with only the truth count and the message set.
Score scorePiece (const Piece& piece)
{
    Score score;
    score.truth = static_cast<int> (piece.truth.size());
    auto reader = qo::audio::openAudioFile (piece.file).reader;

    if (reader == nullptr)
    {
        score.message = "unreadable render";
        return score;
    }

    const auto frames = reader->lengthInSamples;
    const double seconds = static_cast<double> (frames) / reader->sampleRate;
    // The file's rate divided by a whole number, to land near 11,025 Hz: 44,100 / 4 gives 11,025
    // and 48,000 / 4 gives 12,000. The lower limit of 1 keeps low rates as they are. The hops
    // below are counted in samples at this rate.
    const double analysisRate = reader->sampleRate / std::max (1.0, std::round (reader->sampleRate / 11025.0));

    TimelineAudioMidiExtractionSource source;
    source.valid = true;
    source.audioClipId = 1;
    source.mode = piece.mode;
    source.clip.audioClipId = 1;
    source.clip.sourceLengthSamples = frames;
    // Ticks are whole numbers, so the length is rounded: a 9.25 s drum mix is 1,776 ticks.
    source.clip.timelineLengthTicks = std::llround (seconds * ticksPerSecond);
    source.sourceFile = piece.file;

    const auto result = analyzeTimelineAudioMidiExtraction (source, nullptr);
    // Derived from the rounded clip length rather than from ticksPerSecond, so the clip's last
    // tick falls exactly on the end of the file.
    const double secondsPerTick = seconds / static_cast<double> (source.clip.timelineLengthTicks);

    if (piece.mode == TimelineAudioMidiExtractionMode::melody)
        score.toleranceMs = 512.0 / analysisRate * 1000.0;
    else if (piece.mode == TimelineAudioMidiExtractionMode::drums)
        score.toleranceMs = std::clamp<double> (std::llround (analysisRate * 0.004), 32, 192) / analysisRate * 1000.0;
    else
        score.toleranceMs =
            static_cast<double> (chordWindowing (seconds, source.clip.timelineLengthTicks, analysisRate).hopSamples) /
            analysisRate * 1000.0;

    // Not an early return: the message goes to the row's last column, and the notes in the result
    // are still matched.
    if (! result.success)
        score.message = result.message;

    const auto truth =
        piece.mode == TimelineAudioMidiExtractionMode::chords ? asWrittenChords (piece.truth) : piece.truth;
    score.detected = static_cast<int> (result.notes.size());
    score.atOneHop = matchNotes (truth, result.notes, secondsPerTick, score.toleranceMs);
    // An independent second match, in which every detected note is free again.
    score.loose = matchNotes (truth, result.notes, secondsPerTick, looseToleranceMs);
    return score;
}
} // namespace

// Makes all the audio files first and then scores them in the same order. Only the table goes to
// stdout, so it can be redirected into a file; problems go to stderr.
int main()
{
    if (! soundFont.existsAsFile() || ! drumKits.isDirectory())
    {
        std::cerr << "Needs the Debian packages fluidsynth, fluid-soundfont-gm and hydrogen-drumkits "
                     "(scripts/bench.sh installs them).\n";
        return 1;
    }

    // Every piece's audio lies in this folder and is read only in the last loop, so scratch has to
    // live until the end of main.
    const qo::bench::BenchScratchFolder scratch ("qo-midi-extraction-quality");
    const auto& folder = scratch.folder;
    std::vector<Piece> pieces;
    bool renderFailed = false;

    // Writes, renders and records one piece. The name becomes the file name, so no two pieces may
    // share one. A failed render is reported and left out, the others go on, and renderFailed
    // turns the exit status to 1.
    const auto rendered =
        [&] (const std::string& name, TimelineAudioMidiExtractionMode mode, int program, std::vector<TruthNote> notes)
    {
        const auto midi = writeMidiFile (folder.getChildFile (name + ".mid"), program, notes);
        const auto wav = renderWithFluidsynth (midi, folder.getChildFile (name + ".wav"));

        if (! wav.has_value())
        {
            std::cerr << "fluidsynth could not render " << name << "\n";
            renderFailed = true;
            return;
        }

        // The notes may be moved away only now, after writeMidiFile has read them.
        pieces.push_back ({name, mode, *wav, std::move (notes)});
    };

    // A major scale up and down. The top note 72 is struck twice in a row, so the detector has to
    // split a repeated key with just 25 ms between the two.
    const auto scale = lineOf ({{60, 1},
                                {62, 1},
                                {64, 1},
                                {65, 1},
                                {67, 1},
                                {69, 1},
                                {71, 1},
                                {72, 1},
                                {72, 1},
                                {71, 1},
                                {69, 1},
                                {67, 1},
                                {65, 1},
                                {64, 1},
                                {62, 1},
                                {60, 2}});
    // Holds several repeated keys and a 1.5-beat note followed by a half-beat one. Flute and
    // violin play the same list, so a difference between those two rows comes from the
    // instrument's sound.
    const auto tune = lineOf ({{64, 1},
                               {64, 1},
                               {65, 1},
                               {67, 1},
                               {67, 1},
                               {65, 1},
                               {64, 1},
                               {62, 1},
                               {60, 1},
                               {60, 1},
                               {62, 1},
                               {64, 1},
                               {64, 1.5},
                               {62, 0.5},
                               {62, 2}});
    // No two neighbours are closer than three semitones, with jumps of up to seven, and many notes
    // last half a beat, which puts their starts 250 ms apart.
    const auto leaps = lineOf ({{57, 0.5},
                                {64, 0.5},
                                {69, 0.5},
                                {72, 0.5},
                                {76, 1},
                                {71, 0.5},
                                {67, 0.5},
                                {62, 1},
                                {55, 0.5},
                                {59, 0.5},
                                {62, 0.5},
                                {67, 0.5},
                                {71, 2}});
    // Program numbers count from 0, as MIDI sends them: 0 is the piano, 73 the flute and 40 the
    // violin.
    rendered ("scale-piano", TimelineAudioMidiExtractionMode::melody, 0, scale);
    rendered ("tune-flute", TimelineAudioMidiExtractionMode::melody, 73, tune);
    rendered ("tune-violin", TimelineAudioMidiExtractionMode::melody, 40, tune);
    rendered ("leaps-piano", TimelineAudioMidiExtractionMode::melody, 0, leaps);

    // Each triad must be in root position, because asWrittenChords takes the lowest key as the
    // root. The same four chords come twice.
    const auto popProgression = progressionOf ({{60, 64, 67},
                                                {57, 60, 64},
                                                {53, 57, 60},
                                                {55, 59, 62},
                                                {60, 64, 67},
                                                {57, 60, 64},
                                                {53, 57, 60},
                                                {55, 59, 62}});
    // D minor and E major each appear in two octaves. 62, 65, 69 and 50, 53, 57 are both written
    // as 62, 65, 69, since 50 % 12 and 62 % 12 are both 2.
    const auto minorProgression = progressionOf ({{57, 60, 64},
                                                  {62, 65, 69},
                                                  {64, 68, 71},
                                                  {57, 60, 64},
                                                  {53, 57, 60},
                                                  {50, 53, 57},
                                                  {52, 56, 59},
                                                  {57, 60, 64}});
    rendered ("pop-triads-piano", TimelineAudioMidiExtractionMode::chords, 0, popProgression);
    rendered ("pop-triads-strings", TimelineAudioMidiExtractionMode::chords, 48, popProgression);
    rendered ("minor-triads-organ", TimelineAudioMidiExtractionMode::chords, 19, minorProgression);

    const DrumKit kits[] = {
        {"Millo-Drums_v.1", "bd1.flac", "snare1.flac", "closehihat3.flac"},
        {"ColomboAcousticDrumkit", "bassdrum-4mics-br-stereo-normal3.flac", "snare-opaque-2mics_normal-shot1.flac",
         "hihat-closed-1.flac"},
        {"HardElectro1", "PowR_BD_1.flac", "PowR_SN_1.flac", "CHH_1.flac"},
    };

    for (const auto& kit : kits)
    {
        // The name goes into the file name and the table: Millo-Drums_v.1 becomes millo-drums-v.1.
        const std::string kitName = juce::String (kit.folder).toLowerCase().replaceCharacter ('_', '-').toStdString();

        // One character is a sixteenth. In rock the kick and snare fall together with a hat, 12
        // hits a bar or 48 in all; in four-floor the snare falls on a kick and the hats stand
        // alone between the beats, 10 hits a bar or 40 in all.
        for (const auto& [patternName, kick, snare, hat] :
             {std::tuple{"rock", "x.......x.......", "....x.......x...", "x.x.x.x.x.x.x.x."},
              std::tuple{"four-floor", "x...x...x...x...", "....x.......x...", "..x...x...x...x."}})
        {
            if (auto piece = mixDrumPattern (folder, std::string (patternName) + "-" + kitName, kit, kick, snare, hat))
                pieces.push_back (std::move (*piece));
            else
                std::cerr << "could not mix " << patternName << " from " << kit.folder << "\n";
        }
    }

    // The header has eleven columns, which the row format in the loop below has to match in number
    // and order.
    std::cout << "# Audio-to-MIDI extraction quality\n\n"
              << "Made by `build/bench/bench/qo_midi_extraction_quality` (bench/MidiExtractionQuality.cpp): melodies "
                 "and triads rendered by fluidsynth with FluidR3_GM, drum patterns mixed from Hydrogen kit samples "
                 "(kick 60, snare 61, hat 62; each sample starting where it reaches 1 % of its peak), each analysed "
                 "in its mode as a 120 BPM clip (a tick is 5.2 ms, more than the drums' hop). A truth note is found by "
                 "a detected note within a semitone whose "
                 "start is within one hop (512 analysis samples for melody, the onset hop for drums, the chord "
                 "scan's hop for chords); chords are compared as the detector writes them (root and tones from "
                 "middle C up). Extra notes matched no truth note; offsets are detected start minus true start, "
                 "median over the found notes. The last columns repeat the match within 250 ms.\n\n"
              << "| file | mode | truth | detected | found (1 hop) | extra | median offset (ms) | hop (ms) "
                 "| found (250 ms) | median offset (ms) | note |\n"
              << "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---|\n";

    for (const auto& piece : pieces)
    {
        const auto score = scorePiece (piece);
        char line[512];
        // The strings behind toRawUTF8 are temporaries that live until the end of this statement,
        // so the text must be copied into line here and not kept as a pointer.
        std::snprintf (line, sizeof (line), "| %s | %s | %d | %d | %d | %d | %.1f | %.1f | %d | %.1f | %s |\n",
                       piece.name.c_str(), timelineAudioMidiExtractionModeName (piece.mode).toRawUTF8(), score.truth,
                       score.detected, score.atOneHop.found, score.atOneHop.extra, score.atOneHop.medianOffsetMs,
                       score.toleranceMs, score.loose.found, score.loose.medianOffsetMs, score.message.toRawUTF8());
        std::cout << line;
    }

    // The table is printed even when a render failed, with the pieces that worked; the status
    // tells a script that rows are missing.
    return renderFailed ? 1 : 0;
}
