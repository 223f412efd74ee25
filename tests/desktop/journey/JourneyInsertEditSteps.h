#pragma once

#include "desktop/effects/InsertEffectKnobPanel.h"
#include "desktop/mixer/ChannelStripLayout.h"
#include "desktop/mixer/DesktopInsertEffectEditorModal.h"
#include "desktop/plugins/PluginChooserDrawing.h"
#include "tests/desktop/journey/MusicianJourney.h"

#include <vector>

/*
    The musician's insert, edited, undone and redone, heard: GROUP A's strip beside the pads,
    its "+", "delay" typed into ADD INSERT's search and the one INTERNAL row left chosen; in
    the DELAY window that opens, MIX (the first knob) dragged from 0 % to the top; the window
    closed. A1's kick is then heard again 500 ms later (the delay's TIME at its default) and
    again; Ctrl+Z takes the MIX step back (one kick), Ctrl+Z the insert; Ctrl+Y twice brings
    both back and A1 sounds as it did before the first undo, echoes included. Ctrl+S then
    saves the project.
*/
namespace qo::test::journey::insertedit
{

using EditorWindow = desktop::DesktopInsertEffectEditorModal::InternalEffectEditorWindow;

/** The visible top-level window of that exact name, or empty. */
inline juce::String visibleWindowNamed (const juce::String& name)
{
    return runTool (commandLine ("xdotool", "search", "--onlyvisible", "--name", "^" + name + "$"))
        .value_or ("")
        .trim()
        .upToFirstOccurrenceOf ("\n", false, false);
}

/** Waits until the area differs from `unlike` and two screenshots of it are alike. */
inline bool settlesUnlike (juce::Rectangle<int> area, const Screenshot& unlike)
{
    std::optional<Screenshot> previous;
    return waitForScreen (area,
                          [&] (const Screenshot& shot)
                          {
                              const auto settled =
                                  ! shot.sameAs (unlike) && previous.has_value() && shot.sameAs (*previous);
                              previous = shot;
                              return settled;
                          })
        .has_value();
}

/** Where the kicks among `onsets` came up to frame `end`, in frames after the first. */
inline std::vector<int> kicksAfterTheFirst (const std::vector<PadBeatOnset>& onsets, std::int64_t end)
{
    std::vector<int> kicks;

    for (const auto& onset : onsets)
        if (onset.tone == 0 && onset.frame <= end)
            kicks.push_back (onset.frame);

    const auto first = kicks.empty() ? 0 : kicks.front();

    for (auto& kick : kicks)
        kick -= first;

    return kicks;
}

inline juce::String describe (const std::vector<int>& kicks)
{
    juce::StringArray texts;

    for (const auto kick : kicks)
        texts.add (juce::String (kick));

    return "[" + texts.joinIntoString (", ") + "]";
}

/** A4, which holds nothing, takes the selection so that the press on A1 shows (A2's snare would
    echo through GROUP A's delay into the recording, and an echo that ends within 50 ms of one of
    A1's kicks hides that kick's onset), then A1 is pressed and heard for 2.2 s from its first
    kick: the kicks of that time. Counted from the
    sound, not from the press: on a loaded machine a press may sound a good while after the
    window drew it, and a window counted from the press would hold fewer echoes one time than
    the next. */
inline std::vector<int> kicksOfAPressOnA1 (MusicianJourney& journey, juce::String& problem)
{
    constexpr auto rate = MusicianJourney::rate;
    constexpr int emptyA4 = 3;
    const auto heardFor = static_cast<std::int64_t> (2.2 * rate);
    auto& app = journey.app;

    if (! app.pressPadCell (emptyA4))
    {
        problem = "the press on A4 was not taken";
        return {};
    }

    auto recorder = journey.listen (40.0);

    if (recorder == nullptr)
    {
        problem = "the recorder could not reach the application's outputs";
        return {};
    }

    if (! app.pressPadCell (0))
    {
        problem = "the press on A1 was not taken";
        return {};
    }

    // Until 2.2 s after the first kick, or 20 s of the recording without one.
    const auto pressed = recorder->framesRecorded();
    std::int64_t end = -1;
    const auto over = [&]
    {
        if (end < 0)
        {
            if (const auto onsets = MusicianJourney::onsetsOf (*recorder); ! onsets.empty())
                end = onsets.front().frame + heardFor;
            else
                return recorder->framesRecorded() > pressed + 20 * rate;
        }

        return recorder->framesRecorded() > end;
    };

    if (! journey.waitWhileRecording (*recorder, over))
    {
        problem = journey.describeStall (*recorder);
        return {};
    }

    recorder->close();

    if (end < 0)
    {
        problem = "A1's press was not heard";
        return {};
    }

    return kicksAfterTheFirst (MusicianJourney::onsetsOf (*recorder), end);
}

/** Whether two kick lists are the same within `tolerance` frames per kick. */
inline bool sameKicks (const std::vector<int>& a, const std::vector<int>& b, int tolerance)
{
    if (a.size() != b.size())
        return false;

    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::abs (a[i] - b[i]) > tolerance)
            return false;

    return true;
}

/** The whole step with the project loaded, the pads page shown and the transport stopped;
    empty when every part held. */
inline juce::String editAnInsertUndoAndRedoIt (MusicianJourney& journey)
{
    auto& app = journey.app;
    const auto& places = app.places;
    const auto halfSecond = MusicianJourney::rate / 2;
    const auto tolerance = MusicianJourney::rate / 500;
    juce::String problem;

    const auto dry = kicksOfAPressOnA1 (journey, problem);

    if (problem.isNotEmpty() || dry.size() != 1)
        return "before the insert, A1 was heard as " + describe (dry) + " " + problem;

    // GROUP A's strip: "+" opens ADD INSERT over the player, its search field focused.
    const auto stripArea = places.padsStrip (false);
    const auto strip = desktop::layoutChannelStrip (stripArea.withZeroOrigin(), desktop::ChannelStripKind::group, true);
    const auto playerOnScreen = places.player() + places.window.getPosition();
    const auto before = takeScreenshot (playerOnScreen);

    if (! before.has_value() || ! clickAt (app.windowId, (strip.addButton + stripArea.getPosition()).getCentre()) ||
        ! settlesUnlike (playerOnScreen, *before))
        return "ADD INSERT did not show";

    const auto list =
        desktop::computePluginChooserLayout (places.player().withZeroOrigin()).list + places.player().getPosition();
    const auto internalHeader = juce::Rectangle<int> (list.getX(), list.getY(), list.getWidth(), 34);
    const auto firstRow = juce::Rectangle<int> (list.getX(), internalHeader.getBottom() + 8, list.getWidth(), 34);
    const auto collapsed = takeScreenshot (firstRow + places.window.getPosition());

    if (! collapsed.has_value() || ! runTool (commandLine ("xdotool", "type", "--delay", "40", "delay")) ||
        ! clickAt (app.windowId, internalHeader.getCentre()) ||
        ! settlesUnlike (firstRow + places.window.getPosition(), *collapsed) ||
        ! clickAt (app.windowId, firstRow.getCentre()))
        return "DELAY could not be chosen in ADD INSERT";

    juce::String windowId;

    if (! waitFor ([&] { return (windowId = visibleWindowNamed ("GROUP")).isNotEmpty(); }, std::chrono::seconds (60)))
        return "the DELAY window did not open";

    juce::Rectangle<int> window;

    if (! waitFor ([&] { return (window = windowGeometry (windowId)).getWidth() == EditorWindow::windowWidth; },
                   std::chrono::seconds (30)))
        return "the DELAY window never took its size";

    // MIX, the first of the delay's three knobs, in the panel below the title strip.
    const juce::Rectangle<int> panel (18, 84, EditorWindow::windowWidth - 36, EditorWindow::windowHeight - 96);
    const auto knob = desktop::effects::knobPanelPlace (panel.withZeroOrigin(), 3, 0).knob + panel.getPosition() +
                      window.getPosition();
    const auto knobBefore = takeScreenshot (knob);

    if (! knobBefore.has_value() ||
        ! dragOnScreen (knob.getCentre(), knob.getCentre() - juce::Point<int> (0, 140), 8) ||
        ! runTool (commandLine ("xdotool", "mousemove", "1000", "5")) || ! settlesUnlike (knob, *knobBefore))
        return "MIX did not turn";

    // Close, the title strip's first button.
    if (! clickAt (windowId, {24, 22}) ||
        ! waitFor ([] { return visibleWindowNamed ("GROUP").isEmpty(); }, std::chrono::seconds (30)))
        return "the DELAY window did not close";

    const auto wet = kicksOfAPressOnA1 (journey, problem);

    if (problem.isNotEmpty() || wet.size() < 3 || std::abs (wet[1] - halfSecond) > tolerance ||
        std::abs (wet[2] - 2 * halfSecond) > tolerance)
        return "with MIX at the top, A1 was heard as " + describe (wet) + " " + problem;

    if (! pressKeys ({"ctrl+z"}))
        return "Ctrl+Z could not be pressed";

    const auto mixUndone = kicksOfAPressOnA1 (journey, problem);

    if (problem.isNotEmpty() || mixUndone.size() != 1)
        return "with the MIX step undone, A1 was heard as " + describe (mixUndone) + " " + problem;

    if (! pressKeys ({"ctrl+z"}) || ! pressKeys ({"ctrl+y"}) || ! pressKeys ({"ctrl+y"}))
        return "Ctrl+Z, Ctrl+Y could not be pressed";

    const auto redone = kicksOfAPressOnA1 (journey, problem);

    if (problem.isNotEmpty() || ! sameKicks (redone, wet, tolerance))
        return "after both steps undone and redone, A1 was heard as " + describe (redone) + " instead of " +
               describe (wet) + " " + problem;

    // Saved, so that the termination signal later ends the program without a question.
    const auto document = app.package.getChildFile ("project.json");
    const auto savedAt = document.getLastModificationTime();

    if (! pressKeys ({"ctrl+s"}) ||
        ! waitFor ([&] { return document.getLastModificationTime() != savedAt; }, std::chrono::seconds (60)))
        return "Ctrl+S did not save the project with its DELAY";

    return {};
}

} // namespace qo::test::journey::insertedit
