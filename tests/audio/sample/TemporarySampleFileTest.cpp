/*
 * Follows a temporary sample file on disk from creation in a private folder, through writing, to
 * either handover by finish or deletion. The checks look at the disk after the writer object is
 * gone, because its destructor decides what remains. The tests share one folder, count files in it
 * and in one case delete it, so they rely on running one at a time.
 */
#include "audio/sample/TemporarySampleFile.h"
#include "tests/audio/sample/SampleRoutineTestAudio.h"
#include "tests/support/FileModes.h"

#include <gtest/gtest.h>

using namespace qo::audio;

namespace
{
// Frame i holds i / frames, so frame 150 of 300 is exactly 0.5 and the decoded file can be
// compared without a tolerance.
juce::AudioBuffer<float> rampBuffer (int channels, int frames)
{
    juce::AudioBuffer<float> buffer (channels, frames);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, (float)i / (float)frames);

    return buffer;
}
} // namespace

TEST (TemporarySampleFile, WritesAPrivateFloatWavThatTheCallerKeeps)
{
    juce::File kept;

    {
        TemporarySampleFile output (22050.0, 2);
        ASSERT_TRUE (output.isReady());
        EXPECT_EQ (output.getFile().getParentDirectory(), TemporarySampleFile::getPrivateFolder());
        EXPECT_EQ (qo::test::permissionBits (TemporarySampleFile::getPrivateFolder()), 0700);
        EXPECT_EQ (qo::test::permissionBits (output.getFile()), 0600);

        ASSERT_TRUE (output.writeBuffer (rampBuffer (2, 300), 300));
        // Declared outside the scope, kept lets the checks below run after the destructor, which
        // must leave a finished file alone.
        kept = output.finish (300);
        EXPECT_EQ (output.getStatus(), TemporarySampleFile::Status::finished);
    }

    ASSERT_TRUE (kept.existsAsFile());
    const auto decoded = qo::test::decodeAudioFile (kept);
    EXPECT_TRUE (decoded.floatingPoint);
    EXPECT_EQ (decoded.bitsPerSample, 32);
    EXPECT_EQ (decoded.sampleRate, 22050.0);
    EXPECT_EQ (decoded.frames(), 300u);
    EXPECT_EQ (decoded.channels[1][150], 0.5f);
    kept.deleteFile();
}

TEST (TemporarySampleFile, UnfinishedOrShortFilesAreDeleted)
{
    const auto filesBefore = qo::test::countTemporarySampleFiles();
    juce::File abandoned;

    {
        TemporarySampleFile output (44100.0, 1);
        ASSERT_TRUE (output.writeBuffer (rampBuffer (1, 64), 64));
        abandoned = output.getFile();
        EXPECT_TRUE (abandoned.existsAsFile());
    }

    EXPECT_FALSE (abandoned.existsAsFile());

    TemporarySampleFile shortOutput (44100.0, 1);
    ASSERT_TRUE (shortOutput.writeBuffer (rampBuffer (1, 64), 64));
    // With 64 frames written, claiming 65 gives an empty File and the discarded status.
    EXPECT_EQ (shortOutput.finish (65), juce::File());
    EXPECT_EQ (shortOutput.getStatus(), TemporarySampleFile::Status::discarded);

    TemporarySampleFile mismatched (44100.0, 2);
    // Refused for its channel count; the next call is refused for asking 65 frames of a 64-frame
    // buffer.
    EXPECT_FALSE (mismatched.writeBuffer (rampBuffer (1, 64), 64));
    EXPECT_FALSE (mismatched.writeBuffer (rampBuffer (2, 64), 65));
    // Discarded by hand, since the destructor would run only after the count below.
    mismatched.discard();

    EXPECT_EQ (qo::test::countTemporarySampleFiles(), filesBefore);
}

TEST (TemporarySampleFile, NamesAreUniqueAndAVanishedFolderIsReplaced)
{
    TemporarySampleFile first (44100.0, 1);
    TemporarySampleFile second (44100.0, 1);
    ASSERT_TRUE (first.isReady() && second.isReady());
    EXPECT_NE (first.getFile(), second.getFile());
    first.discard();
    second.discard();

    const auto folder = TemporarySampleFile::getPrivateFolder();
    ASSERT_TRUE (folder.deleteRecursively());

    TemporarySampleFile third (44100.0, 1);
    ASSERT_TRUE (third.isReady());
    EXPECT_TRUE (third.getFile().getParentDirectory().isDirectory());
    EXPECT_EQ (qo::test::permissionBits (third.getFile().getParentDirectory()), 0700);
}

TEST (TemporarySampleFile, RefusesAnOutputWithoutChannels)
{
    TemporarySampleFile output (44100.0, 0);
    EXPECT_FALSE (output.isReady());
    EXPECT_EQ (output.getFile(), juce::File());
}
