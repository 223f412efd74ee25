/*
 * Exercises how a track's recording input is offered, named, validated and resolved. Source ids
 * carry a zero-based first channel, "device:0" for a pair and "device-mono:2" for a single
 * channel, while labels count from one. Choices come either from a coordinator running on a
 * fixture device or straight from makeRecordingInputSourceChoices, and withSystemAudioSupport then
 * sets whether the system audio entry can be recorded. Ids missing from the choices are read from
 * their text, so labels and validity don't depend on the device being present.
 */
#include "audio/devices/RecordingInputSources.h"

#include "audio/devices/SafeAudioDeviceCoordinator.h"
#include "audio/devices/SystemAudioCapture.h"
#include "tests/audio/devices/DeviceTestFixture.h"

#include <gtest/gtest.h>

using namespace qo::audio;
using qo::test::DeviceTestFixture;

TEST (RecordingInputSources, ThreeNamedInputsAreOfferedMonoFirstThenThePairThenSystemAudio)
{
    DeviceTestFixture fixture ({{qo::test::outputDevice ("Interface", 2, 3)}});
    SafeAudioDeviceCoordinator coordinator (fixture.properties, *fixture.manager, fixture.storeOptions());
    // The coordinator is initialised before an input device is chosen, and both calls report
    // success as an empty string.
    ASSERT_EQ (coordinator.initialise (0, 2, true), "");
    ASSERT_EQ (coordinator.setInputDevice ("Interface"), "");

    const auto choices = coordinator.getStore().getRecordingInputSourceChoices();

    // Three inputs give three mono entries but one pair, because In 3 has no partner. The indices
    // below follow this order: 0 to 2 are mono, 3 is the pair and 4 is system audio.
    const std::vector<juce::String> expected = {"DEVICE 1M - In 1", "DEVICE 2M - In 2", "DEVICE 3M - In 3",
                                                "DEVICE 1/2 - In 1 / In 2", "SYSTEM AUDIO"};
    EXPECT_EQ (qo::test::fieldsOf (choices, &RecordingInputSourceChoice::label), expected);
    EXPECT_EQ (choices[3].sourceId, "device:0");
    EXPECT_EQ (choices[3].shortLabel, "1/2");
    EXPECT_EQ (choices[2].sourceId, "device-mono:2");
    EXPECT_EQ (choices[2].shortLabel, "3M");
    EXPECT_EQ (choices[4].kind, "system_audio");
    // System audio has no device channel, which the choice marks with -1 instead of a zero-based
    // index.
    EXPECT_EQ (choices[4].firstChannel, -1);
    EXPECT_FALSE (choices[4].implemented);

    // The label for a source id drops the channel names, so "DEVICE 1/2 - In 1 / In 2" is
    // shortened to "DEVICE 1/2".
    EXPECT_EQ (recordingInputSourceLabel (choices, "device:0"), "DEVICE 1/2");
    EXPECT_EQ (recordingInputSourceLabel (choices, "system:audio"), "SYSTEM AUDIO");
    EXPECT_EQ (inputChannelLabelForSource (coordinator.getStore().getInputChannelChoices(), "device:0"),
               "1/2 - In 1 / In 2");
}

TEST (RecordingInputSources, LabelsOfIdsTheDeviceDoesNotOffer)
{
    const auto choices = makeRecordingInputSourceChoices ({{0, 2, "1/2"}});

    EXPECT_EQ (recordingInputSourceLabel (choices, "device:0"), "DEVICE 1/2");
    // Channel index 4 is the fifth input, so the pair reads 5/6 although the one offered choice is
    // 1/2.
    EXPECT_EQ (recordingInputSourceLabel (choices, "device:4"), "DEVICE 5/6");
    EXPECT_EQ (recordingInputSourceLabel (choices, "device-mono:3"), "DEVICE 4M");
    // An id with an unknown prefix is shown in upper case, and an empty id becomes a general word.
    EXPECT_EQ (recordingInputSourceLabel (choices, "bus:7"), "BUS:7");
    EXPECT_EQ (recordingInputSourceLabel (choices, ""), "INPUT");

    EXPECT_EQ (inputChannelLabelForSource ({}, "device:2"), "3/4");
    EXPECT_EQ (inputChannelLabelForSource ({}, "device-mono:2"), "3 (MONO)");
    // The prefix is matched with its case, so "Device:3" isn't read as a device channel.
    EXPECT_EQ (inputChannelLabelForSource ({}, "Device:3"), "NOT AVAILABLE");
    EXPECT_EQ (inputChannelLabelForSource ({}, "system:audio"), "NOT AVAILABLE");
}

TEST (RecordingInputSources, ValidityFollowsTheOfferedChoiceElseChannelsUpToFifteen)
{
    // The offered pair starts at index 16, one above the highest index accepted for an id that
    // isn't offered.
    const auto offered = makeRecordingInputSourceChoices ({{16, 2, "17/18"}});
    const auto withCapture = withSystemAudioSupport (offered, true);
    const auto withoutCapture = withSystemAudioSupport (offered, false);

    EXPECT_TRUE (isValidTrackInputSource (withoutCapture, "device:15"));
    // Being offered counts for the exact id: the pair at 16 doesn't make the mono source at 16
    // valid.
    EXPECT_FALSE (isValidTrackInputSource (withoutCapture, "device-mono:16"));
    EXPECT_TRUE (isValidTrackInputSource (withoutCapture, "device:16")); // offered by this device
    EXPECT_FALSE (isValidTrackInputSource (withoutCapture, "Device:3"));
    EXPECT_TRUE (isValidTrackInputSource (withCapture, "system:audio"));
    EXPECT_FALSE (isValidTrackInputSource (withoutCapture, "system:audio"));
}

TEST (RecordingInputSources, ATrackResolvesItsStoredOrDefaultSource)
{
    const auto choices = makeRecordingInputSourceChoices ({{0, 2, "1/2 - L / R"}});

    // The track's own id wins, then the default passed second, then the first pair.
    EXPECT_EQ (effectiveTrackInputSourceId ("", ""), "device:0");
    EXPECT_EQ (effectiveTrackInputSourceId ("", "device-mono:5"), "device-mono:5");
    EXPECT_EQ (effectiveTrackInputSourceId ("device:2", "device-mono:5"), "device:2");

    const auto offered = resolveTrackInputSource (choices, "device:0");
    ASSERT_TRUE (offered.has_value());
    EXPECT_EQ (offered->label, "DEVICE 1/2 - L / R");

    // An id that isn't offered is turned into a choice from its text: index 6 gives one channel
    // labelled 7M.
    const auto built = resolveTrackInputSource (choices, "device-mono:6");
    ASSERT_TRUE (built.has_value());
    EXPECT_EQ (built->label, "DEVICE 7M");
    EXPECT_EQ (built->channelCount, 1);
    EXPECT_TRUE (built->implemented);

    EXPECT_FALSE (resolveTrackInputSource (choices, "bus:1").has_value());
}

TEST (RecordingInputSources, TheDefaultSourceFollowsTheStoredInputRange)
{
    DeviceTestFixture fixture ({{qo::test::outputDevice ("Interface", 2, 8)}});
    SafeAudioDeviceCoordinator coordinator (fixture.properties, *fixture.manager, fixture.storeOptions());

    EXPECT_EQ (coordinator.defaultTrackInputSourceId(), "device:0");

    ASSERT_EQ (coordinator.initialise (0, 2, true), "");
    ASSERT_EQ (coordinator.setInputDevice ("Interface"), "");
    // A range of one channel starting at index 5 yields a mono id; the earlier "device:0" was
    // given before anything was stored.
    ASSERT_EQ (coordinator.setInputChannels (5, 1), "");
    EXPECT_EQ (coordinator.defaultTrackInputSourceId(), "device-mono:5");
}

TEST (RecordingInputSources, WithoutALoopbackCaptureSystemAudioIsListedButNotRecordable)
{
    const auto capture = std::make_unique<UnsupportedSystemAudioCapture>();
    juce::AudioBuffer<float> buffer (2, 64);

    EXPECT_FALSE (capture->start (48000.0));
    EXPECT_EQ (capture->readSamples (buffer), 0);
    EXPECT_EQ (capture->getStatus().state, "UNSUPPORTED");
    EXPECT_FALSE (capture->getStatus().supported);

    // With no device channels the system audio entry is the single choice left, hence index 0.
    const auto choices = withSystemAudioSupport (makeRecordingInputSourceChoices ({}), capture->getStatus().supported);
    ASSERT_EQ (choices.size(), 1u);
    EXPECT_EQ (choices[0].sourceId, "system:audio");
    EXPECT_FALSE (choices[0].implemented);
}

TEST (RecordingInputSources, ThisPlatformsCaptureMakesSystemAudioRecordable)
{
    const auto capture = makeSystemAudioCapture();
    EXPECT_TRUE (capture->getStatus().supported);
    // Nothing has called start on this capture yet, so it reports idle while already counting as
    // supported.
    EXPECT_EQ (capture->getStatus().state, "IDLE");

    const auto choices = withSystemAudioSupport (makeRecordingInputSourceChoices ({}), capture->getStatus().supported);
    ASSERT_EQ (choices.size(), 1u);
    EXPECT_TRUE (choices[0].implemented);
}
