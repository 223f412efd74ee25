#pragma once

#include "tests/desktop/journey/JourneyToolClient.h"
#include "tests/desktop/journey/MusicianJourney.h"

/*
    The journey's assistant: the musician switches the tool server on from the header's
    MCP / AI SERVER button (ON, then the window's close button), an assistant connects through the official
    client, found by the discovery file the server publishes, and edits the song on the SONG
    timeline; the musician hears the edit when PLAY is clicked and takes it back with Ctrl+Z.
*/
namespace qo::test
{

class JourneyAssistant : protected JourneyToolClient
{
public:
    /** The server switched on, the assistant deletes the song's audio clip with
        qo_timeline_delete_item: the first two bars then play on time without the clip's
        tone; Ctrl+Z brings it back at bar 2, and Ctrl+S saves the song. What went wrong, or
        empty. */
    juce::String deleteTheClipAndHearItUndone (MusicianJourney& journey)
    {
        if (const auto why = qo::mcp::test::whyTheMcpClientCannotRun(); why.isNotEmpty())
            return {}; // the official client is not installed here: there is no assistant to test

        auto& app = journey.app;

        if (const auto why = switchServerOn (app); why.isNotEmpty())
            return why;

        const auto state = callTools ({"qo_get_project_state", "{}"});

        if (state.size() != 1 || state[0]["audioClips"].size() != 1)
            return "the assistant did not see the song's one audio clip";

        const auto clip = state[0]["audioClips"][0]["audioClipId"].toString();
        const auto deleted =
            callTools ({"qo_timeline_delete_item", "{\"kind\": \"audio_clip\", \"itemId\": " + clip + "}"});

        if (deleted.size() != 1 || ! deleted[0]["timelineItems"].isArray() ||
            juce::JSON::toString (deleted[0]["timelineItems"]).contains ("\"audio_clip\""))
            return "qo_timeline_delete_item did not delete the clip: " +
                   juce::JSON::toString (deleted[0], true).substring (0, 400);

        auto withoutClip = JourneySong::expectedOnsets (2, MusicianJourney::rate);
        std::erase_if (withoutClip, [] (const PadBeatOnset& onset) { return onset.tone < 0; });
        juce::String problems;

        if (const auto why = journey.whyTwoBarsNotHeardOnTime (withoutClip); why.isNotEmpty())
            problems << "without the clip: " << why << "; ";

        if (! pressUndo (app))
            return problems + "Ctrl+Z could not be pressed";

        if (! waitFor ([this] { return audioClipCount() == 1; }, std::chrono::seconds (20)))
            return problems + "Ctrl+Z did not bring the clip back";

        if (const auto why = journey.whyTwoBarsNotHeardOnTime (JourneySong::expectedOnsets (2, MusicianJourney::rate));
            why.isNotEmpty())
            problems << "after Ctrl+Z: " << why;

        // The edit and its undo left the project dirty: Ctrl+S saves it, so what follows (an
        // import, the quit) asks nothing.
        if (! pressKeys ({"ctrl+s"}) || ! waitFor ([this] { return isSaved(); }, std::chrono::seconds (20)))
            problems << "Ctrl+S did not save the song";

        return problems;
    }

    /** With the server on, the assistant bounces the song's audio clip to a new track with
        qo_bounce_to_new_track: a track "BOUNCE …" holds a clip at the source's tick, the source
        is muted, and the first two bars still play on time, the clip's tone now from the
        bounce; Ctrl+Z takes the track off and unmutes the source, and Ctrl+S saves. What went
        wrong, or empty. */
    juce::String bounceTheClipAndTakeItBack (MusicianJourney& journey)
    {
        if (const auto why = qo::mcp::test::whyTheMcpClientCannotRun(); why.isNotEmpty())
            return {};

        auto& app = journey.app;
        const auto before = callTools ({"qo_get_project_state", "{}"});

        if (before.size() != 1 || before[0]["audioClips"].size() != 1)
            return "the assistant did not see the song's one audio clip";

        const auto source = before[0]["audioClips"][0];
        const auto tracksBefore = before[0]["audioTracks"].size();
        const auto bounced =
            callTools ({"qo_bounce_to_new_track", "{\"audioClipIds\": [" + source["audioClipId"].toString() + "]}"});
        const auto after = callTools ({"qo_get_project_state", "{}"});

        if (bounced.size() != 1 || after.size() != 1 || after[0]["audioTracks"].size() != tracksBefore + 1 ||
            after[0]["audioClips"].size() != 2)
            return "qo_bounce_to_new_track added no track with a clip: " +
                   juce::JSON::toString (bounced.isEmpty() ? juce::var() : bounced[0], true).substring (0, 400);

        juce::String problems;

        for (const auto& clip : *after[0]["audioClips"].getArray())
        {
            const auto isSource = clip["audioClipId"] == source["audioClipId"];

            if (static_cast<bool> (clip["muted"]) != isSource)
                problems << (isSource ? "the source was not muted; " : "the bounce was muted; ");

            if (! isSource && clip["timelineStartTick"] != source["timelineStartTick"])
                problems << "the bounce starts at tick " << clip["timelineStartTick"].toString() << "; ";
        }

        if (const auto why = journey.whyTwoBarsNotHeardOnTime (JourneySong::expectedOnsets (2, MusicianJourney::rate));
            why.isNotEmpty())
            problems << "with the bounce: " << why << "; ";

        if (! pressUndo (app))
            return problems + "Ctrl+Z could not be pressed";

        const auto undone = [this]
        {
            const auto state = callTools ({"qo_get_project_state", "{}"});
            return state.size() == 1 && state[0]["audioClips"].size() == 1 &&
                   ! static_cast<bool> (state[0]["audioClips"][0]["muted"]);
        };

        if (! waitFor (undone, std::chrono::seconds (20)))
            return problems + "Ctrl+Z did not take the bounce back";

        if (! pressKeys ({"ctrl+s"}) || ! waitFor ([this] { return isSaved(); }, std::chrono::seconds (20)))
            problems << "Ctrl+S did not save the song";

        return problems;
    }

private:
    int audioClipCount() const
    {
        const auto state = callTools ({"qo_get_project_state", "{}"});
        return state.size() == 1 ? state[0]["audioClips"].size() : -1;
    }
};

} // namespace qo::test
