#pragma once

#include "tests/desktop/journey/JourneyToolClient.h"
#include "tests/desktop/journey/MusicianJourney.h"

/*
    The journey's assistant shapes a pad: with the tool server on (the assistant's step switched
    it on from the header), it reads the kick pad A1 and the transients of its render, puts it an
    octave up, and the musician takes that back with Ctrl+Z: the song's first two bars then play
    as written, on time, and Ctrl+S saves it.
*/
namespace qo::test
{

class JourneyPadTools : protected JourneyToolClient
{
public:
    /** What went wrong, or empty (also where the official client cannot run). */
    juce::String pitchTheKickAndHearItUndone (MusicianJourney& journey)
    {
        if (const auto why = qo::mcp::test::whyTheMcpClientCannotRun(); why.isNotEmpty())
            return {};

        auto& app = journey.app;

        if (const auto why = connectTo (*app.application); why.isNotEmpty())
            return why;

        const juce::String kick = R"({"groupIndex": 1, "padIndex": 1)";
        const auto read = callTools ({"qo_get_pad", kick + "}", "qo_analyze_pad_waveform", kick + "}",
                                      "qo_set_pad_pitch", kick + R"(, "semitones": 12})"});

        if (read.size() != 3)
            return "the pad tools did not all answer";

        if (read[0]["sample"].isVoid())
            return "qo_get_pad did not show the kick's sample: " + juce::JSON::toString (read[0]);

        const auto* cues = read[1]["recommendedCuePositionsNormalized"].getArray();

        if (! static_cast<bool> (read[1]["ok"]) || cues == nullptr || cues->isEmpty() ||
            static_cast<double> (cues->getFirst()) != 0.0)
            return "qo_analyze_pad_waveform did not recommend a first cue at 0: " + juce::JSON::toString (read[1]);

        if (static_cast<int> (read[2]["pitchSemitones"]) != 12)
            return "qo_set_pad_pitch did not put the kick an octave up: " + juce::JSON::toString (read[2]);

        if (! pressUndo (app))
            return "Ctrl+Z could not be pressed";

        if (! waitFor ([this] { return kickPitch() == 0; }, std::chrono::seconds (20)))
            return "Ctrl+Z did not take the kick's pitch back";

        if (const auto why = journey.whyTwoBarsNotHeardOnTime (JourneySong::expectedOnsets (2, MusicianJourney::rate));
            why.isNotEmpty())
            return "after Ctrl+Z: " + why;

        if (! pressKeys ({"ctrl+s"}) || ! waitFor ([this] { return isSaved(); }, std::chrono::seconds (20)))
            return "Ctrl+S did not save the song";

        return {};
    }

private:
    int kickPitch() const
    {
        const auto pad = callTools ({"qo_get_pad", R"({"groupIndex": 1, "padIndex": 1})"});
        return pad.size() == 1 ? static_cast<int> (pad[0]["sample"]["pitchSemitones"]) : -1;
    }
};

} // namespace qo::test
