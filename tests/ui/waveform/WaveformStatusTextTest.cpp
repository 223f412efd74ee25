/*
 * Checks the text shown in place of a waveform: a title chosen by status, a message reduced to one
 * line, and the areas both are drawn in. The functions under test take plain values, so no
 * component or sample is needed.
 */
#include "ui/waveform/WaveformStatusText.h"

#include <gtest/gtest.h>

using namespace qo::ui;
using Status = qo::audio::WaveformPreviewModel::Status;

TEST (WaveformStatusText, NamesEachStatus)
{
    EXPECT_EQ (waveformStatusTitle (Status::Empty), "NO AUDIO SAMPLE");
    EXPECT_EQ (waveformStatusTitle (Status::Loading), "LOADING WAVEFORM");
    EXPECT_EQ (waveformStatusTitle (Status::Failed), "WAVEFORM UNAVAILABLE");
    EXPECT_EQ (waveformStatusTitle (Status::Missing), "AUDIO ASSET MISSING");
    EXPECT_EQ (waveformStatusTitle (Status::Ready), "");
    // A number that matches no named status gives an empty title, like Ready.
    EXPECT_EQ (waveformStatusTitle (static_cast<Status> (7)), "");
}

TEST (WaveformStatusText, PutsTheMessageOnOneShortenedLine)
{
    const auto long200 = juce::String::repeatedString ("abcdefghij", 20);

    // The limit of 150 includes the dots, so 147 characters of the message remain.
    EXPECT_EQ (waveformStatusDetail (long200), long200.substring (0, 147) + "...");
    EXPECT_EQ (waveformStatusDetail (long200).length(), 150);
    EXPECT_EQ (waveformStatusDetail (long200.substring (0, 150)), long200.substring (0, 150)) << "150 fit";
    // Each line-break character becomes one space, so "\r\n" leaves two; spaces at both ends are
    // removed.
    EXPECT_EQ (waveformStatusDetail ("  could not\r\nread\nfile \n"), "could not  read file");
    EXPECT_EQ (waveformStatusDetail ("\n"), "");
}

TEST (WaveformStatusText, ShowsTheDetailBelowTheTitleOnlyWithRoom)
{
    struct Case
    {
        const char* name;
        int height;
        Status status;
        const char* detail;
        juce::Rectangle<int> title;
        std::optional<juce::Rectangle<int>> detailArea;
    };

    // A detail area needs a height of 44, a failed or missing status and a message. If one is
    // lacking, the title gets the full height.
    const Case cases[]{
        {"failed, 44 high", 44, Status::Failed, "bad header", {10, 5, 196, 22}, juce::Rectangle<int> (10, 19, 196, 25)},
        {"missing, 44 high",
         44,
         Status::Missing,
         "asset file missing",
         {10, 5, 196, 22},
         juce::Rectangle<int> (10, 19, 196, 25)},
        {"failed, 43 high", 43, Status::Failed, "bad header", {10, 0, 196, 43}, std::nullopt},
        {"failed without a message", 116, Status::Failed, "", {10, 0, 196, 116}, std::nullopt},
        {"loading", 116, Status::Loading, "bad header", {10, 0, 196, 116}, std::nullopt},
    };

    for (const auto& c : cases)
    {
        const auto layout = layoutWaveformStatusText ({0, 0, 216, c.height}, c.status, c.detail);
        EXPECT_EQ (layout.titleArea, c.title) << c.name;
        EXPECT_EQ (layout.detailArea, c.detailArea) << c.name;
    }
}
