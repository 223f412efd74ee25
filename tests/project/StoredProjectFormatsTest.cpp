/*
 * Loads two stored samples, a project text and a portable archive, through the current serializer
 * and the current archive import. Both results go to one shared check, so the two ways in must
 * yield the same project. The text is also written and read again to show that the current output
 * is stable, and the archive test goes on to open the sample file that was unpacked with the
 * project.
 */
#include "project/JsonProjectSerializer.h"
#include "project/PortableArchive.h"
#include "project/ProjectFolders.h"
#include "tests/project/PackageTestSupport.h"
#include "tests/support/TestFixtures.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/*
    Projects as earlier versions stored them (tests/project/fixtures): the
    "project.json" of format 0.14 and a portable archive of that format.
    Every later version must keep reading them.
*/
namespace qo::project
{
namespace
{
    constexpr const char* projectFormat14 = "project/fixtures/project-0.14.json";
    constexpr const char* archiveFormat14 = "project/fixtures/portable-archive-0.14.qostudio";

    /** Checks what the stored project of format 0.14 holds. */
    void expectStoredProject (const domain::Project& project)
    {
        EXPECT_EQ (project.projectName(), "FIXTURE");
        // 128.5, like the level of -1.5 below, has an exact binary form, so plain equality is
        // enough.
        EXPECT_EQ (project.tempo(), 128.5);
        EXPECT_EQ (project.formatMajor(), 0);
        EXPECT_EQ (project.formatMinor(), 14);
        EXPECT_EQ (project.activePlaybackTarget(), domain::PlaybackTarget::sequence (3));
        EXPECT_EQ (project.masterMix().levelDecibels, -1.5);
        ASSERT_EQ (project.masterInsertChain().size(), 1u);
        EXPECT_TRUE (project.masterInsertChain()[0].bypassed);

        ASSERT_EQ (project.audioTracks().size(), 2u);
        EXPECT_EQ (project.audioTracks()[0].name(), "VOCALS \xc3\xa9t\xc3\xa9");
        EXPECT_EQ (project.audioTracks()[1].instrumentMidiInputSourceId(), "midi-in-1");
        EXPECT_EQ (project.midiMappings().size(), 2u);

        ASSERT_EQ (project.groups().size(), 4u);
        // The first three pads each show another kind of source: an audio sample, an instrument
        // plugin and a MIDI instrument.
        const auto& pads = project.groups()[0].padTracks();
        ASSERT_EQ (pads.size(), 16u);
        EXPECT_EQ (pads[0].name(), "BIG KICK");
        ASSERT_TRUE (pads[0].audioSampleSource().has_value());
        EXPECT_EQ (pads[0].audioSampleSource()->asset.packageRelativeAssetPath, "assets/kick.wav");
        EXPECT_EQ (pads[0].audioSampleSource()->playback.pitchSemitones, 3);
        EXPECT_EQ (pads[0].insertChain().size(), 2u);
        ASSERT_TRUE (pads[1].instrumentPlugin().has_value());
        EXPECT_EQ (pads[1].instrumentPlugin()->name, "Piano");
        ASSERT_TRUE (pads[2].midiInstrumentSource().has_value());
        EXPECT_EQ (pads[2].midiInstrumentSource()->midiOutputIdentifier, "out-1");
        EXPECT_EQ (pads[2].midiInstrumentSource()->rootNoteMidi, 48);

        // The sequencer state travels inside as the engine wrote it.
        const auto state = juce::JSON::parse (juce::String (project.sequencerStateJson()));
        EXPECT_EQ (static_cast<int> (state["version"]), 2);
        EXPECT_EQ (state["SequenceEngine"]["sequences"].size(), 2);
    }

    TEST (StoredProjectFormats, ProjectJsonOfFormat14StillLoadsWhole)
    {
        const auto text = qo::test::readFixtureText (projectFormat14);
        // Separates a fixture that could not be found from one that the serializer cannot read.
        ASSERT_FALSE (text.empty());

        const JsonProjectSerializer serializer;
        const auto project = serializer.read (text);
        expectStoredProject (project);

        // What this version writes for it reads back to the same text.
        const auto written = serializer.write (project);
        EXPECT_EQ (serializer.write (serializer.read (written)), written);
    }

    TEST (StoredProjectFormats, PortableArchiveOfFormat14StillImports)
    {
        const test::ScratchFolder scratch;
        // The import gets a copy, so the stored fixture stays out of its reach.
        const auto archive = scratch.child ("Fixture.qostudio");
        ASSERT_TRUE (qo::test::testFixture (archiveFormat14).copyFileTo (archive));

        const auto outcome = importProjectArchive (archive);
        ASSERT_TRUE (outcome.succeeded) << outcome.message;
        expectStoredProject (outcome.project);

        // The pad's sample arrived whole: 64 stereo frames.
        const auto sample = outcome.packageDirectory.getChildFile ("assets/kick.wav");
        juce::WavAudioFormat wav;
        // The stream is released to the reader, which owns it from then on. The true makes
        // createReaderFor delete the stream itself if it cannot open it, so it is freed either
        // way.
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (sample.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, 64);
        EXPECT_EQ (reader->numChannels, 2u);

        // These directories are located without reference to the scratch folder, so they are
        // emptied by hand, and last, since the sample above is read from the imported package.
        deleteRecursively (projectLibraryDirectory());
        deleteRecursively (projectOperationsDirectory());
    }
} // namespace
} // namespace qo::project
