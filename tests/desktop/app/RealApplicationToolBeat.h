#pragma once

#include "desktop/chrome/DesktopHeaderLayout.h"
#include "tests/audio/support/PadBeat.h"
#include "tests/desktop/app/ApplicationWindowPlaces.h"
#include "tests/desktop/app/RealApplicationMcpServerOnJack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

/*
    The real application steered by the official client with A1's short sine
    burst heard through jack_capture: tool calls made in one client session,
    each succeeding or refused as the test says, and recordings of what plays
    meanwhile read as A1's onsets, their gaps and their levels.
*/
namespace qo::test
{

namespace tool_beat
{
    constexpr int beatRate = ApplicationOnJack::sampleRate;
    constexpr double toleranceSeconds = 0.005;
    /** A1's sine burst: 50 ms, far shorter than the half second between two steps. */
    constexpr int a1BurstFrames = beatRate / 20;

    /** One tool call and the refusal it must meet; an empty refusal means it must succeed. */
    struct ToolCall
    {
        juce::String tool;
        juce::String arguments;
        juce::String refusal;
    };

    /** A1's onsets in a recording and the peak of the burst each begins. */
    struct HeardBursts
    {
        std::vector<PadBeatOnset> onsets;
        std::vector<float> peaks;
    };

    /** Why the onsets are not A1's bursts with gaps following `cycle` (seconds, in order, from
        any place in it) within the tolerance, at least `minimumGaps` of them; empty when they are. */
    inline juce::String whyNotTheGaps (const std::vector<PadBeatOnset>& onsets, const std::vector<double>& cycle,
                                       int minimumGaps)
    {
        juce::String heard ("; heard (frame:tone)");

        for (const auto& onset : onsets)
            heard << " " << onset.frame << ":" << onset.tone;

        if (static_cast<int> (onsets.size()) < minimumGaps + 1)
            return "too few onsets" + heard;

        for (const auto& onset : onsets)
            if (onset.tone != 1)
                return "an onset that is not A1's 1 kHz burst" + heard;

        for (std::size_t start = 0; start < cycle.size(); ++start)
        {
            bool matches = true;

            for (std::size_t gap = 0; gap + 1 < onsets.size() && matches; ++gap)
            {
                const auto seconds = (onsets[gap + 1].frame - onsets[gap].frame) / static_cast<double> (beatRate);
                matches = std::abs (seconds - cycle[(start + gap) % cycle.size()]) <= toleranceSeconds;
            }

            if (matches)
                return {};
        }

        return "the gaps do not follow the cycle" + heard;
    }
} // namespace tool_beat

class RealApplicationToolBeat : public RealApplicationMcpServerOnJack
{
protected:
    std::unique_ptr<ApplicationOnJack> makeApplication() override
    {
        return std::make_unique<ApplicationOnJack> (tool_beat::a1BurstFrames);
    }

    /** The calls in one client session, each succeeding or refused as it says; the structured
        results in order. */
    juce::Array<juce::var> callAll (const std::vector<tool_beat::ToolCall>& calls) const
    {
        juce::StringArray arguments;

        for (const auto& call : calls)
            arguments.addArray (juce::StringArray{call.tool, call.arguments});

        const auto seen = runClient ("call-app-tools.mjs", arguments);
        juce::Array<juce::var> results;
        const auto* answered = seen["calls"].getArray();

        if (answered == nullptr || answered->size() != static_cast<int> (calls.size()))
        {
            ADD_FAILURE() << "the client did not answer every call: " << juce::JSON::toString (seen, true);
            return results;
        }

        for (std::size_t index = 0; index < calls.size(); ++index)
        {
            const auto& call = calls[index];
            const auto& answer = (*answered)[static_cast<int> (index)];
            EXPECT_EQ (static_cast<bool> (answer["isError"]), call.refusal.isNotEmpty())
                << call.tool << " " << call.arguments << ": " << juce::JSON::toString (answer, true).substring (0, 600);

            if (call.refusal.isNotEmpty())
            {
                EXPECT_EQ (answer["result"]["error"].toString(), call.refusal) << call.tool << " " << call.arguments;
            }

            results.add (answer["result"]);
        }

        return results;
    }

    /** A1's bursts over `seconds` recorded once `whileRecording` (when given) has run; nothing,
        with the reason in `problem`, when the recording failed. A burst already sounding when
        the recording began is not an onset. */
    tool_beat::HeardBursts record (double seconds, juce::String& problem,
                                   const std::function<void()>& whileRecording = {})
    {
        return recordUntil (seconds, problem, whileRecording, false);
    }

    /** The same, the `seconds` counted from the first sound after `whileRecording` ran (a
        click or key that starts the sound): the application takes such input when its message
        thread comes to it, which a loaded machine delays by seconds, and what follows is heard
        whole however late it began. Nothing heard within the bound fails the recording. */
    tool_beat::HeardBursts recordFromFirstSound (double seconds, juce::String& problem,
                                                 const std::function<void()>& startTheSound)
    {
        return recordUntil (seconds, problem, startTheSound, true);
    }

private:
    tool_beat::HeardBursts recordUntil (double seconds, juce::String& problem,
                                        const std::function<void()>& whileRecording, bool fromFirstSound)
    {
        JackCapture capture (app->folder.file, ApplicationOnJack::outputPorts);
        double recordedRate = 0.0;

        if (! capture.waitUntilRecording())
            problem = "jack_capture did not record";
        else
        {
            auto from = capture.bytesWritten();

            if (whileRecording != nullptr)
                whileRecording();

            // Louder than -40 dBFS, where the onsets begin.
            const auto sounding = [&] { return capture.peakFrom (from, 2) > 0.01f; };

            if (! fromFirstSound)
                from = capture.bytesWritten();
            else if (! waitFor (sounding, std::chrono::seconds (60)))
                problem = "nothing sounded within 60 s";

            if (problem.isEmpty() &&
                (! capture.waitForMoreThan (from, seconds, 2, tool_beat::beatRate) || ! capture.stop()))
                problem = "jack_capture ended early";
        }

        const auto recorded = problem.isEmpty() ? capture.read (recordedRate) : juce::AudioBuffer<float>();

        if (problem.isEmpty() && (recordedRate != tool_beat::beatRate || recorded.getNumChannels() != 2))
            problem = "the recording is not two channels at the server's rate";

        if (problem.isNotEmpty())
        {
            problem += "; jack_capture: " + capture.logText() +
                       "\nthe application: " + app->application->describeForFailure() +
                       "\njackd: " + app->server.logText();
            return {};
        }

        tool_beat::HeardBursts heard;
        heard.onsets = findPadBeatOnsets (recorded.getReadPointer (0), recorded.getNumSamples(), tool_beat::beatRate);
        std::erase_if (heard.onsets, [] (const PadBeatOnset& onset) { return onset.frame < tool_beat::a1BurstFrames; });

        for (const auto& onset : heard.onsets)
            heard.peaks.push_back (recorded.getMagnitude (
                0, onset.frame, std::min (tool_beat::a1BurstFrames, recorded.getNumSamples() - onset.frame)));

        return heard;
    }

protected:
    /** Gives the player the keyboard focus with a click on the header's title, which does
        nothing else, and presses Ctrl+Z. */
    bool pressUndo() const
    {
        const auto header = app->places.playerLayout().headerArea;
        const auto title = desktop::computeDesktopHeaderLayout (header.withZeroOrigin()).title + header.getPosition();
        return clickAt (app->windowId, app->places.inWindow (title).getCentre()) && pressKeys ({"ctrl+z"});
    }
};

} // namespace qo::test
