#pragma once

#include "desktop/settings/DesktopSettingsStore.h"
#include "tests/desktop/app/ApplicationOnJack.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

/*
    The home the real-application BROWSER tests browse: Samples holds "Kick 808.wav" (44.1 kHz
    stereo, 1 kHz at -12 dBFS, 3 s), closed_hat_03.wav, BassKick.aif, notes.txt and
    Loops/"fx riser.wav"; Samples/Drums holds "808 Kick Hard.wav", "clap.wav", "Kick Soft.wav"
    and "snare.WAV" (300, 400, 500 and 700 Hz tones of 0.3 s), a text file and an empty folder;
    the settings hold the custom tag FX and Samples in folder slot 3. With what the tests read
    back: a press on A2 recorded, 20 ms peaks of a recording, the stored audio tags.
*/
namespace qo::test::browser
{
inline constexpr int browserRate = ApplicationOnJack::sampleRate;
inline constexpr int browserToneFrames = browserRate * 3 / 10;

inline void writeTone (const juce::File& file, double frequency)
{
    writeFloatWav (file, 1, browserToneFrames, browserRate,
                   [frequency] (int, int frame)
                   {
                       return 0.25f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * frequency *
                                                                    frame / browserRate));
                   });
}

/** 3 s of 1 kHz at -12 dBFS, stereo at 44.1 kHz. */
inline void writeKick (const juce::File& file)
{
    const auto amplitude = std::pow (10.0f, -12.0f / 20.0f);
    writeFloatWav (file, 2, 3 * 44100, 44100.0,
                   [amplitude] (int, int frame)
                   {
                       return amplitude * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 *
                                                                        frame / 44100.0));
                   });
}

inline void writeAiffTone (const juce::File& file)
{
    juce::AudioBuffer<float> buffer (1, 4410);
    buffer.clear();
    juce::AiffAudioFormat aiff;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    std::unique_ptr<juce::AudioFormatWriter> writer (aiff.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0));

    if (writer != nullptr)
    {
        stream.release();
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }
}

inline void fillHome (const juce::File& home)
{
    const auto samples = home.getChildFile ("Samples");
    samples.getChildFile ("Loops").createDirectory();
    writeKick (samples.getChildFile ("Kick 808.wav"));
    writeTone (samples.getChildFile ("closed_hat_03.wav"), 8000.0);
    writeAiffTone (samples.getChildFile ("BassKick.aif"));
    samples.getChildFile ("notes.txt").replaceWithText ("not audio");
    writeTone (samples.getChildFile ("Loops/fx riser.wav"), 2000.0);

    const auto drums = samples.getChildFile ("Drums");
    drums.getChildFile ("Empty").createDirectory();
    writeTone (drums.getChildFile ("808 Kick Hard.wav"), 300.0);
    writeTone (drums.getChildFile ("clap.wav"), 400.0);
    writeTone (drums.getChildFile ("Kick Soft.wav"), 500.0);
    writeTone (drums.getChildFile ("snare.WAV"), 700.0);
    drums.getChildFile ("notes.txt").replaceWithText ("not audio");

    const auto product = RunningApplication::productFolderIn (home);
    desktop::createPrivateDirectory (product.getParentDirectory());
    desktop::createPrivateDirectory (product);
    juce::PropertiesFile settings (desktop::DesktopSettingsStore::makeOptions (product));
    settings.setValue ("desktopBrowser.folderSlot.2", samples.getFullPathName());
    settings.setValue ("desktopBrowser.customTags", "FX");
    settings.save();
}

/** Pad 03 takes the selection, jack_capture records until the output has been silent for
    100 ms (a voice of an earlier press rings on to its sample's end), then A2 is pressed and
    recorded for a second more; the left channel's burst after the silence, or the problem. */
inline Burst recordPressOnA2 (ApplicationOnJack& app, juce::String& problem)
{
    if (! app.pressPadCell (2))
    {
        problem = "the press on pad 03 was not taken";
        return {};
    }

    const auto channels = ApplicationOnJack::outputPorts.size();
    const auto frameBytes = static_cast<juce::int64> (channels) * 4;
    JackCapture capture (app.folder.file, ApplicationOnJack::outputPorts);
    juce::int64 readTo = 0;
    juce::int64 quietSince = -1;
    const auto quiet = [&]
    {
        const auto from = readTo;

        if (capture.peakFrom (readTo, channels) > silenceLevel)
            quietSince = -1;
        else if (quietSince < 0 && readTo > from)
            quietSince = from;

        return quietSince >= 0 && readTo - quietSince >= frameBytes * browserRate / 10;
    };
    double recordedRate = 0.0;

    if (! capture.waitUntilRecording())
        problem = "jack_capture did not record";
    else if (! waitFor (quiet, std::chrono::seconds (30)))
        problem = "the output did not fall silent before the press";
    else if (! app.pressPadCell (1))
        problem = "the press on A2 was not taken";
    else if (! capture.waitForMoreThan (capture.bytesWritten(), 1.0, channels, browserRate) || ! capture.stop())
        problem = "jack_capture ended early";

    if (problem.isNotEmpty())
    {
        problem += "; jack_capture: " + capture.logText() +
                   "\nthe application: " + app.application->describeForFailure() + "\njackd: " + app.server.logText();
        return {};
    }

    const auto recorded = capture.read (recordedRate);
    // The finished file's header is what its size holds beyond the frames read.
    const auto header = capture.bytesWritten() - recorded.getNumSamples() * frameBytes;
    const auto silentFrom =
        std::clamp (static_cast<int> ((quietSince - header) / frameBytes), 0, recorded.getNumSamples());
    auto burst =
        findBurst (recorded.getReadPointer (0, silentFrom), recorded.getNumSamples() - silentFrom, browserRate);

    if (burst.first >= 0)
    {
        burst.first += silentFrom;
        burst.last += silentFrom;
    }

    return burst;
}

/** Peaks of 20 ms windows of a channel, in dBFS (-200 for silence). */
inline std::vector<float> windowPeaks (const juce::AudioBuffer<float>& recorded)
{
    constexpr int window = browserRate / 50;
    std::vector<float> peaks;

    for (int start = 0; start + window <= recorded.getNumSamples(); start += window)
        peaks.push_back (juce::Decibels::gainToDecibels (recorded.getMagnitude (0, start, window), -200.0f));

    return peaks;
}

/** The audio-tag key as the settings file holds it now. */
inline juce::String storedAudioTags (const juce::File& productFolder)
{
    juce::PropertiesFile settings (qo::desktop::DesktopSettingsStore::makeOptions (productFolder));
    return settings.getValue ("desktopBrowser.audioTags");
}
} // namespace qo::test::browser
