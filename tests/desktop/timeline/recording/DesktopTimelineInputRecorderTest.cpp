/*
 * Numbered test frames go through the engine's device callback into its capture queue, and the
 * recorder moves them from there into WAV files when it is drained or stopped. The fixture keeps
 * one running frame count, so a test can work out which value belongs at any place in a take. No
 * timer runs here: a test calls the drain itself, between runs of blocks, and thereby decides how
 * full the queue gets. The usual order is prepare, start, feed and drain, stop, and then reading
 * the finished files back.
 */
#include "desktop/timeline/recording/DesktopTimelineInputRecorder.h"

#include "audio/devices/SystemAudioCapture.h"
#include "audio/engine/PadAuditionEngine.h"
#include "tests/audio/support/FakeAudioDevice.h"
#include "tests/desktop/support/FakeSystemAudioCapture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

// The song's input recorder on a real engine fed by hand-made device blocks: the takes' files
// and channels, the result and its log lines, the refused starts, and system audio resampled
// to the device rate.

namespace qo::desktop
{
namespace
{
    // A block of 480 frames is 10 ms at this rate and seven and a half periods of the 64-frame
    // staircase, so one lost or repeated block shifts the pattern by half a period.
    constexpr int block = 480;
    constexpr double deviceRate = 48000.0;

    using Signal = std::function<float (int channel, std::int64_t frame)>;

    /** Per channel a falling staircase from its own level (0.75 on channel 0, 0.25 on channel 1,
        a little more on each next one), so that any swapped channel, offset or lost frame shows. */
    float staircase (int channel, std::int64_t frame)
    {
        // Channel 2 starts at 0.28125 and channel 15 at 0.6875. Neighbouring channels lie closer
        // together than the 0.063 that a staircase falls, so compare values at the same frame to
        // tell channels apart.
        const auto level = channel == 0 ? 0.75f : 0.25f + static_cast<float> (channel - 1) * 0.03125f;
        return level - static_cast<float> (frame % 64) * 0.001f;
    }

    struct ReadTake
    {
        juce::AudioBuffer<float> samples;
        double sampleRate = 0.0;
        unsigned int bits = 0;
        bool floatingPoint = false;
    };

    // Reads a whole take into memory together with its format. A file that cannot be opened is
    // reported with the non-fatal ADD_FAILURE, since a fatal assertion cannot be used in a
    // function that returns a value. The caller then gets an empty buffer, so it must assert the
    // frame count before it reads samples.
    ReadTake readTake (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ReadTake take;

        if (reader == nullptr)
        {
            ADD_FAILURE() << "unreadable take " << file.getFullPathName();
            return take;
        }

        take.samples.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
        reader->read (&take.samples, 0, static_cast<int> (reader->lengthInSamples), 0, true, true);
        take.sampleRate = reader->sampleRate;
        take.bits = reader->bitsPerSample;
        take.floatingPoint = reader->usesFloatingPointData;
        return take;
    }

    /** The file JUCE's WAV writer makes of the staircases of two channels (stereo 32-bit float,
        as the recorder's takes have always been written), in blocks of `blockFrames`. */
    juce::MemoryBlock juceWavOfStaircases (int left, int right, int frames, double rate, int blockFrames)
    {
        // The inner scope ends the writer's life before the bytes are returned. The writer
        // completes the WAV header and releases its stream when it is destroyed, and until then
        // the block may not hold the finished file.
        juce::MemoryBlock bytes;
        {
            juce::AudioBuffer<float> samples (2, frames);

            for (int frame = 0; frame < frames; ++frame)
            {
                samples.setSample (0, frame, staircase (left, frame));
                samples.setSample (1, frame, staircase (right, frame));
            }

            juce::WavAudioFormat wav;
            // A writer that was made owns the stream and deletes it. When none is made the stream
            // still belongs to this function, hence the delete in the failure branch.
            auto* stream = new juce::MemoryOutputStream (bytes, false);
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream, rate, 2, 32, {}, 0));

            if (writer == nullptr)
            {
                delete stream;
                ADD_FAILURE() << "JUCE made no WAV writer";
                return bytes;
            }

            // The last block may be shorter: the minimum keeps the write within the buffer when
            // `frames` is no multiple of `blockFrames`.
            for (int start = 0; start < frames; start += blockFrames)
                writer->writeFromAudioSampleBuffer (samples, start, std::min (blockFrames, frames - start));
        }
        return bytes;
    }

    // Holds one engine, one recorder and the fake inputs for a test. The member order matters: the
    // recorder's initialiser uses the engine and the capture, so both must be declared before it,
    // and they also outlive it when members are destroyed in reverse.
    struct InputRecorder : ::testing::Test
    {
        ~InputRecorder() override
        {
            // The recorder refers to the engine, so it goes first, while the engine still has its
            // device. Resetting it again after a test has already done so is harmless, because the
            // pointer is then null.
            recorder.reset();
            engine->audioDeviceStopped();
        }

        /** The engine on a 48 kHz device with `inputs` input channels, playing from `tick`. */
        void prepare (int inputs, sequencer::Tick tick = 0)
        {
            device = std::make_unique<qo::test::FakeAudioDevice> (deviceRate, block, 2, inputs);
            inputBuffers = std::make_unique<qo::test::CallbackBuffers> (inputs, block);
            engine->audioDeviceAboutToStart (device.get());
            engine->playFromTick (tick);
        }

        /** `blocks` device blocks of the signal on every input channel. */
        void feed (int blocks, const Signal& signal = staircase)
        {
            // The outputs are needed to run the callback but are not checked. The signal is asked
            // for absolute frames, `fed + i`, so it continues without a seam from one call to the
            // next, and a test may drain between calls without disturbing it.
            qo::test::CallbackBuffers outputs (2, block);

            for (int b = 0; b < blocks; ++b)
            {
                for (int channel = 0; channel < inputBuffers->channels(); ++channel)
                    for (int i = 0; i < block; ++i)
                        inputBuffers->at (channel, i) = signal (channel, fed + i);

                qo::test::runDeviceCallback (*engine, inputBuffers.get(), outputs, block);
                fed += block;
            }
        }

        static TimelineRecordingTarget target (std::uint64_t trackId, const char* source, int firstChannel = 0)
        {
            TimelineRecordingTarget result;
            result.trackId = trackId;
            result.sourceId = source;
            result.firstChannel = firstChannel;
            // Only the mono prefix gives one channel. Every other source, the empty one included,
            // asks for a pair.
            result.channelCount = juce::String (source).startsWith ("device-mono:") ? 1 : 2;
            return result;
        }

        juce::File folder = juce::File (qo::test::temporaryHome().string()).getChildFile ("session/recordings");
        std::unique_ptr<audio::PadAuditionEngine> engine = std::make_unique<audio::PadAuditionEngine>();
        test::FakeSystemAudioCapture capture;
        std::unique_ptr<DesktopTimelineInputRecorder> recorder =
            std::make_unique<DesktopTimelineInputRecorder> (*engine, &capture);
        std::unique_ptr<qo::test::FakeAudioDevice> device;
        std::unique_ptr<qo::test::CallbackBuffers> inputBuffers;
        // Frames delivered since the fixture was made. It is not reset when a recording starts, so
        // a later take begins at a frame other than 0 of the signal.
        std::int64_t fed = 0;
    };

    TEST_F (InputRecorder, AMonoAndADefaultTakeWriteTheirChannelsIntoFloatFilesAndLogTheirLines)
    {
        prepare (2, 384);
        qo::test::LogCapture log ("QO Studio timeline recording: ");
        // The second target has an empty source, which the result and the log name as "device:0".
        // Both takes want the same file name, so the second gets the suffix " (2)".
        ASSERT_TRUE (recorder->start (folder, deviceRate, {target (7, "device-mono:1", 1), target (9, "", 0)}));
        EXPECT_TRUE (recorder->isRecording());
        EXPECT_TRUE (recorder->recordsDeviceInput());

        // 100 blocks is 48,000 frames; a drain halfway as the timer would.
        feed (50);
        recorder->drainCapturedInput();
        feed (50);
        // The second 24,000 frames have not been drained yet. Stop has to fetch them itself, or
        // the total would be half of what was fed.
        const auto result = recorder->stop();

        EXPECT_FALSE (recorder->isRecording());
        EXPECT_TRUE (result.hasAudio);
        EXPECT_EQ (result.captureStartTick, 384u);
        EXPECT_EQ (result.totalSamples, 48000);
        EXPECT_EQ (result.sampleRate, deviceRate);
        ASSERT_EQ (result.takes.size(), 2u);
        EXPECT_EQ (result.takes[0].trackId, 7u);
        EXPECT_EQ (result.takes[0].sourceId, "device-mono:1");
        EXPECT_EQ (result.takes[0].filePath,
                   folder.getChildFile ("timeline-recording.wav").getFullPathName().toStdString());
        EXPECT_EQ (result.takes[1].sourceId, "device:0");
        EXPECT_EQ (result.takes[1].filePath,
                   folder.getChildFile ("timeline-recording (2).wav").getFullPathName().toStdString());
        // The peak is measured on the mean of a take's two channels. The stereo take starts at
        // 0.75 and 0.25, which gives 0.5 and not 0.75, while the mono take has 0.25 on both sides
        // and keeps it.
        EXPECT_FLOAT_EQ (result.takes[0].peak, 0.25f);
        EXPECT_FLOAT_EQ (result.takes[1].peak, 0.5f);

        // The input channel expected on each side of each take, in target order. A mono source is
        // written to both sides, so its file is stereo as well.
        const struct
        {
            int left;
            int right;
        } channels[] = {{1, 1}, {0, 1}};

        for (std::size_t t = 0; t < 2; ++t)
        {
            const auto take = readTake (juce::File (result.takes[t].filePath));
            EXPECT_EQ (take.samples.getNumChannels(), 2);
            ASSERT_EQ (take.samples.getNumSamples(), 48000);
            EXPECT_EQ (take.sampleRate, deviceRate);
            EXPECT_EQ (take.bits, 32u);
            EXPECT_TRUE (take.floatingPoint);

            for (int frame = 0; frame < 48000; ++frame)
            {
                // Exact equality is right here because 32-bit float files keep the samples bit for
                // bit. The assertion is fatal so that one shifted frame does not print thousands
                // of failures.
                ASSERT_EQ (take.samples.getSample (0, frame), staircase (channels[t].left, frame)) << t << " " << frame;
                ASSERT_EQ (take.samples.getSample (1, frame), staircase (channels[t].right, frame))
                    << t << " " << frame;
            }

            // Byte for byte the file JUCE's own writer makes of these frames, header included.
            juce::MemoryBlock written;
            // The 24,000 frames per write match the two halves in which the recorder got its
            // input, once from the drain and once from the stop.
            ASSERT_TRUE (juce::File (result.takes[t].filePath).loadFileAsData (written));
            EXPECT_TRUE (written == juceWavOfStaircases (channels[t].left, channels[t].right, 48000, deviceRate, 24000))
                << t << ": " << written.getSize() << " bytes";
        }

        // The takes log in target order and the summary comes last. Its peak is the largest of the
        // takes' peaks, here 0.5 from the second.
        EXPECT_EQ (log.lines(),
                   juce::StringArray ({"QO Studio timeline recording: track=7 source=device-mono:1 samples=48000 "
                                       "peak=0.2500 sampleRate=48000.0",
                                       "QO Studio timeline recording: track=9 source=device:0 samples=48000 "
                                       "peak=0.5000 sampleRate=48000.0",
                                       "QO Studio timeline recording: stopped samples=48000 tracks=2 inputChannels=2 "
                                       "systemAudio=no peak=0.5000 sampleRate=48000.0"}));
    }

    TEST_F (InputRecorder, EachSourceReadsItsChannelsAndAPairPastTheCapturedChannelsDuplicatesItsFirst)
    {
        // `left` and `right` are the input channels expected in the file. "device:3" wants
        // channels 3 and 4, but four inputs end at 3, so 3 fills both sides. An empty source goes
        // by its first channel, 1, and lacks channel 2 in the same way. A number in the source
        // outranks the first channel: "device-mono:40" carries 0 there, yet reads the last of the
        // 16 inputs, 15.
        const struct
        {
            const char* source;
            int firstChannel;
            int inputs;
            int left;
            int right;
        } cases[] = {
            {"device:3", 3, 4, 3, 3}, {"device:2", 2, 4, 2, 3}, {"device-mono:2", 2, 4, 2, 2},
            {"", 1, 2, 1, 1},         {"device:0", 0, 1, 0, 0}, {"device-mono:40", 0, 16, 15, 15},
        };

        prepare (16);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.source);
            // The device delivers `inputs` channels; the engine captures the rest of the 16 as
            // silence and reports the device's count.
            inputBuffers = std::make_unique<qo::test::CallbackBuffers> (c.inputs, block);
            ASSERT_TRUE (recorder->start (folder, deviceRate, {target (3, c.source, c.firstChannel)}));
            // The recorder and the frame count are shared by all the cases, so each take's samples
            // are compared from the frame at which its own recording began.
            const auto first = fed;
            feed (2);
            const auto result = recorder->stop();
            ASSERT_EQ (result.takes.size(), 1u);
            EXPECT_EQ (result.totalSamples, 2 * block);

            const auto take = readTake (juce::File (result.takes[0].filePath));
            ASSERT_EQ (take.samples.getNumSamples(), 2 * block);

            // The first frame, one inside the first block and the last frame, 959, are enough to
            // show a wrong channel or a shifted start.
            for (const int frame : {0, 5, 2 * block - 1})
            {
                EXPECT_EQ (take.samples.getSample (0, frame), staircase (c.left, first + frame));
                EXPECT_EQ (take.samples.getSample (1, frame), staircase (c.right, first + frame));
            }
        }
    }

    TEST_F (InputRecorder, ARecordingWithoutFramesListsItsTakesAndLogsZeroSamples)
    {
        prepare (2);
        qo::test::LogCapture log ("QO Studio timeline recording: ");
        ASSERT_TRUE (recorder->start (folder, deviceRate, {target (4, "device:0"), target (5, "device-mono:1", 1)}));
        // No block has run since the start, so there is no device count to report yet and the
        // summary says inputChannels=0, although the device was prepared with two.
        const auto result = recorder->stop();

        EXPECT_FALSE (result.hasAudio);
        EXPECT_EQ (result.totalSamples, 0);
        ASSERT_EQ (result.takes.size(), 2u);

        for (const auto& take : result.takes)
            EXPECT_TRUE (juce::File (take.filePath).existsAsFile());

        EXPECT_EQ (log.lines()[0], "QO Studio timeline recording: track=4 source=device:0 samples=0 peak=0.0000 "
                                   "sampleRate=48000.0");
        EXPECT_EQ (log.lines()[2], "QO Studio timeline recording: stopped samples=0 tracks=2 inputChannels=0 "
                                   "systemAudio=no peak=0.0000 sampleRate=48000.0");

        // A stop without a recording gives the empty result and says nothing.
        log.clear();
        const auto again = recorder->stop();
        EXPECT_FALSE (again.hasAudio);
        EXPECT_TRUE (again.takes.empty());
        EXPECT_TRUE (log.lines().isEmpty());
    }

    TEST_F (InputRecorder, RefusedStartsSayWhyAndLeaveNothing)
    {
        prepare (2);
        // A plain file stands where a directory would be needed, so the folder "recordings" below
        // it cannot be created and making the writers fails. Its parent directory is created first
        // so that the file itself can be written.
        const auto blocked = folder.getParentDirectory().getChildFile ("a file");
        blocked.getParentDirectory().createDirectory();
        ASSERT_TRUE (blocked.replaceWithText ("in the way"));

        const struct
        {
            juce::File folder;
            double rate;
            std::vector<TimelineRecordingTarget> targets;
            const char* error;
        } cases[] = {
            {folder,
             0.0,
             {target (1, "device:0")},
             "Timeline input recording needs an active audio device sample rate."},
            {folder, deviceRate, {}, "Timeline input recording is already active or has no targets."},
            {blocked.getChildFile ("recordings"),
             deviceRate,
             {target (1, "device:0")},
             "Timeline input recording could not create WAV writers."},
        };

        for (const auto& c : cases)
        {
            EXPECT_FALSE (recorder->start (c.folder, c.rate, c.targets));
            EXPECT_EQ (recorder->getLastError(), c.error);
            EXPECT_FALSE (recorder->isRecording());
        }

        // While recording: the rate's text without a rate, else the active one; the recording goes on.
        ASSERT_TRUE (recorder->start (folder, deviceRate, {target (1, "device:0")}));
        // Both reasons for a refusal hold here, an active recording and no rate. The rate's
        // message wins, so the rate is checked first.
        EXPECT_FALSE (recorder->start (folder, 0.0, {target (2, "device:0")}));
        EXPECT_EQ (recorder->getLastError(), "Timeline input recording needs an active audio device sample rate.");
        EXPECT_FALSE (recorder->start (folder, deviceRate, {target (2, "device:0")}));
        EXPECT_EQ (recorder->getLastError(), "Timeline input recording is already active or has no targets.");
        EXPECT_TRUE (recorder->isRecording());
        // The one take is that of the first start; neither refused target has joined it.
        EXPECT_EQ (recorder->stop().takes.size(), 1u);
    }

    TEST_F (InputRecorder, SystemAudioThatCannotStartLeavesNoFileAndSaysWhy)
    {
        prepare (2);
        // The capture refuses to start. An empty detail then gives the recorder's general text,
        // while any other detail is passed on word for word as the error.
        capture.startSucceeds = false;
        const struct
        {
            const char* detail;
            const char* error;
        } cases[] = {
            {"", "System audio capture is unavailable."},
            {"PulseAudio refused the monitor source", "PulseAudio refused the monitor source"},
        };

        for (const auto& c : cases)
        {
            capture.status.detail = c.detail;
            qo::test::LogCapture log ("QO Studio timeline recording: ");
            // The device target alone could have been recorded. One source that fails makes the
            // whole start fail, and the check below finds no file for the device target either.
            EXPECT_FALSE (recorder->start (folder, deviceRate, {target (1, "device:0"), target (2, "system:audio")}));
            EXPECT_EQ (recorder->getLastError(), c.error);
            EXPECT_FALSE (recorder->isRecording());
            EXPECT_EQ (log.lines(),
                       juce::StringArray ("QO Studio timeline recording: failed to start system audio capture"));
            EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 0);
        }

        // Without any capture at all, the same.
        DesktopTimelineInputRecorder withoutCapture (*engine, nullptr);
        EXPECT_FALSE (withoutCapture.start (folder, deviceRate, {target (2, "system:audio")}));
        EXPECT_EQ (withoutCapture.getLastError(), "System audio capture is unavailable.");
    }

    TEST_F (InputRecorder, SystemAudioAt44100IsResampledToTheDeviceWithoutStepsOrExtraFrames)
    {
        prepare (2);
        constexpr double captureRate = 44100.0;
        constexpr double pi = 3.14159265358979323846;
        // The recorder asks for the device's rate, as the start hint shows, but the capture runs
        // at 44,100 Hz. The recorder has to go by the rate the capture reports.
        capture.status.sampleRate = captureRate;
        capture.signal = [] (std::int64_t frame) {
            return 0.5f * static_cast<float> (std::sin (2.0 * pi * 1000.0 * static_cast<double> (frame) / captureRate));
        };
        // The longer prefix selects the summary line alone, which is why exactly one line is
        // expected below.
        qo::test::LogCapture log ("QO Studio timeline recording: stopped");

        ASSERT_TRUE (recorder->start (folder, deviceRate, {target (6, "system:audio")}));
        EXPECT_TRUE (recorder->recordsSystemAudio());
        EXPECT_FALSE (recorder->recordsDeviceInput());
        EXPECT_EQ (capture.startHint, deviceRate);

        // The system plays a little ahead of the device; drains come after uneven runs of blocks.
        capture.advance (1024);
        const int runs[] = {1, 3, 1, 7, 2, 5, 1, 1, 4, 9, 1, 6, 2, 3, 1, 8, 2, 1, 5, 4};
        auto blocksFed = 0;

        for (int round = 0; round < 5; ++round)
            for (const auto run : runs)
            {
                feed (run);
                blocksFed += run;
                // One block of 480 device frames lasts as long as 441 captured ones, so the
                // product is a whole number and the rounding only removes floating-point error. No
                // drift builds up over the 335 blocks.
                capture.advance (static_cast<std::int64_t> (std::llround (run * block * captureRate / deviceRate)));
                recorder->drainCapturedInput();
            }

        EXPECT_EQ (recorder->getSystemAudioResampleRate(), captureRate);
        const auto result = recorder->stop();
        EXPECT_EQ (capture.stops, 1);
        ASSERT_EQ (result.takes.size(), 1u);
        // The take's length follows the device: 335 blocks make 160,800 frames, whatever number of
        // frames the capture delivered.
        EXPECT_EQ (result.totalSamples, blocksFed * block);
        ASSERT_EQ (log.lines().size(), 1);
        EXPECT_TRUE (log.lines()[0].contains (" systemAudio=yes "));

        const auto take = readTake (juce::File (result.takes[0].filePath));
        const auto frames = take.samples.getNumSamples();
        ASSERT_EQ (frames, blocksFed * block);

        // After the interpolator's settling, a 1 kHz sine at 48 kHz: 2 zero crossings a
        // millisecond, and no sample apart from its neighbours by more than the sine's slope.
        const auto* left = take.samples.getReadPointer (0);
        // The steepest step of a sine of amplitude 0.5 is 0.5 * 2 * pi * 1000 / 48000, about
        // 0.0654. The extra 5 percent, up to about 0.0687, leaves room for the interpolator's
        // error.
        const auto maxStep = 0.5 * 2.0 * pi * 1000.0 / deviceRate * 1.05;
        auto crossings = 0;
        constexpr int settle = 64;

        for (int i = settle; i < frames; ++i)
        {
            ASSERT_LE (std::abs (left[i] - left[i - 1]), maxStep) << "a step at frame " << i;
            crossings += (left[i - 1] < 0.0f) != (left[i] < 0.0f) ? 1 : 0;
        }

        // About 6,697 crossings are expected. Without resampling the tone would come out at 1,088
        // Hz with about 7,290, far outside the tolerance of 2, which covers the two ends of the
        // range.
        const auto expectedCrossings = 2.0 * 1000.0 * (frames - settle) / deviceRate;
        EXPECT_NEAR (crossings, expectedCrossings, 2.0);
        EXPECT_EQ (take.samples.getSample (1, frames / 2), left[frames / 2]);
    }

    TEST_F (InputRecorder, TheResamplingFollowsTheCaptureRateOnlyWhenItMovesByAWholeHertz)
    {
        prepare (2);
        capture.status.sampleRate = 44100.0;
        capture.advance (100000);
        ASSERT_TRUE (recorder->start (folder, deviceRate, {target (6, "system:audio")}));

        // The distance is taken from the rate now followed, not from the last one reported.
        // 44,100.5 is half a hertz off and is ignored, and 44,101.0 is followed. 44,100.2 is then
        // only 0.8 away from 44,101 and is ignored, while 44,100.0 is a full hertz away and is
        // followed again.
        const struct
        {
            double captureRate;
            double followed;
        } steps[] = {
            {44100.0, 44100.0}, {44100.5, 44100.0}, {44101.0, 44101.0}, {44100.2, 44101.0}, {44100.0, 44100.0}};

        for (const auto& step : steps)
        {
            capture.status.sampleRate = step.captureRate;
            // A block and a drain come before the question, so that the recorder has handled audio
            // at the newly reported rate.
            feed (1);
            recorder->drainCapturedInput();
            EXPECT_EQ (recorder->getSystemAudioResampleRate(), step.followed) << step.captureRate;
        }

        recorder->stop();
    }

    TEST_F (InputRecorder, FramesTheDrainWasTooLateForAreLogged)
    {
        prepare (2);
        qo::test::LogCapture log ("QO Studio timeline recording: dropped");
        ASSERT_TRUE (recorder->start (folder, deviceRate, {target (1, "device:0")}));
        // 144,000 frames into a queue of 131,072 without a drain.
        feed (300);
        const auto result = recorder->stop();

        const auto dropped = static_cast<std::int64_t> (engine->getDroppedSampleCount());
        EXPECT_GT (dropped, 0);
        // At least 12,928 frames cannot fit, but the exact loss is left open. What must hold is
        // the sum: each of the 144,000 frames is either in the take or counted as dropped.
        EXPECT_EQ (result.totalSamples + dropped, 300 * block);
        EXPECT_EQ (log.lines(),
                   juce::StringArray ("QO Studio timeline recording: dropped samples=" + juce::String (dropped)));
    }

    TEST_F (InputRecorder, LivePeaksGrowPerThousandTwentyFourFramesOfTheOpenTakesOnly)
    {
        prepare (2);
        ASSERT_TRUE (recorder->start (folder, deviceRate, {target (7, "device-mono:1", 1)}));
        EXPECT_EQ (recorder->findLivePeaks (8), nullptr);
        // The remaining 352 frames do not fill a third pair, so they count as recorded but show no
        // peak yet.
        feed (5); // 2,400 frames: two full pairs
        recorder->drainCapturedInput();

        const auto* peaks = recorder->findLivePeaks (7);
        ASSERT_NE (peaks, nullptr);
        ASSERT_EQ (peaks->size(), 2u);
        EXPECT_FLOAT_EQ ((*peaks)[0].max, 0.25f);
        // 1,024 frames hold 16 full staircases, so the lowest value of a pair is the bottom step,
        // 63 * 0.001 below the level.
        EXPECT_FLOAT_EQ ((*peaks)[0].min, 0.25f - 0.063f);
        EXPECT_EQ (recorder->getRecordedFrames(), 5 * block);
        EXPECT_EQ (recorder->getRecordingSampleRate(), deviceRate);

        recorder->stop();
        // The peaks end with the recording, so look them up again after a stop and do not keep the
        // earlier pointer.
        EXPECT_EQ (recorder->findLivePeaks (7), nullptr);
        EXPECT_EQ (recorder->getRecordingSampleRate(), 0.0);
    }

    TEST_F (InputRecorder, AnUnfinishedTakeIsDiscardedWithTheRecorder)
    {
        prepare (2);
        ASSERT_TRUE (recorder->start (folder, deviceRate, {target (1, "device:0")}));
        feed (3);
        recorder->drainCapturedInput();
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);

        // Destroying the recorder without a stop removes the file that the open take had already
        // created.
        recorder.reset();
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 0);
    }
} // namespace
} // namespace qo::desktop
