/*
 * Exercises the Koala import at three depths: a single note, a whole archive read into a
 * KoalaProject, and a full import that ends in a package with assets. The fixtures hold the
 * sampler, sequence and mixer documents as JSON values, which the tests alter before writing them
 * into an archive in a scratch folder. Odd values inside those documents are expected to be
 * clamped, defaulted or skipped while the rest is still read. The last test covers input that
 * stops the import altogether, and expects it to leave nothing behind.
 */
#include "project/ForeignProjectImport.h"
#include "project/foreign/KoalaProjectReader.h"

#include "tests/project/foreign/ForeignImportTestSupport.h"
#include "tests/project/support/ForeignProjectFixtures.h"

#include <gtest/gtest.h>

namespace qo::project
{
namespace
{
    namespace fixtures = qo::test::foreign;
    using fixtures::array;
    using fixtures::object;
    using test::CleanImportFolders;

    // Stops after reading, so no package is built and the tests can look at the values before they
    // are mapped onto the project.
    KoalaProject readKoala (const fixtures::KoalaFixture& koala)
    {
        // Declared before the archive so that it is destroyed after it; the folder must outlive
        // the reader of the file inside it.
        test::ScratchFolder scratch;
        BoundedZipArchive archive (koala.writeTo (scratch.child ("project.koala")), {});
        return readKoalaProject (archive, 1 << 20);
    }

    // Takes a pad number counted from 0 across groups of 16: pad 37 is groups()[2],
    // padTracks()[5]. There is no range check, and the reference points into the outcome, which
    // must stay alive while it is used.
    const domain::PadTrack& koalaProjectPadAt (const ProjectOperationOutcome& outcome, int globalPad)
    {
        return outcome.project.groups()[(size_t)(globalPad / 16)].padTracks()[(size_t)(globalPad % 16)];
    }

    TEST (KoalaProject, NotesBecomeTicksOfNinetySixPerQuarter)
    {
        struct Case
        {
            juce::var note;
            std::int64_t startTick, lengthTicks;
            int velocity, pan, key;
        };

        // The bare note shows the defaults. An offset of 4096 is one quarter, or 96 ticks, so a
        // length of 20 is about 0.47 ticks and is raised to 1. Pitch is relative to key 60: -80
        // would give -20 and is held at 0, while 12.5 gives 72.5 and rounds to 73. Velocity stays
        // within 1 to 127, so 0.4 does not become a silent 0. A pan of 1.5 comes out as 0, not as
        // 100.
        const Case cases[] = {
            {object ({{"num", 0}}), 0, 24, 100, 0, 60},
            {object ({{"num", 1}, {"timeOffset", 4096}, {"length", 20}}), 96, 1, 100, 0, 60},
            {object ({{"num", 2}, {"timeOffset", -50}, {"vel", 300}, {"pan", -0.333}, {"pitch", -80}}), 0, 24, 127, -33,
             0},
            {object ({{"num", 3}, {"vel", 0.4}, {"pan", 1.5}, {"pitch", 12.5}}), 0, 24, 1, 0, 73},
        };

        for (const auto& c : cases)
        {
            const auto event = readKoalaNote (c.note);
            EXPECT_EQ (event.startTick, c.startTick) << juce::JSON::toString (c.note, true);
            EXPECT_EQ (event.lengthTicks, c.lengthTicks) << juce::JSON::toString (c.note, true);
            EXPECT_EQ (event.velocity, c.velocity) << juce::JSON::toString (c.note, true);
            EXPECT_EQ (event.panPercent, c.pan) << juce::JSON::toString (c.note, true);
            EXPECT_EQ (event.key, c.key) << juce::JSON::toString (c.note, true);
        }
    }

    TEST (KoalaProject, SequencesSamplesPadsAndMixerAreReadTolerantly)
    {
        auto koala = fixtures::typicalKoalaProject();
        koala.withSample (9, "/loops/ ", 0);
        // A var refers to its array, so adding through getArray changes the fixture's own
        // document. Samples 10 and 11 test the fallbacks for a name: first the metadata source,
        // then a name made from the id.
        koala.sampler["samples"].getArray()->add (object ({{"id", 10}, {"metadata", object ({{"source", "Rec 1"}})}}));
        koala.sampler["samples"].getArray()->add (object ({{"id", 11}}));
        // None of these three pads may be counted: 64 is past the last pad, 63, a sample id of -1
        // refers to nothing, and the type "Sample" with a capital is not accepted. The pad count
        // below therefore stays at 3.
        koala.withPad (object ({{"pad", 64}, {"sampleId", 3}}))
            .withPad (object ({{"pad", 5}, {"sampleId", -1}}))
            .withPad (object ({{"pad", 6}, {"sampleId", 3}, {"type", "Sample"}}));
        // Replaces the whole sequence document, so it has to come before the withSequence calls
        // that fill its empty list.
        koala.sequence = object ({{"bpm", 500},
                                  {"beatsPerBar", 0},
                                  {"currSequenceId", 3},
                                  {"swing", 0.5},
                                  {"sequences", juce::Array<juce::var>()}});
        // Neither of these two yields a sequence: the first has no notes and the second only has
        // one for pad 70, which does not exist.
        koala.withSequence ({}).withSequence (juce::Array<juce::var> ({object ({{"num", 70}})}));
        // The offset is 30000 ticks written in the file's units. With beatsPerBar raised from 0 to
        // 1 a bar is 96 ticks, so the note falls in bar 313 and the length is cut to 64 bars.
        koala.withSequence (juce::Array<juce::var> ({object ({{"num", 4}, {"timeOffset", 30000 * 4096 / 96}})}));
        // The plain 7 is not an object but still takes up its position, so "-2" stays with the
        // third bus. Text is read as a number, a missing volume gives 0, and entries after the
        // fourth are ignored.
        koala.mixer = object ({{"buses", array ({object ({{"volume", 3}}), 7, object ({{"volume", "-2"}}), object ({}),
                                                 object ({{"volume", 9}}), object ({{"volume", 9}})})},
                               {"master", object ({{"volume", -4}})}});

        const auto read = readKoala (koala);

        EXPECT_DOUBLE_EQ (read.tempoBpm, 320.0);
        EXPECT_EQ (read.beatsPerBar, 1);
        EXPECT_EQ (read.swingPercent, 63);
        EXPECT_EQ (read.projectName, "Koala Groove");
        EXPECT_EQ (read.sampleNames.at (3), "Kick.wav");
        EXPECT_EQ (read.sampleNames.at (7), "snare.wav");
        // The blank at the end is trimmed. Nothing follows the last slash that could serve as a
        // file name, so the whole path is kept.
        EXPECT_EQ (read.sampleNames.at (9), "/loops/");
        EXPECT_EQ (read.sampleNames.at (10), "Rec 1");
        EXPECT_EQ (read.sampleNames.at (11), "Koala Sample 11");
        EXPECT_EQ (read.pads.size(), 3u);
        EXPECT_EQ (read.pads.at (0).name, "Kick.wav");
        EXPECT_EQ (read.pads.at (1).name, "Snare");
        ASSERT_EQ (read.sequences.size(), 1u);
        // The number is the position in the file, counted from 1 with the dropped sequences
        // included, whereas currentSequence below counts only those that were kept.
        EXPECT_EQ (read.sequences[0].number, 3);
        EXPECT_EQ (read.sequences[0].bars, 64);
        // Position 3 became sequence 1.
        EXPECT_EQ (read.currentSequence, 1);
        EXPECT_EQ (read.busVolumes, (std::array<double, 4>{3.0, 0.0, -2.0, 0.0}));
        EXPECT_DOUBLE_EQ (read.masterVolume, -4.0);
    }

    TEST (KoalaProject, PadsSharingASampleShareOneAssetAndTakeTheirOwnSettings)
    {
        CleanImportFolders folders;
        auto koala = fixtures::typicalKoalaProject();
        koala.withSample (4, "loop.wav", 44100).withSample (5, "bad.wav", 0);
        // Puts text where audio is expected, so that pad 39 has a sample that exists but cannot be
        // read as a WAV file.
        koala.samples.push_back ({"sampler/5.wav", "not a wav file"});
        koala
            .withPad (object ({{"pad", 37},
                               {"sampleId", 4},
                               {"looping", true},
                               {"loopPoint", 22050},
                               {"xfade", 441},
                               {"pan", 0},
                               {"attack", 0.25},
                               {"release", 5},
                               {"chokeGroup", 40}}))
            .withPad (object ({{"pad", 38},
                               {"sampleId", 4},
                               {"looping", true},
                               {"loopPoint", 50000},
                               {"pan", 1},
                               {"oneshot", false},
                               {"chokeGroup", -3},
                               {"start", 11025},
                               {"end", 0}}))
            .withPad (object ({{"pad", 39}, {"sampleId", 5}, {"attack", 1}, {"muted", true}}));
        // Only three buses and no master are given, so the fourth group and the master have to
        // fall back to 0 dB.
        koala.mixer = object (
            {{"buses", array ({object ({{"volume", 3}}), object ({{"volume", -100}}), object ({{"volume", 20}})})}});

        const auto outcome = importKoalaProject (koala.writeTo (folders.scratch.child ("file name.koala")));

        // Stops the test on failure, since the checks below index into the groups of the imported
        // project.
        ASSERT_TRUE (outcome.succeeded) << outcome.message;
        EXPECT_EQ (outcome.message, "Koala project imported.");
        EXPECT_EQ (outcome.project.projectName(), "Koala Groove");
        // Asset files take the pad's label or the sample's name as written ("Kick.wav").
        EXPECT_EQ (test::assetNames (outcome.packageDirectory),
                   (std::vector<std::string>{"Kick.wav.wav", "Snare.wav", "bad.wav.wav", "loop.wav.wav"}));

        // Sample 7 on pads 1 and 17: one asset, named after the first pad, shown by the sample's name.
        const auto first = koalaProjectPadAt (outcome, 1).audioSampleSource();
        const auto second = koalaProjectPadAt (outcome, 17).audioSampleSource();
        ASSERT_TRUE (first.has_value() && second.has_value());
        EXPECT_EQ (first->asset, second->asset);
        EXPECT_EQ (first->asset.packageRelativeAssetPath, "assets/Snare.wav");
        EXPECT_EQ (first->asset.displayName, "snare.wav");
        // -6.0206 dB is 20 * log10 (0.5), a linear gain of one half. Bus volumes, in contrast, are
        // taken as decibels already.
        EXPECT_NEAR (koalaProjectPadAt (outcome, 17).mix().levelDecibels, -6.0206, 1e-4);

        // Pad 37: group 3, pad 6.
        const auto& looped = outcome.project.groups()[2].padTracks()[5];
        EXPECT_EQ (looped.id().toGlobalPadIndex(), 37);
        const auto loop = looped.audioSampleSource()->playback;
        EXPECT_TRUE (loop.loop.loopActive);
        EXPECT_EQ (loop.triggerMode, domain::SampleTriggerMode::gate);
        // Loop point and crossfade are given in sample frames: 22050 / 44100 is 0.5 of the sample,
        // and 441 / 44100 is 0.01 seconds.
        EXPECT_DOUBLE_EQ (loop.loop.loopStartNormalized, 0.5);
        EXPECT_DOUBLE_EQ (loop.loop.loopEndNormalized, 1.0);
        EXPECT_DOUBLE_EQ (loop.loop.crossfadeSeconds, 0.01);
        EXPECT_EQ (loop.muteGroup, 32);
        // Attack 0.25 s and release 5 s of a 1-second sample share it in their proportion.
        EXPECT_NEAR (loop.adsr.attackFraction, 0.2, 1e-12);
        // The release is first cut to the sample's 1 second, then both are divided by their sum:
        // 0.25 / 1.25 is 0.2 and 1 / 1.25 is 0.8. Using the full 5 seconds would give about 0.05
        // and 0.95.
        EXPECT_NEAR (loop.adsr.releaseFraction, 0.8, 1e-12);
        // Pad pan runs from 0 to 1 in the file and from -1 to 1 in the project, so 0 is hard left
        // and not the centre.
        EXPECT_DOUBLE_EQ (looped.mix().pan, -1.0);

        const auto off = koalaProjectPadAt (outcome, 38).audioSampleSource()->playback;
        // The loop point 50000 lies beyond the 44100 frames of the sample, which switches looping
        // off although the pad asks for it.
        EXPECT_FALSE (off.loop.loopActive);
        EXPECT_EQ (off.triggerMode, domain::SampleTriggerMode::gate);
        // An end of 0 lies before the start of 11025, so the start is dropped too; otherwise this
        // would be 0.25.
        EXPECT_DOUBLE_EQ (off.region.startNormalized, 0.0);
        EXPECT_DOUBLE_EQ (off.loop.loopStartNormalized, 0.0);
        EXPECT_EQ (off.muteGroup, 0);
        EXPECT_DOUBLE_EQ (koalaProjectPadAt (outcome, 38).mix().pan, 1.0);

        const auto bad = koalaProjectPadAt (outcome, 39).audioSampleSource();
        // An unreadable sample does not fail the import. Its duration is 0, so the attack of 1
        // second has nothing to be a fraction of and becomes 0, while the mute setting is still
        // applied.
        EXPECT_EQ (bad->metadata, (domain::AudioSampleMetadata{0.0, 2, 0, 0.0}));
        EXPECT_EQ (bad->playback.region, domain::SampleRegion{});
        EXPECT_DOUBLE_EQ (bad->playback.adsr.attackFraction, 0.0);
        EXPECT_TRUE (koalaProjectPadAt (outcome, 39).mix().muted);

        // One level per group: -100 is raised to -96, 20 is lowered to 12, and the group without a
        // bus gets 0.
        const double levels[] = {3.0, -96.0, 12.0, 0.0};

        for (size_t group = 0; group < 4; ++group)
            EXPECT_DOUBLE_EQ (outcome.project.groups()[group].mix().levelDecibels, levels[group]) << group;

        EXPECT_DOUBLE_EQ (outcome.project.masterMix().levelDecibels, 0.0);
        EXPECT_EQ (outcome.project.activePlaybackTarget(), domain::PlaybackTarget::sequence (1));
    }

    TEST (KoalaProject, WhatMakesAKoalaFileUnusable)
    {
        CleanImportFolders folders;
        auto onlyCapitalised = fixtures::typicalKoalaProject();
        onlyCapitalised.sampler =
            object ({{"pads", array ({object ({{"pad", 0}, {"sampleId", 3}, {"type", "Sample"}})})}});
        auto emptySong = fixtures::typicalKoalaProject();
        emptySong.song = "";
        auto notJsonMixer = fixtures::typicalKoalaProject();
        auto noSample = fixtures::typicalKoalaProject();
        noSample.samples.clear();

        struct Case
        {
            const char* name;
            std::string bytes;
            const char* message;
        };

        // The documents are checked before the pads: an empty sampler object gets as far as the
        // song.json and mixer.json errors. The mixer case has no song.json at all, so that
        // document may be absent, but it may not be empty when present. "[]" is valid JSON and is
        // still refused, because an object is needed at the top.
        const Case cases[] = {
            {"only Sample pads", onlyCapitalised.bytes(), "Koala project does not contain sample pads."},
            {"no sampler", fixtures::zipBytes ({{"sequence.json", "{}"}}),
             "Koala project is missing sampler/sampler.json"},
            {"array documents", fixtures::zipBytes ({{"sampler/sampler.json", "[]"}, {"sequence.json", "{}"}}),
             "Selected file is not a Koala project."},
            {"empty song",
             fixtures::zipBytes ({{"sampler/sampler.json", "{}"}, {"sequence.json", "{}"}, {"song.json", ""}}),
             "Could not read song.json from the Koala project."},
            {"mixer not JSON",
             fixtures::zipBytes ({{"sampler/sampler.json", "{}"}, {"sequence.json", "{}"}, {"mixer.json", "{"}}),
             "Could not parse mixer.json from the Koala project."},
            {"sample missing", noSample.bytes(), "Koala project is missing sampler/3.wav"},
            {"no zip", "koala", "Selected Koala project is empty or unreadable."},
        };

        for (const auto& c : cases)
        {
            const auto outcome =
                importKoalaProject (fixtures::writeBytesTo (folders.scratch.child ("Bad.koala"), c.bytes));
            EXPECT_EQ (outcome.errorCode, "koala-import-failed") << c.name;
            EXPECT_EQ (outcome.message, c.message) << c.name;
            // Checked after each case, because a failed import must neither add a project to the
            // library nor leave its work folder. As the folders are shared, something left by one
            // case would also show up in the cases after it.
            EXPECT_TRUE (CleanImportFolders::libraryNames().empty()) << c.name;
            EXPECT_TRUE (CleanImportFolders::noWorkFolderLeft()) << c.name;
        }
    }

} // namespace
} // namespace qo::project
