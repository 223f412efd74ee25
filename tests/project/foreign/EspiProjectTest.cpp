/*
 * Builds ESPI projects from fixtures and follows them through two stages. The reader tests look at
 * the plain values taken from the archive: transport, segments, events and song steps. The import
 * tests run the whole conversion and examine the resulting project and its asset files. Many
 * inputs are out of range, of the wrong type or inconsistent on purpose, since the rules under
 * test are mostly about clamping, skipping and falling back. Indexes passed in are zero-based,
 * while segment, sequence and song numbers start at one.
 */
#include "project/ForeignProjectImport.h"
#include "project/foreign/EspiProjectReader.h"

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

    // Writes the fixture to a real file and reads it back through the archive. The archive is
    // declared after the scratch folder and so is destroyed before it. Both are gone when the
    // result is returned, so callers can rely on its values but not on files.
    EspiProject readEspi (const fixtures::EspiFixture& espi)
    {
        test::ScratchFolder scratch;
        BoundedZipArchive archive (espi.writeTo (scratch.child ("project.espi")), {});
        return readEspiProject (archive, scratch.path(), 1 << 20);
    }

    fixtures::EspiFixture withTransport (juce::var transport)
    {
        fixtures::EspiFixture espi;
        // The var refers to a shared object, so setting the property through it changes the
        // fixture itself. The whole transport block is replaced, not merged with what was there.
        espi.uiState().getDynamicObject()->setProperty ("transport", transport);
        espi.withPad (0, object ({{"name", "Kick"}}));
        return espi;
    }

    // Group and pad are zero-based and not checked against the sizes. The reference points into
    // the outcome, which must outlive it.
    const domain::PadTrack& padAt (const ProjectOperationOutcome& outcome, int group, int pad)
    {
        return outcome.project.groups()[(size_t)group].padTracks()[(size_t)pad];
    }

    TEST (EspiProject, TransportValuesAreReadTolerantlyAndClamped)
    {
        // Values from 0 to 1 are a fraction of the way from 50 to 75 percent: 0.5 gives 62.5,
        // rounded to 63. 60 is taken as a percentage already, and results are held between 50 and
        // 75. Text is read as the number it spells.
        const std::pair<juce::var, int> swings[] = {{0.5, 63}, {0, 50},  {1, 75},    {60, 60},
                                                    {90, 75},  {-1, 50}, {"0.5", 63}};

        for (const auto& [swing, percent] : swings)
            EXPECT_EQ (readEspi (withTransport (object ({{"swing", swing}}))).swingPercent, percent)
                << juce::JSON::toString (swing);

        // The tempo arrives as text and is cut to 320, and the flag is recognised despite its
        // spaces and capitals. A ppq of 0 is raised to 1, which matters because event times are
        // scaled by dividing by it.
        const auto read = readEspi (withTransport (object ({{"bpm", "400"}, {"ppq", 0}, {"isSongMode", " TRUE "}})));
        EXPECT_DOUBLE_EQ (read.tempoBpm, 320.0);
        EXPECT_EQ (read.ppq, 1);
        EXPECT_TRUE (read.songMode);
    }

    TEST (EspiProject, EachPadFindsItsOwnSampleEntry)
    {
        struct Case
        {
            int pad;
            std::string entry;
            bool found;
        };

        // A bank has eight pads, so index 10 is 1 * 8 + 2, the third pad of bank B, and 31 is the
        // eighth of bank D. After the pad number there must be a hyphen or the extension, which
        // keeps pad-10 and pad-1kick away from pad 1. Letter case is ignored in the extension but
        // not in the bank.
        const Case cases[] = {
            {0, "bank-A/pad-1.wav", true},   {0, "bank-A/pad-1-kick.WAV", true},  {0, "bank-a/pad-1.wav", false},
            {0, "bank-A/pad-10.wav", false}, {0, "bank-A/pad-1kick.wav", false},  {0, "bank-A/pad-1.wav.txt", false},
            {10, "bank-B/pad-3.wav", true},  {31, "bank-D/pad-8-Ride.wav", true}, {10, "bank-B\\pad-3-Snare.wav", true},
        };

        test::ScratchFolder scratch;

        for (const auto& c : cases)
        {
            // The candidate comes first in the archive, so a match is index 0; the second entry is
            // there to be passed over.
            const auto file =
                fixtures::writeBytesTo (scratch.child ("a.zip"), fixtures::zipBytes ({{c.entry, "wav"}, {"x", "y"}}));
            BoundedZipArchive archive (file, {});
            EXPECT_EQ (findEspiPadSampleEntry (archive, c.pad), c.found ? 0 : -1) << c.pad << " " << c.entry;
        }
    }

    TEST (EspiProject, EventsBecomeTicksVelocitiesAndBars)
    {
        auto espi = withTransport (object ({{"ppq", 480}}));
        // With 480 units to a quarter note and 96 ticks in the result, 240 becomes 48 and 1915
        // becomes 383. Velocities up to 1 are fractions of 127, so 0.5 gives 64, while larger ones
        // are taken as they are and cut at 127; zero is raised to 1. A negative time moves to 0.
        // Pad 32 is out of range and the bare 7 is no object, which leaves five events.
        espi.withSegment (juce::Array<juce::var> ({object ({{"padIndex", 3}, {"time", 240}, {"velocity", 0.5}}),
                                                   object ({{"padIndex", 1}, {"time", 240}, {"velocity", 1}}),
                                                   object ({{"padIndex", 0}, {"time", 0}, {"velocity", 0}}),
                                                   object ({{"padIndex", 2}, {"time", -5}, {"velocity", 100}}),
                                                   object ({{"padIndex", 4}, {"time", 1915}, {"velocity", 300}}),
                                                   object ({{"padIndex", 32}, {"time", 0}}), juce::var (7)}));
        // 1795 becomes tick 359, and with a length of 24 it ends at 383, just inside one bar of
        // 384 ticks.
        espi.withSegment (juce::Array<juce::var> ({object ({{"padIndex", 0}, {"time", 1795}})}));
        // The event needs one bar only, but the segment states 8 and that number is kept.
        espi.withSegment (juce::Array<juce::var> ({object ({{"padIndex", 0}, {"time", 0}})}), 8);

        const auto read = readEspi (espi);

        ASSERT_EQ (read.segments.size(), 3u);
        const auto& events = read.segments[0].events;
        ASSERT_EQ (events.size(), 5u);
        // Sorted by tick, then pad.
        EXPECT_EQ (events[0].padIndex, 0);
        EXPECT_EQ (events[0].velocity, 1);
        EXPECT_EQ (events[1].padIndex, 2);
        EXPECT_EQ (events[1].startTick, 0);
        EXPECT_EQ (events[1].velocity, 100);
        EXPECT_EQ (events[2].padIndex, 1);
        EXPECT_EQ (events[2].startTick, 48);
        EXPECT_EQ (events[2].velocity, 127);
        EXPECT_EQ (events[3].padIndex, 3);
        EXPECT_EQ (events[3].velocity, 64);
        EXPECT_EQ (events[4].startTick, 383);
        EXPECT_EQ (events[4].velocity, 127);
        // The event gives no length, so it gets 24 ticks. It ends at 407, past the 384 of the
        // first bar, which is why this segment has two bars.
        EXPECT_EQ (events[4].lengthTicks, 24);
        EXPECT_EQ (read.segments[0].bars, 2);
        EXPECT_EQ (read.segments[1].bars, 1);
        EXPECT_EQ (read.segments[2].bars, 8);
    }

    TEST (EspiProject, SkippedSegmentsKeepTheirNumbersAndSongsTheirSequences)
    {
        auto espi = withTransport (object ({{"isSongMode", true}}));
        espi.uiState().getDynamicObject()->setProperty ("core", object ({{"currSeg", 2}, {"currSong", 4}}));
        // Segment 1 is empty, and segment 3 below has nothing but pad 40, which is out of range.
        // Segments 2 and 4 remain.
        espi.withSegment ({}).withSegment (juce::Array<juce::var> ({object ({{"padIndex", 0}})}));
        espi.withSegment (juce::Array<juce::var> ({object ({{"padIndex", 40}})}));
        espi.withSegment (juce::Array<juce::var> ({object ({{"padIndex", 1}})}));
        // Song 4 is the current one, so song 3 must be ignored. Its steps are an object with keys
        // out of order, and they have to be played by key: 1, 2, 3.
        espi.uiState().getDynamicObject()->setProperty (
            "uiInteraction",
            object ({{"allSongs", object ({{"3", object ({{"songSteps", array ({2})}})},
                                           {"4", object ({{"songSteps", object ({{"2", 4}, {"1", 2}, {"3", 3}})},
                                                          {"stepRepeats", object ({{"1", 3}, {"2", 0}})}})}})}}));

        const auto read = readEspi (espi);

        ASSERT_EQ (read.segments.size(), 2u);
        EXPECT_EQ (read.segments[0].number, 2);
        EXPECT_EQ (read.segments[1].number, 4);
        // Segment 2 is the first one kept, so it becomes sequence 1: sequences are numbered by
        // position among the kept segments, not by segment number.
        EXPECT_EQ (read.activeSequenceNumber, 1);
        // Steps 1 and 2 name segments 2 and 4; step 3 names the skipped segment 3.
        ASSERT_EQ (read.songSteps.size(), 2u);
        EXPECT_EQ (read.songSteps[0].sequenceNumber, 1);
        EXPECT_EQ (read.songSteps[0].repeats, 3);
        EXPECT_EQ (read.songSteps[1].sequenceNumber, 2);
        // A repeat count of 0 is raised to 1, so the step is still played.
        EXPECT_EQ (read.songSteps[1].repeats, 1);

        // The song data is still in the fixture; switching song mode off is enough to leave the
        // steps out.
        espi.uiState().getDynamicObject()->setProperty ("transport", object ({{"isSongMode", false}}));
        EXPECT_TRUE (readEspi (espi).songSteps.empty());
    }

    TEST (EspiProject, PadsBecomeSamplePadsOfTheFirstEightPadsOfEachGroup)
    {
        CleanImportFolders folders;
        fixtures::EspiFixture espi;
        // The pads cover one special case or more each: shared names, a name ending in a dot, an
        // empty or unusable name, values beyond their range, an end before the start and a sample
        // of no length. The numbers after the objects are sample lengths, so a start of 11025 in
        // 44100 is a quarter of the way in.
        espi.withPad (0, object ({{"name", "Kick"}, {"gain", 0.5}, {"pan", 1.5}, {"playMode", " GATE "}}), 44100)
            .withPad (1,
                      object ({{"name", "Kick"},
                               {"start", 11025},
                               {"end", 0},
                               {"channelMode", "Left"},
                               {"audioChannel", 40},
                               {"pitch", 30}}),
                      44100)
            .withPad (2, object ({{"name", "Vox."}, {"audioChannel", -1}, {"start", 44100}, {"end", 22050}}), 44100)
            .withPad (11, object ({{"name", ""}}), 4410, fixtures::espiSampleEntry (11, "-Snare"))
            .withPad (12, object ({{"name", "??"}}), 4410)
            .withPad (9, object ({{"name", juce::var()}}), 0)
            .withPad (31, object ({{"name", 5}}), 4410);
        // A sample without a pad that refers to it: the entry is in the archive, but pad 20 is not
        // listed in the project.
        espi.entries.push_back ({fixtures::espiSampleEntry (20), fixtures::wavBytes()});

        const auto outcome = importEspiProject (espi.writeTo (folders.scratch.child ("Pads.espi")));

        ASSERT_TRUE (outcome.succeeded) << outcome.message;
        EXPECT_EQ (outcome.message, "ESPI project imported.");
        EXPECT_EQ (test::assetNames (outcome.packageDirectory),
                   (std::vector<std::string>{"5.wav", "Kick-2.wav", "Kick.wav", "Vox.wav", "espi-pad-13.wav",
                                             "pad-4-Snare.wav"}));

        const auto kick = padAt (outcome, 0, 0).audioSampleSource();
        ASSERT_TRUE (kick.has_value());
        EXPECT_EQ (kick->asset.packageRelativeAssetPath, "assets/Kick.wav");
        EXPECT_EQ (kick->asset.displayName, "Kick");
        EXPECT_EQ (kick->metadata.lengthInSamples, 44100);
        EXPECT_EQ (kick->playback.triggerMode, domain::SampleTriggerMode::gate);
        EXPECT_EQ (kick->playback.muteGroup, 1);
        // A gain of 0.5 is 20 * log10(0.5), about -6.0206 dB; the logarithm is not exact, hence
        // the tolerance.
        EXPECT_NEAR (padAt (outcome, 0, 0).mix().levelDecibels, -6.0206, 1e-4);
        EXPECT_DOUBLE_EQ (padAt (outcome, 0, 0).mix().pan, 1.0);

        const auto second = padAt (outcome, 0, 1).audioSampleSource();
        ASSERT_TRUE (second.has_value());
        EXPECT_EQ (second->asset.packageRelativeAssetPath, "assets/Kick-2.wav");
        // Only the file name is made unique; the name shown stays as the project has it.
        EXPECT_EQ (second->asset.displayName, "Kick");
        EXPECT_DOUBLE_EQ (second->playback.region.startNormalized, 0.25);
        // An end of 0 means the end of the sample, not an empty region.
        EXPECT_DOUBLE_EQ (second->playback.region.endNormalized, 1.0);
        EXPECT_DOUBLE_EQ (second->playback.loop.loopStartNormalized, 0.25);
        EXPECT_EQ (second->playback.voice.channelMode, domain::SampleChannelMode::monoLeft);
        // Channel 40 is cut to 32, and the -1 of the third pad gives 0. The first pad states none
        // and gets 1.
        EXPECT_EQ (second->playback.muteGroup, 32);
        EXPECT_EQ (second->playback.pitchSemitones, 24);
        EXPECT_EQ (second->playback.triggerMode, domain::SampleTriggerMode::oneShot);

        const auto vox = padAt (outcome, 0, 2).audioSampleSource();
        ASSERT_TRUE (vox.has_value());
        EXPECT_EQ (vox->asset.packageRelativeAssetPath, "assets/Vox.wav");
        EXPECT_EQ (vox->asset.displayName, "Vox.");
        EXPECT_EQ (vox->playback.muteGroup, 0);
        // Its start of 44100 lies after its end of 22050, so the region is dropped for the default
        // instead of being reversed.
        EXPECT_EQ (vox->playback.region, domain::SampleRegion{});

        EXPECT_EQ (padAt (outcome, 1, 3).audioSampleSource()->asset.displayName, "pad-4-Snare");
        EXPECT_EQ (padAt (outcome, 1, 4).audioSampleSource()->asset.assetId, "espi-pad-13");
        // Pad 9 is the second of the second bank. It is listed, but its sample has no length, so
        // no source is made.
        EXPECT_FALSE (padAt (outcome, 1, 1).audioSampleSource().has_value());
        EXPECT_FALSE (padAt (outcome, 2, 4).audioSampleSource().has_value()) << "pad 20 is not listed";
        // An ESPI bank fills eight pads, so the ninth pad of a group stays empty.
        EXPECT_FALSE (padAt (outcome, 0, 8).audioSampleSource().has_value());

        // Pad 31 (bank D, pad 8): group 4, pad 8, global pad index 55.
        const auto& last = padAt (outcome, 3, 7);
        // Groups hold sixteen pads, though a bank fills half of them: 3 * 16 + 7 is 55.
        EXPECT_EQ (last.id().toGlobalPadIndex(), 55);
        ASSERT_TRUE (last.audioSampleSource().has_value());
        EXPECT_EQ (last.audioSampleSource()->asset.displayName, "5");
    }

    TEST (EspiProject, TheProjectTakesTheFileNameTempoAndPlaybackTarget)
    {
        CleanImportFolders folders;
        // 310 is below the upper limit of 320, so it must arrive unchanged.
        auto espi = withTransport (object ({{"bpm", 310}}));
        espi.uiState().getDynamicObject()->setProperty ("core", object ({{"currSeg", 2}}));
        // Both segments hold an event, so neither is skipped and segment 2 is also sequence 2.
        espi.withSegment (juce::Array<juce::var> ({object ({{"padIndex", 0}})}))
            .withSegment (juce::Array<juce::var> ({object ({{"padIndex", 0}})}));

        const auto outcome = importEspiProject (espi.writeTo (folders.scratch.child ("Fast: Take?.espi")));

        ASSERT_TRUE (outcome.succeeded) << outcome.message;
        // The name comes from the file without its extension: the colon turns into a hyphen and
        // the question mark at the end is dropped.
        EXPECT_EQ (outcome.project.projectName(), "Fast- Take");
        EXPECT_DOUBLE_EQ (outcome.project.tempo(), 310.0);
        EXPECT_EQ (outcome.project.activePlaybackTarget(), domain::PlaybackTarget::sequence (2));

        const auto song =
            importEspiProject (fixtures::typicalEspiProject().writeTo (folders.scratch.child ("Song.espi")));
        ASSERT_TRUE (song.succeeded) << song.message;
        EXPECT_TRUE (song.project.activePlaybackTarget().isSong());
    }

} // namespace
} // namespace qo::project
