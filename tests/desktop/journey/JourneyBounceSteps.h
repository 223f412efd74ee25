#pragma once

#include "desktop/chrome/DesktopHeaderLayout.h"
#include "desktop/timeline/headers/TimelineHeaderLayout.h"
#include "desktop/timeline/rows/TimelineRowBuilder.h"
#include "desktop/timeline/view/TimelineGeometry.h"
#include "desktop/timeline/view/TimelineViewState.h"
#include "tests/desktop/journey/JourneyInsertEditSteps.h"
#include "tests/desktop/journey/MusicianJourney.h"

/*
    The musician bounces bar 1 of the beat on the SONG page: a click on bar 1's pattern clip in
    GROUP A's row selects it, Ctrl+B bounces it to a new audio track (its row shows below the
    song's tracks), GROUP A's MUTE in the row's header silences the pads, and PLAY sounds bar 1's
    beat from the bounce alone, on time within 2 ms, and bar 2 with the audio clip's tone only.
    Ctrl+Z takes the mute back, Ctrl+Z the bounce and its track, and the song plays as written.

    The rows are where the timeline's row heights put them with no row expanded: GROUP A's
    header, the audio track and the MIDI track, then the bounce's track.
*/
namespace qo::test::journey
{

inline juce::String bounceBarOneAndHearItAlone (MusicianJourney& journey)
{
    auto& app = journey.app;
    const auto layout = app.places.playerLayout();
    const auto area = app.places.inWindow (layout.upperBodyArea);
    const auto headerWidth = layout.upperLeftColumnArea.getWidth();
    const auto regions = desktop::computeTimelineAreaRegions (area.getWidth(), area.getHeight(), headerWidth);
    const auto rowsTop = area.getY() + regions.lanes.getY();
    const auto groupRow = juce::Rectangle<int> (area.getX(), rowsTop, headerWidth, desktop::groupHeaderBaseHeight);
    const auto bounceRowTop = rowsTop + desktop::groupHeaderBaseHeight + 2 * desktop::trackRowBaseHeight;
    const auto bounceHeader =
        juce::Rectangle<int> (area.getX(), bounceRowTop, headerWidth, desktop::trackRowBaseHeight);
    const desktop::TimelineViewState view;
    const auto barOne = area.getPosition() +
                        juce::Point<int> (desktop::tickToX (view, JourneySong::barTicks, regions.lanes.getX(), 0) + 12,
                                          regions.lanes.getY() + desktop::groupHeaderBaseHeight / 2);
    const auto mute = desktop::timelineMuteSoloColumn (groupRow).first;
    const auto onScreen = [&] (juce::Rectangle<int> inWindow) { return inWindow + app.places.window.getPosition(); };

    const auto noBounceRow = takeScreenshot (onScreen (bounceHeader));
    const auto unmuted = takeScreenshot (onScreen (mute));

    if (! noBounceRow.has_value() || ! unmuted.has_value())
        return "no screenshot of the track headers";

    if (! clickAt (app.windowId, barOne) || ! pressKeys ({"ctrl+b"}))
        return "bar 1's clip could not be clicked and Ctrl+B pressed";

    if (! insertedit::settlesUnlike (onScreen (bounceHeader), *noBounceRow))
        return "Ctrl+B showed no bounce track";

    if (! clickAt (app.windowId, mute.getCentre()) || ! insertedit::settlesUnlike (onScreen (mute), *unmuted))
        return "GROUP A's MUTE did not show muted";

    const auto barFrames = static_cast<int> (beatFramesForTicks (JourneySong::barTicks, MusicianJourney::rate));
    auto barOneAndTheTone = JourneySong::expectedOnsets (2, MusicianJourney::rate);
    std::erase_if (barOneAndTheTone,
                   [barFrames] (const PadBeatOnset& onset) { return onset.frame >= barFrames && onset.tone >= 0; });
    juce::String problems;

    if (const auto why = journey.whyTwoBarsNotHeardOnTime (barOneAndTheTone); why.isNotEmpty())
        problems << "the bounce alone: " << why << "; ";

    // Ctrl+Z with the keyboard given to the player by a click on the header's title, which does
    // nothing else; the area looked at first settles where the pointer left it.
    const auto header = layout.headerArea;
    const auto title = app.places.inWindow (desktop::computeDesktopHeaderLayout (header.withZeroOrigin()).title +
                                            header.getPosition());
    const auto undoChanges = [&] (juce::Rectangle<int> inWindow)
    {
        std::optional<Screenshot> previous;
        const auto still = clickAt (app.windowId, title.getCentre())
                               ? waitForScreen (onScreen (inWindow),
                                                [&] (const Screenshot& shot)
                                                {
                                                    const auto same = previous.has_value() && shot.sameAs (*previous);
                                                    previous = shot;
                                                    return same;
                                                })
                               : std::nullopt;
        return still.has_value() && pressKeys ({"ctrl+z"}) && insertedit::settlesUnlike (onScreen (inWindow), *still);
    };

    if (! undoChanges (mute))
        return problems + "Ctrl+Z did not take GROUP A's mute back";

    if (! undoChanges (bounceHeader))
        return problems + "Ctrl+Z did not take the bounce track back";

    if (const auto why = journey.whyTwoBarsNotHeardOnTime (JourneySong::expectedOnsets (2, MusicianJourney::rate));
        why.isNotEmpty())
        problems << "after the two Ctrl+Z: " << why;

    return problems;
}

} // namespace qo::test::journey
