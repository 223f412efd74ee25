#pragma once

#include "desktop/timeline/ruler/TimelineRulerLayout.h"
#include "desktop/timeline/view/TimelineViewState.h"
#include "tests/desktop/journey/MusicianJourney.h"
#include "tests/support/ColourMatch.h"

/*
    The journey's song loop on the SONG page's ruler: the musician puts the playhead on bar 1,
    switches LOOP on (the loop covers the song), drags the loop's start handle from bar 1 to
    bar 3 and sees the range from bar 3 the moment the mouse is let go. PLAY then starts where
    the playhead stands, before the loop: bar 1 first with bar 2's clip, not bar 3. LOOP goes
    off again, so the later steps hear the song as written.

    The ruler is read where its layout and the view's default zoom put a bar: 60 px into it,
    3 px below the top, a place no bar number, tick mark or handle covers.
*/
namespace qo::test::journey
{

inline juce::String dragTheLoopStartAndHearBarOneFirst (MusicianJourney& journey)
{
    auto& app = journey.app;
    const auto layout = app.places.playerLayout();
    const auto strip = app.places.inWindow (layout.upperStripArea);
    const auto inWindow = qo::desktop::computeTimelineRulerLayout (strip.getWidth(), strip.getHeight(),
                                                                   layout.upperLeftColumnArea.getWidth())
                              .timeArea +
                          strip.getPosition();
    const auto timeArea = inWindow + app.places.window.getPosition();
    const auto barX = [&] (int bar)
    { return timeArea.getX() + (bar - 1) * desktop::TimelineViewState::defaultPixelsPerBar; };
    const auto background = themeColour (ui::ThemeColourRole::timelineRulerBackground);
    const auto loopFill = background.overlaidWith (themeColour (ui::ThemeColourRole::accent).withAlpha (0.38f));
    juce::String lastSeen;
    const auto rangeShows = [&] (const Screenshot& shot, int bar)
    {
        const auto colour = shot.at (barX (bar) + 60, timeArea.getY() + 3);
        lastSeen << "bar " << bar << ": " << colour.toString() << "; ";
        return nearColour (colour, loopFill, 12);
    };
    const auto rulerShows = [&] (int firstLoopBar, int lastBar)
    {
        return waitForScreen (timeArea,
                              [&] (const Screenshot& shot)
                              {
                                  lastSeen.clear();

                                  for (int bar = 2; bar <= lastBar; ++bar)
                                      if (rangeShows (shot, bar) != (bar >= firstLoopBar))
                                          return false;

                                  return true;
                              })
            .has_value();
    };

    // LOOP off: a press at the ruler's left edge puts the playhead on bar 1.
    if (! clickAt (app.windowId, {inWindow.getX() + 1, inWindow.getCentreY()}))
        return "the ruler could not be clicked";

    if (! journey.clickFooter (3))
        return "LOOP could not be clicked";

    if (! rulerShows (1, 5))
        return "LOOP on did not show the song's loop on the ruler: " + lastSeen;

    if (! dragOnScreen ({barX (1), timeArea.getCentreY()}, {barX (3), timeArea.getCentreY()}, 8))
        return "the loop's start could not be dragged";

    if (! rulerShows (3, 5))
        return "the ruler does not show the loop from bar 3 after the drag: " + lastSeen;

    const auto why = journey.whyTwoBarsNotHeardOnTime (JourneySong::expectedOnsets (2, MusicianJourney::rate));

    if (! journey.clickFooter (3))
        return "LOOP could not be switched off";

    return why.isEmpty() ? juce::String() : "PLAY before the loop did not start at bar 1: " + why;
}

} // namespace qo::test::journey
