/*
 * Turns captured input into WAV takes, one for each target whose file could be opened. `start`
 * opens the files, arms the engine's capture and, when a take wants it, the system audio capture,
 * then runs the timer. On a tick, `drainCapturedInput` pulls blocks from the engine into shared
 * scratch buffers, brings in the matching system audio, and hands both to the writers and to
 * `measure` for the live peaks. The engine's queue sets the pace: `totalFrames` counts its frames
 * and is the length of every take. `stop` drains once more and returns the file paths, while the
 * destructor and a failed start delete the files.
 */
#include "desktop/timeline/recording/DesktopTimelineInputRecorder.h"

#include "audio/devices/InputSourceIds.h"
#include "audio/devices/SystemAudioCapture.h"
#include "audio/engine/PadAuditionEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qo::desktop
{

namespace
{
    // `start` leaves one of these, or the capture's own detail, in `lastError`, which the
    // recording flow shows to the user.
    const char* const needsRateMessage = "Timeline input recording needs an active audio device sample rate.";
    const char* const activeOrNoTargetsMessage = "Timeline input recording is already active or has no targets.";
    const char* const noWritersMessage = "Timeline input recording could not create WAV writers.";
    const char* const systemAudioUnavailableMessage = "System audio capture is unavailable.";

    constexpr int streamBufferBytes = 32768;
    // `input` holds channels 0 to 15, so a higher index would read outside it.
    constexpr int highestChannel = DesktopTimelineInputRecorder::maxInputChannels - 1;
    /** Room for ten minutes of live peaks at the device rate, so that a drain rarely grows them. */
    constexpr double reservedLivePeakSeconds = 600.0;

    juce::String logPrefix()
    {
        return "QO Studio timeline recording: ";
    }

    /** "timeline-recording.wav", else the first free "timeline-recording (n).wav" from n = 2 (JUCE's
        own numbering leaves out the space). */
    juce::File nextTakeFile (const juce::File& folder)
    {
        auto file = folder.getChildFile ("timeline-recording.wav");

        // This looks for a free name but creates nothing. `start` therefore opens one take's file
        // before it asks for the next name; otherwise two targets would be given the same file.
        for (int number = 2; file.exists(); ++number)
            file = folder.getChildFile ("timeline-recording (" + juce::String (number) + ").wav");

        return file;
    }
} // namespace

DesktopTimelineInputRecorder::DesktopTimelineInputRecorder (audio::PadAuditionEngine& auditionEngine,
                                                            audio::SystemAudioCapture* capture)
    : engine (auditionEngine)
    , systemAudioCapture (capture)
{
    resetInterpolators();
}

DesktopTimelineInputRecorder::~DesktopTimelineInputRecorder()
{
    // The Timer base class is destroyed after this class's members, so ticks have to end here,
    // while the buffers and writers still exist.
    stopTimer();

    if (recording)
    {
        engine.stopInputCapture();

        if (systemCaptureRunning && systemAudioCapture != nullptr)
            systemAudioCapture->stop();
    }

    // After a normal `stop` the list is empty, so finished takes keep their files.
    discardWriters();
}

bool DesktopTimelineInputRecorder::start (const juce::File& folder, double deviceSampleRate,
                                          const std::vector<TimelineRecordingTarget>& targets)
{
    // The checks come before anything else is touched: a refused call changes `lastError` but
    // leaves a running recording and its takes as they were.
    if (recording)
    {
        lastError = deviceSampleRate <= 0.0 ? needsRateMessage : activeOrNoTargetsMessage;
        return false;
    }

    if (deviceSampleRate <= 0.0)
    {
        lastError = needsRateMessage;
        return false;
    }

    if (targets.empty())
    {
        lastError = activeOrNoTargetsMessage;
        return false;
    }

    // The result is not looked at here: without the folder no stream opens, and the call ends with
    // `noWritersMessage` below.
    folder.createDirectory();
    lastError.clear();
    writers.clear();

    // At 48000 Hz this is 48000 * 600 / 1024 = 28125 pairs per take. A longer recording still
    // works; the vector then grows during a drain.
    const auto reservedPeaks =
        static_cast<std::size_t> (deviceSampleRate * reservedLivePeakSeconds / framesPerLivePeak);

    for (const auto& target : targets)
    {
        const auto file = nextTakeFile (folder);
        std::unique_ptr<juce::OutputStream> stream = file.createOutputStream (streamBufferBytes);

        // A file that cannot be opened costs its own target a take, not the others. The start
        // fails below when no target got one.
        if (stream == nullptr)
            continue;

        auto writer = std::make_unique<TimelineTakeWavWriter> (std::move (stream), deviceSampleRate);

        TrackWriter entry;
        entry.trackId = target.trackId;
        // A target without a source id gets one built from its first channel (a negative one
        // counts as 0), so that the prefix tests below have an id to look at.
        entry.sourceId = target.sourceId.empty() ? juce::String (audio::deviceSourcePrefix) +
                                                       juce::String (std::max (target.firstChannel, 0))
                                                 : juce::String (target.sourceId);

        const auto parsed = audio::parseInputSourceChannel (entry.sourceId);
        // A channel named in the id wins over `firstChannel`, and either way the index ends within
        // 0 to 15: an id that parses as 20 records channel 15.
        entry.channelIndex =
            parsed >= 0 ? std::min (parsed, highestChannel) : std::clamp (target.firstChannel, 0, highestChannel);
        // With 2, `sourceOf` pairs the channel with the next one; with 1 it repeats the channel on
        // both sides, so the stereo file is filled in either case.
        entry.channelCount = entry.sourceId.startsWith (audio::deviceSourcePrefix) ? 2 : 1;
        entry.systemAudio = entry.sourceId == audio::systemAudioSourceId;
        entry.writer = std::move (writer);
        entry.file = file;
        entry.livePeaks.reserve (reservedPeaks);
        writers.push_back (std::move (entry));
    }

    if (writers.empty())
    {
        lastError = noWritersMessage;
        return false;
    }

    // Counters and resampling state return to their starting values before the capture is armed,
    // so nothing of an earlier recording runs into the new takes.
    sampleRate = deviceSampleRate;
    totalFrames = 0;
    overallPeak = 0.0f;
    systemCaptureRunning = false;
    lastCaptureSampleRate = 0.0;
    systemPendingFrames = 0;
    resetInterpolators();
    recording = true;
    engine.startInputCapture (true);

    if (recordsSystemAudio())
    {
        // One system audio take that cannot start fails the whole recording, device takes
        // included. Everything done so far is undone: capture off, flag down, files deleted. The
        // capture's own detail is preferred to the fixed text.
        if (systemAudioCapture == nullptr || ! systemAudioCapture->start (deviceSampleRate))
        {
            const auto detail = systemAudioCapture != nullptr ? systemAudioCapture->getStatus().detail : juce::String();
            lastError = detail.isNotEmpty() ? detail : juce::String (systemAudioUnavailableMessage);
            engine.stopInputCapture();
            recording = false;
            discardWriters();
            juce::Logger::writeToLog (logPrefix() + "failed to start system audio capture");
            return false;
        }

        systemCaptureRunning = true;
    }

    startTimerHz (drainHz);
    return true;
}

TimelineRecordingResult DesktopTimelineInputRecorder::stop()
{
    TimelineRecordingResult result;

    if (! recording)
        return result;

    // Capture off before the last drain: no frame can arrive after it.
    engine.stopInputCapture();
    stopTimer();
    // `recording` must still be true here, as the drain returns at once without it. The system
    // audio capture also runs on until afterwards, because the drain reads from it.
    drainCapturedInput();

    // Asked before the writers are cleared, since the answer comes from them and the last log line
    // needs it.
    const auto usedSystemAudio = recordsSystemAudio();

    if (systemCaptureRunning && systemAudioCapture != nullptr)
        systemAudioCapture->stop();

    systemCaptureRunning = false;
    recording = false;

    // This is about frames, not loudness: a silent recording has audio, one that ended before a
    // frame arrived has none.
    result.hasAudio = totalFrames > 0;
    // A negative tick becomes 0, since the unsigned cast would turn it into a huge position.
    result.captureStartTick =
        static_cast<std::uint64_t> (std::max<sequencer::Tick> (0, engine.getInputCaptureStartTick()));
    result.totalSamples = totalFrames;
    result.sampleRate = sampleRate;

    // Frames the device thread could not queue because the drain was late are gone from every
    // take; the takes are shorter than the time recorded by that much.
    if (const auto dropped = engine.getDroppedSampleCount(); dropped > 0)
        juce::Logger::writeToLog (logPrefix() + "dropped samples=" + juce::String (static_cast<juce::int64> (dropped)));

    const auto rateText = juce::String (sampleRate, 1);

    for (auto& writer : writers)
    {
        // Destroying the writer closes the file before its path goes to the caller, who may open
        // or delete it.
        writer.writer.reset();
        result.takes.push_back (
            {writer.trackId, writer.sourceId.toStdString(), writer.file.getFullPathName().toStdString(), writer.peak});
        juce::Logger::writeToLog (logPrefix() + "track=" + juce::String (static_cast<juce::uint64> (writer.trackId)) +
                                  " source=" + writer.sourceId +
                                  " samples=" + juce::String (static_cast<juce::int64> (totalFrames)) +
                                  " peak=" + juce::String (writer.peak, 4) + " sampleRate=" + rateText);
    }

    writers.clear();
    juce::Logger::writeToLog (logPrefix() + "stopped samples=" + juce::String (static_cast<juce::int64> (totalFrames)) +
                              " tracks=" + juce::String (static_cast<int> (result.takes.size())) +
                              " inputChannels=" + juce::String (engine.getInputCaptureChannelCount()) +
                              " systemAudio=" + (usedSystemAudio ? "yes" : "no") +
                              " peak=" + juce::String (overallPeak, 4) + " sampleRate=" + rateText);
    return result;
}

void DesktopTimelineInputRecorder::timerCallback()
{
    drainCapturedInput();
}

void DesktopTimelineInputRecorder::drainCapturedInput()
{
    if (! recording)
        return;

    const auto systemAudio = recordsSystemAudio();

    // A late tick catches up in whole buffers until the engine's queue is empty.
    for (;;)
    {
        const auto frames = engine.readCapturedInput (input);

        if (frames <= 0)
            break;

        // Read once per block and shared by the takes: the queue gives its frames out once, so a
        // read per take would split the sound between them.
        if (systemAudio)
            readSystemAudioBlock (frames);

        const auto capturedChannels = std::min (engine.getInputCaptureChannelCount(), maxInputChannels);

        for (auto& writer : writers)
        {
            // The pointers lead into `input` or `systemBlock` and hold until the next block is
            // read over them.
            const auto [left, right] = sourceOf (writer, capturedChannels);
            writer.writer->write (left, right, frames, interleaved.data());
            // Peaks come from (left + right) / 2: samples 0.8 and 0.4 measure as 0.6, while a take
            // with the same channel on both sides keeps its level.
            juce::FloatVectorOperations::add (mono.data(), left, right, frames);
            juce::FloatVectorOperations::multiply (mono.data(), 0.5f, frames);
            measure (writer, mono.data(), frames);
        }

        totalFrames += frames;
    }
}

std::pair<const float*, const float*> DesktopTimelineInputRecorder::sourceOf (const TrackWriter& writer,
                                                                              int capturedChannels) const
{
    if (writer.systemAudio)
        return {systemBlock.getReadPointer (0), systemBlock.getReadPointer (1)};

    const auto channel = writer.channelIndex;
    const auto* left = input.getReadPointer (channel);
    // The bound also keeps the index inside `input`: for channel 15 the partner would be 16, which
    // is not below 16, so channel 15 goes to both sides.
    const auto* right =
        writer.channelCount == 2 && channel + 1 < capturedChannels ? input.getReadPointer (channel + 1) : left;
    return {left, right};
}

void DesktopTimelineInputRecorder::measure (TrackWriter& writer, const float* monoFrames, int frames)
{
    // Bucket by bucket: a vectorised min and max over each piece of a bucket the block holds.
    for (int done = 0; done < frames;)
    {
        // A piece ends with the block or the bucket, whichever comes first. With 1000 frames in
        // the bucket and a block of 100, the first piece is 24 frames and completes it; the other
        // 76 begin the next.
        const auto count = std::min (frames - done, framesPerLivePeak - writer.bucketFrames);
        const auto range = juce::FloatVectorOperations::findMinAndMax (monoFrames + done, count);

        // The first piece replaces the old values instead of merging with them, or the previous
        // bucket's extremes would leak into this one.
        if (writer.bucketFrames == 0)
        {
            writer.bucketMin = range.getStart();
            writer.bucketMax = range.getEnd();
        }
        else
        {
            writer.bucketMin = std::min (writer.bucketMin, range.getStart());
            writer.bucketMax = std::max (writer.bucketMax, range.getEnd());
        }

        const auto magnitude = std::max (std::abs (range.getStart()), std::abs (range.getEnd()));
        writer.peak = std::max (writer.peak, magnitude);
        overallPeak = std::max (overallPeak, magnitude);
        writer.bucketFrames += count;
        done += count;

        // A bucket is published when full, so the drawn peaks can trail the recorded frames by up
        // to 1023.
        if (writer.bucketFrames == framesPerLivePeak)
        {
            writer.livePeaks.push_back ({writer.bucketMin, writer.bucketMax});
            writer.bucketFrames = 0;
        }
    }
}

void DesktopTimelineInputRecorder::readSystemAudioBlock (int frames)
{
    // Silence first: what the capture cannot deliver stays zero, and the take keeps the same frame
    // count as the device.
    systemBlock.clear (0, frames);

    if (! systemCaptureRunning || systemAudioCapture == nullptr)
        return;

    const auto status = systemAudioCapture->getStatus();
    const auto captureRate = status.sampleRate;

    // Rates less than 1 Hz apart count as equal, and a capture rate of 0 is not resampled either.
    if (captureRate > 0.0 && sampleRate > 0.0 && std::abs (captureRate - sampleRate) >= 1.0)
    {
        resampleSystemAudio (frames, captureRate);
        return;
    }

    // Same rate: the frames go straight in; what the capture lacks stays silent.
    systemPendingFrames = 0;
    // This buffer refers to `systemBlock`'s memory, so the capture writes straight into it.
    juce::AudioBuffer<float> block (systemBlock.getArrayOfWritePointers(), 2, 0, frames);
    systemAudioCapture->readSamples (block);
}

void DesktopTimelineInputRecorder::resampleSystemAudio (int frames, double captureRate)
{
    // The interpolators' history and the pending frames belong to the old rate. `start` sets the
    // last rate to 0, so the first resampled block comes through here too.
    if (std::abs (captureRate - lastCaptureSampleRate) >= 1.0)
    {
        resetInterpolators();
        systemPendingFrames = 0;
        lastCaptureSampleRate = captureRate;
    }

    const auto ratio = captureRate / sampleRate;
    // Capture frames needed for the block, plus 8 to spare, within the size of `systemPending`.
    // From 96000 to 48000 Hz the ratio is 2, so 512 device frames want 1024 + 8 = 1032.
    const auto wanted = std::clamp (static_cast<int> (std::ceil (frames * ratio)) + 8, 1, blockFrames);

    // Frames read last time but not consumed wait at the front of the pending buffer, so no
    // capture frame is lost between two blocks (a step in the sound would be heard there).
    if (wanted > systemPendingFrames)
    {
        juce::AudioBuffer<float> room (systemPending.getArrayOfWritePointers(), 2, systemPendingFrames,
                                       wanted - systemPendingFrames);
        systemPendingFrames += std::max (0, systemAudioCapture->readSamples (room));
    }

    if (systemPendingFrames <= 0)
        return;

    // Output is limited to what the pending frames cover, so the interpolators do not read past
    // them: 300 pending at ratio 2 give 150 frames, and the rest of the block stays silent.
    const auto produced = std::min (frames, static_cast<int> (std::floor (systemPendingFrames / ratio)));

    if (produced <= 0)
        return;

    auto used = 0;

    // Each channel has its own interpolator because it carries history between blocks. Both are
    // reset together and get the same counts, so one `used` serves both.
    for (int channel = 0; channel < 2; ++channel)
        used = interpolators[channel].process (ratio, systemPending.getReadPointer (channel),
                                               systemBlock.getWritePointer (channel), produced, systemPendingFrames, 0);

    used = std::clamp (used, 0, systemPendingFrames);
    const auto left = systemPendingFrames - used;

    for (int channel = 0; channel < 2; ++channel)
    {
        auto* data = systemPending.getWritePointer (channel);
        // memmove, because the unused frames and their new place at the front can overlap.
        std::memmove (data, data + used, static_cast<std::size_t> (left) * sizeof (float));
    }

    systemPendingFrames = left;
}

void DesktopTimelineInputRecorder::discardWriters()
{
    for (auto& writer : writers)
    {
        // Closed before deleting, as some platforms refuse to delete an open file.
        writer.writer.reset();

        if (writer.file.existsAsFile())
            writer.file.deleteFile();
    }

    writers.clear();
}

void DesktopTimelineInputRecorder::resetInterpolators()
{
    for (auto& interpolator : interpolators)
        interpolator.reset();
}

bool DesktopTimelineInputRecorder::recordsDeviceInput() const noexcept
{
    return std::any_of (writers.begin(), writers.end(),
                        [] (const TrackWriter& writer) { return ! writer.systemAudio; });
}

bool DesktopTimelineInputRecorder::recordsSystemAudio() const noexcept
{
    // Judged by the open takes, not the targets asked for: a system audio target whose file could
    // not be opened does not start the capture.
    return std::any_of (writers.begin(), writers.end(), [] (const TrackWriter& writer) { return writer.systemAudio; });
}

std::uint64_t DesktopTimelineInputRecorder::getRecordingStartTick() const noexcept
{
    return static_cast<std::uint64_t> (std::max<sequencer::Tick> (0, engine.getInputCaptureStartTick()));
}

const std::vector<TimelineLivePeak>* DesktopTimelineInputRecorder::findLivePeaks (std::uint64_t trackId) const noexcept
{
    if (! recording)
        return nullptr;

    // The pointer leads into `writers`: drains add to the vector behind it, and it is invalid once
    // `stop` clears the list.
    for (const auto& writer : writers)
        if (writer.trackId == trackId)
            return &writer.livePeaks;

    return nullptr;
}

} // namespace qo::desktop
