#include "runtime/stems/LalalAiStemSeparationService.h"
#include "tests/audio/support/SineBurst.h"
#include "tests/desktop/app/ApplicationOnJack.h"
#include "tests/runtime/stems/FakeStemService.h"
#include "ui/pads/details/PadDetailsLayout.h"
#include "ui/widgets/DropdownMenuComponent.h"
#include "ui/widgets/DropdownMenuPlacement.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

// Stem separation of a pad in the real application, its service a loopback fake at the address
// the start-up override gives: SEPARATE STEMS and VOCAL clicked on A1 upload A1's 1 kHz burst
// with the stored key; the stem (500 Hz at -6 dBFS) and the remainder (2 kHz at -18 dBFS) come
// back to A2 and A3, whose presses are heard 12 dB apart; one Ctrl+Z takes both away again.

using namespace qo::test;
using qo::runtime::test::FakeStemService;

namespace qo::test::real_application_stems
{
constexpr int rate = ApplicationOnJack::sampleRate;
constexpr int burstFrames = rate / 2;

/** A mono 32-bit float WAV of half a second of `hz` at `dbfs`, as the fake serves it. */
std::string servedTone (const juce::String& name, double hz, float dbfs)
{
    const auto amplitude = std::pow (10.0f, dbfs / 20.0f);
    const auto file = writePadSampleWav (
        name, 1, burstFrames, rate,
        [amplitude, hz] (int, int frame) {
            return amplitude *
                   static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * hz * frame / rate));
        });
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return {static_cast<const char*> (bytes.getData()), bytes.getSize()};
}

/** A fifth of a second of sound from 20 ms after the first sample at or after `from` that
    sounds above -60 dBFS: its pitch from its zero crossings and its RMS level. */
struct Heard
{
    int onset = -1;
    double hz = 0.0;
    double rmsDb = -200.0;
};

Heard hearFrom (const float* samples, int count, int from, int sampleRate)
{
    Heard heard;

    for (int i = std::max (0, from); i < count && heard.onset < 0; ++i)
        if (std::abs (samples[i]) > 1.0e-3f)
            heard.onset = i;

    const auto start = heard.onset + sampleRate / 50;
    const auto length = sampleRate / 5;

    if (heard.onset < 0 || start + length > count)
        return heard;

    auto crossings = 0;
    auto sum = 0.0;

    for (int i = start; i < start + length; ++i)
    {
        sum += samples[i] * (double)samples[i];
        crossings += (samples[i - 1] < 0.0f) != (samples[i] < 0.0f) ? 1 : 0;
    }

    heard.hz = crossings * 0.5 * sampleRate / length;
    heard.rmsDb = 10.0 * std::log10 (sum / length + 1.0e-20);
    return heard;
}

/** The first channel of a WAV file's bytes; empty when they are no WAV file. */
juce::AudioBuffer<float> decodeWav (const std::string& bytes, double& sampleRate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (bytes.data(), bytes.size(), false), true));

    if (reader == nullptr)
        return {};

    sampleRate = reader->sampleRate;
    juce::AudioBuffer<float> audio (1, static_cast<int> (reader->lengthInSamples));
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, false);
    return audio;
}
} // namespace qo::test::real_application_stems

TEST (RealApplicationStems, SeparateStemsOnA1LoadsTheStemAndTheRestHeardOnA2AndA3AndOneUndoTakesBoth)
{
    namespace rs = qo::test::real_application_stems;

    if (const auto why = whySoundCannotBeTested (findApplicationExecutable()); why.isNotEmpty())
        GTEST_SKIP() << why;

    FakeStemService fake;
    fake.script ("/api/v1/limits/minutes_left/", {200, R"({"minutes_left": 10})"});
    fake.script ("/api/v1/upload/", {200, R"({"status": "success", "id": "s1", "duration": 1})"});
    fake.script ("/api/v1/split/stem_separator/", {200, R"({"task_id": "t1"})"});
    fake.script ("/api/v1/delete/", {200, "{}"});
    fake.script ("/files/back.wav", {200, rs::servedTone ("served-back.wav", 2000.0, -18.0f), "audio/wav"});
    fake.script ("/files/stem.wav", {200, rs::servedTone ("served-stem.wav", 500.0, -6.0f), "audio/wav"});
    fake.script (
        "/api/v1/check/",
        {200,
         R"({"result": {"t1": {"status": "success", "result": {"tracks": [{"type": "back", "label": "Vocals", "url": ")" +
             fake.url ("/files/back.wav").toStdString() + R"("}, {"type": "stem", "label": "Vocals", "url": ")" +
             fake.url ("/files/stem.wav").toStdString() + R"("}]}}}})"});
    const ScopedEnvironmentVariable address (qo::runtime::LalalAiStemSeparationService::apiBaseUrlVariable,
                                             fake.url ("/api/v1"));

    ApplicationOnJack application (rs::burstFrames);
    application.storeSettings = [] (juce::PropertiesFile& settings)
    { settings.setValue ("desktop.aiStems.lalalLicenseKey", "key-7Q3"); };
    ASSERT_EQ (application.start(), "");
    ASSERT_TRUE (application.loadRecentProject());
    const auto& places = application.places;

    // A1 selected: its details show the ten action buttons, SEPARATE STEMS the sixth.
    ASSERT_TRUE (application.pressPadCell (1));
    ASSERT_TRUE (application.pressPadCell (0));
    const auto details = places.padsPage().middleColumn;
    const auto actions =
        qo::ui::computePadDetailsLayout (details.withZeroOrigin(), true, qo::ui::PadDetailsPadKind::sample)
            .actionButtonArea +
        details.getPosition();
    const auto separate = qo::ui::computePadActionButtonRows (actions, 10)[5];
    const auto before = takeScreenshot (places.window);
    ASSERT_TRUE (before.has_value());
    ASSERT_TRUE (clickAt (application.windowId, separate.getCentre()));

    // The nine stems in 40 px rows where the menu overlay places them against the button; VOCAL
    // is the first.
    constexpr auto rowHeight = qo::ui::DropdownMenuComponent::regularRowHeight;
    constexpr auto padding = qo::ui::DropdownMenuComponent::padding;
    const qo::ui::DropdownPlacementOptions placement{
        .verticalPreference = 0, .horizontalAlignment = 0, .preferredWidth = 170, .minWidth = 138, .maxWidth = 220};
    const auto list =
        qo::ui::placeDropdownList (separate, places.player(), 170, 9 * rowHeight + 2 * padding, placement);
    const auto vocal = juce::Point<int> (list.getX() + 30, list.getY() + padding + rowHeight / 2);
    const auto vocalOnScreen = vocal + places.window.getPosition();
    ASSERT_TRUE (waitForScreen (
        places.window, [&] (const Screenshot& shot)
        { return shot.at (vocalOnScreen.x, vocalOnScreen.y) != before->at (vocalOnScreen.x, vocalOnScreen.y); }))
        << "the stems menu never showed";
    const auto a3Before = takeScreenshot (places.padCell (2) + places.window.getPosition());
    ASSERT_TRUE (a3Before.has_value());
    ASSERT_TRUE (clickAt (application.windowId, vocal));

    // The results land on A2 and A3: A3's cell shows a loaded pad.
    ASSERT_TRUE (waitForScreen (places.padCell (2) + places.window.getPosition(),
                                [&] (const Screenshot& shot) { return ! shot.sameAs (*a3Before); }))
        << "A3 never showed a result; " << application.application->describeForFailure();

    const auto requests = fake.requests();
    ASSERT_GE (requests.size(), 2u);
    EXPECT_EQ (requests[1].path, "/api/v1/upload/");
    EXPECT_EQ (requests[1].headerValues ("X-License-Key"), std::vector<std::string>{"key-7Q3"});
    double uploadRate = 0.0;
    const auto uploaded = rs::decodeWav (requests[1].body, uploadRate);
    const auto sent = rs::hearFrom (uploaded.getReadPointer (0), uploaded.getNumSamples(), 0, (int)uploadRate);
    EXPECT_NEAR (sent.hz, 1000.0, 10.0) << "the upload is not A1's burst";
    EXPECT_FALSE (application.application->logFile().loadFileAsString().contains ("key-7Q3")) << "the key was logged";

    // A2, then A3, heard in one recording.
    const auto recordPresses = [&] (std::initializer_list<int> cells, juce::String& problem)
    {
        JackCapture capture (application.folder.file, ApplicationOnJack::outputPorts);
        double recordedRate = 0.0;

        if (! capture.waitUntilRecording())
            problem = "jack_capture did not record";

        for (const auto cell : cells)
            if (problem.isEmpty() && (! application.pressPadCell (cell) ||
                                      ! capture.waitForMoreThan (capture.bytesWritten(), 1.0, 2, rs::rate)))
                problem = "the press on cell " + juce::String (cell) + " was not heard out";

        if (problem.isEmpty() && ! capture.stop())
            problem = "jack_capture ended early";

        return problem.isEmpty() ? capture.read (recordedRate) : juce::AudioBuffer<float>();
    };

    juce::String problem;
    const auto heard = recordPresses ({1, 2}, problem);
    ASSERT_EQ (problem, "");
    const auto* samples = heard.getReadPointer (0);
    const auto a2 = rs::hearFrom (samples, heard.getNumSamples(), 0, rs::rate);
    ASSERT_GE (a2.onset, 0) << "nothing was heard";
    // A2's half-second burst is over before A3 is pressed, a second of recording later.
    const auto a3 = rs::hearFrom (samples, heard.getNumSamples(), a2.onset + rs::burstFrames + rs::rate / 10, rs::rate);
    ASSERT_GE (a3.onset, 0) << "A3 was not heard";
    EXPECT_NEAR (a2.hz, 500.0, 10.0) << "A2 is not the stem";
    EXPECT_NEAR (a3.hz, 2000.0, 10.0) << "A3 is not the remainder";
    EXPECT_NEAR (a2.rmsDb - a3.rmsDb, 12.0, 0.2);

    // One Ctrl+Z takes both results away: A2 and A3 are silent again.
    const auto a3Loaded = takeScreenshot (places.padCell (2) + places.window.getPosition());
    ASSERT_TRUE (a3Loaded.has_value());
    ASSERT_TRUE (pressKeys ({"ctrl+z"}));
    ASSERT_TRUE (waitForScreen (places.padCell (2) + places.window.getPosition(),
                                [&] (const Screenshot& shot) { return ! shot.sameAs (*a3Loaded); }))
        << "Ctrl+Z changed nothing on A3";
    const auto silent = recordPresses ({1, 2}, problem);
    ASSERT_EQ (problem, "");
    EXPECT_EQ (findBurst (silent.getReadPointer (0), silent.getNumSamples(), rs::rate).length(), 0)
        << "A2 or A3 still sounds after Ctrl+Z";

    // Ctrl+S: the saved project holds no trace of the key.
    const auto manifest = application.package.getChildFile ("project.json");
    const auto savedBefore = manifest.getLastModificationTime();
    ASSERT_TRUE (pressKeys ({"ctrl+s"}));
    ASSERT_TRUE (waitFor ([&] { return manifest.getLastModificationTime() != savedBefore; }, std::chrono::seconds (30)))
        << "Ctrl+S saved nothing";

    for (const auto& file : application.package.findChildFiles (juce::File::findFiles, true))
    {
        if (file.getSize() < 4 * 1024 * 1024)
        {
            EXPECT_FALSE (file.loadFileAsString().contains ("key-7Q3")) << file.getFullPathName();
        }
    }

    EXPECT_EQ (whyItDidNotEndCleanly (*application.application), "");
}
