#pragma once

#include "tests/desktop/app/RealApplicationMcpServer.h"
#include "tests/desktop/journey/MusicianJourney.h"

/*
    The journey's assistant works the SONG page as the musician does: with the tool server on
    (the assistant's step switched it on from the header), it takes the CUT tool and gives the
    SELECT tool back, reads the recording state (the song's tracks with their inputs, the device
    inputs offered) and clears every mute in one step that the generation it read allows.
*/
namespace qo::test
{

class JourneySongPageTools : protected ToolServerClient
{
public:
    /** What went wrong, or empty (also where the official client cannot run). */
    juce::String takeTheCutToolAndReadTheRecordingState (MusicianJourney& journey)
    {
        if (const auto why = qo::mcp::test::whyTheMcpClientCannotRun(); why.isNotEmpty())
            return {};

        if (const auto why = connectTo (*journey.app.application); why.isNotEmpty())
            return why;

        const auto generation = callTools ({"qo_get_project_state", "{}"});

        if (generation.size() != 1)
            return "the project state did not answer";

        const auto read =
            callTools ({"qo_set_timeline_tool", R"({"tool": "cut"})", "qo_set_timeline_tool", R"({"tool": "select"})",
                        "qo_get_recording_state", "{}", "qo_clear_timeline_mutes",
                        "{\"expectedGeneration\": " + generation[0]["modelGeneration"].toString() + "}"});

        if (read.size() != 4)
            return "the SONG page tools did not all answer";

        if (read[0]["tool"].toString() != "cut" || read[1]["tool"].toString() != "select")
            return "the cursor tool did not follow: " + juce::JSON::toString (read[0]) + juce::JSON::toString (read[1]);

        const auto* sources = read[2]["inputSources"].getArray();

        if (! read[2]["tracks"].isArray() || sources == nullptr || sources->isEmpty() ||
            sources->getLast()["sourceId"].toString() != "system:audio")
            return "qo_get_recording_state did not list the inputs: " + juce::JSON::toString (read[2]);

        if (! static_cast<bool> (read[3]["ok"]))
            return "qo_clear_timeline_mutes did not answer: " + juce::JSON::toString (read[3]);

        return {};
    }
};

} // namespace qo::test
