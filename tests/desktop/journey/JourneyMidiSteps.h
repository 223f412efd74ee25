#pragma once

#include "audio/devices/JackMidiInputs.h"
#include "desktop/mixer/ChannelStripLayout.h"
#include "desktop/settings/SettingsMidiPage.h"
#include "desktop/settings/SettingsModalLayout.h"
#include "tests/audio/support/JackMidiSender.h"
#include "tests/desktop/journey/MusicianJourney.h"
#include "ui/widgets/DropdownMenuPlacement.h"
#include "ui/widgets/SettingsPageSelectorComponent.h"

#include <memory>

/*
    The journey's MIDI controller: a JACK client of the test with one MIDI
    output, chosen as the MIDI input on the MIDI tab of SETTINGS, its CC 7
    learnt for the pads page's group level (MAP MIDI on the level's right
    click) and saved with the project. After a restart the stored input must
    be open again by itself and the learnt controller still move the level.

    Every click and key is a real X event at the place the pure layouts give;
    each step answers empty or what went wrong.
*/
namespace qo::test
{

class JourneyMidiSteps
{
public:
    /** CC 7's value for a group level of about 0 dB (the level spans -96..+12 dB), so the
        song sounds as before the learning. */
    static constexpr int unityLevelValue = 113;

    explicit JourneyMidiSteps (MusicianJourney& journeyToUse)
        : journey (journeyToUse)
    {
    }

    /** Before the quit: the controller plugged, chosen, learnt and saved with the project. */
    juce::String learnAControllerAndSave()
    {
        for (const auto& step : {&JourneyMidiSteps::plugController, &JourneyMidiSteps::chooseControllerAsMidiInput,
                                 &JourneyMidiSteps::learnGroupLevel, &JourneyMidiSteps::save})
            if (const auto why = (this->*step)(); why.isNotEmpty())
                return why;

        return {};
    }

    /** After the restart and Load Recent: the stored input open by itself, the learnt
        controller moving the level; the level's change saved, so the quit asks nothing. */
    juce::String learntControllerStillWorks()
    {
        if (const auto why = controllerConnected(); why.isNotEmpty())
            return "after the restart: " + why;

        if (const auto why = controllerMovesGroupLevel(); why.isNotEmpty())
            return "after the restart: " + why;

        return save();
    }

    /** The controller joins the running server. */
    juce::String plugController()
    {
        controller = std::make_unique<JackMidiSender> ("qo-journey-controller");
        return controller->isOpen() ? juce::String() : "the journey's controller could not join the JACK server";
    }

    /** CTRL+, (SETTINGS), the MIDI tab, MIDI INPUT: the controller (the entry after OFF),
        Escape. The application's MIDI port must be open and connected to the controller. */
    juce::String chooseControllerAsMidiInput()
    {
        auto& app = journey.app;
        const Places modal (app.places);

        // STOP first (nothing while stopped) so that the player has the keyboard.
        if (! journey.clickFooter (MusicianJourney::footerStop) || ! pressKeys ({"ctrl+comma"}))
            return "CTRL+, could not be pressed";

        if (! showsModal (modal, true, 0))
            return "CTRL+, did not open SETTINGS";

        if (! clickAt (app.windowId, modal.tab (midiTab).getCentre()) || ! showsModal (modal, true, midiTab))
            return "the MIDI tab did not show";

        const auto dropdown = app.places.inWindow (modal.midi.midiInput);

        if (! clickAndWaitForChange (dropdown.getCentre()))
            return "MIDI INPUT opened no menu";

        if (! clickAt (app.windowId, {dropdown.getX() + 40, dropdown.getBottom() + 4 + 40 + 20}))
            return "the controller's entry could not be clicked";

        if (const auto why = controllerConnected(); why.isNotEmpty())
            return why;

        if (! pressKeys ({"Escape"}) || ! showsModal (modal, false, midiTab))
            return "Escape did not close SETTINGS";

        return {};
    }

    /** A right click on the group strip's level, MAP MIDI (third of four entries), then CC 7
        moves the level; ends with the level at about 0 dB. */
    juce::String learnGroupLevel()
    {
        auto& app = journey.app;
        const auto strip = app.places.padsStrip (false);
        const auto stripLayout =
            desktop::layoutChannelStrip (strip.withZeroOrigin(), desktop::ChannelStripKind::group, false);
        const auto level = stripLayout.fader.getCentre() + strip.getPosition();

        if (! clickAndWaitForChange (level, 3))
            return "the level's right click showed no menu";

        const auto player = app.places.inWindow (app.places.player().withZeroOrigin());
        const auto menu = ui::placeDropdownList ({level.x, level.y, 1, 1}, player, 150, 4 * 40 + 2 * 4, {});

        if (! clickAndWaitForChange ({level.x - 20, menu.getY() + 4 + 2 * 40 + 20}))
            return "MAP MIDI was not taken";

        return controllerMovesGroupLevel();
    }

    /** CC 7 at 80, then at the unity value: each must change the group strip. */
    juce::String controllerMovesGroupLevel()
    {
        for (const auto value : {80, unityLevelValue})
            if (! sendAndSeeStripChange (juce::MidiMessage::controllerEvent (1, 7, value)))
                return "CC 7 = " + juce::String (value) + " did not move the group's level";

        return {};
    }

    /** A click on STOP (which changes nothing while stopped) so that the player, not the menu
        bar that loaded the project, has the keyboard; Ctrl+S, and the manifest written. */
    juce::String save()
    {
        const auto manifest = journey.app.package.getChildFile ("project.json");
        const auto before = manifest.getLastModificationTime();

        if (! journey.clickFooter (MusicianJourney::footerStop) || ! pressKeys ({"ctrl+s"}))
            return "Ctrl+S could not be pressed";

        return waitFor ([&] { return manifest.getLastModificationTime() != before; }, std::chrono::seconds (30))
                   ? juce::String()
                   : "Ctrl+S saved nothing";
    }

    /** The application's MIDI port listed and connected to the controller. */
    juce::String controllerConnected()
    {
        const auto ours = juce::String (audio::JackMidiInputs::clientName) + ":midi_in_1";
        const auto connected = [&]
        {
            const auto listing = runBoundedCommand ({"jack_lsp", "-c"}, {std::chrono::seconds (20), 3, {}});
            const auto lines = juce::StringArray::fromLines (juce::String (listing.output));
            const auto at = lines.indexOf (ours);
            return at >= 0 && at + 1 < lines.size() && lines[at + 1].trim() == controller->portName();
        };

        return waitFor (connected, std::chrono::seconds (30))
                   ? juce::String()
                   : "the application's MIDI input is not connected to the controller: " +
                         jackPorts().joinIntoString (", ");
    }

private:
    static constexpr int midiTab = 3;

    struct Places
    {
        explicit Places (const WindowPlaces& placesToUse)
            : places (placesToUse)
            , frame (desktop::computeSettingsModalFrameLayout (places.player().withZeroOrigin()))
            , midi (desktop::computeSettingsMidiPageLayout (frame.page))
        {
        }

        juce::Rectangle<int> tab (int index) const
        {
            const auto selector = frame.pageSelector;
            return places.inWindow (ui::computeSettingsPageTabs (selector.getWidth(), selector.getHeight(),
                                                                 8)[static_cast<size_t> (index)] +
                                    selector.getPosition());
        }

        bool showsOpenOn (const Screenshot& shot, int tabIndex) const
        {
            const auto margin =
                places.onScreen (places.inWindow (frame.panel).getBottomLeft() + juce::Point<int> (4, -4));
            const auto bar = places.onScreen (tab (tabIndex).getBottomLeft() + juce::Point<int> (3, -1));
            return shot.at (margin.x, margin.y) == themeColour (ui::ThemeColourRole::modalBackground) &&
                   shot.at (bar.x, bar.y) == themeColour (ui::ThemeColourRole::groupSelectorSelectedText);
        }

        const WindowPlaces& places;
        desktop::SettingsModalFrameLayout frame;
        desktop::SettingsMidiPageLayout midi;
    };

    bool showsModal (const Places& modal, bool open, int tab) const
    {
        return waitForScreen (journey.app.places.window,
                              [&] (const Screenshot& shot) { return modal.showsOpenOn (shot, tab) == open; })
            .has_value();
    }

    /** Clicks somewhere and waits until the window looks different. */
    bool clickAndWaitForChange (juce::Point<int> point, int button = 1)
    {
        auto& app = journey.app;
        const auto before = takeScreenshot (app.places.window);

        if (! before.has_value() || ! runTool (commandLine ("xdotool", "mousemove", "--window", app.windowId, point.x,
                                                            point.y, "click", button)))
            return false;

        return waitForScreen (app.places.window, [&] (const Screenshot& shot) { return ! shot.sameAs (*before); })
            .has_value();
    }

    /** Sends a controller value and waits until the group strip shows a change. */
    bool sendAndSeeStripChange (const juce::MidiMessage& message)
    {
        auto& app = journey.app;
        const auto strip = app.places.padsStrip (false) + app.places.window.getPosition();
        const auto before = takeScreenshot (strip);
        return before.has_value() && controller->send (message) &&
               waitForScreen (strip, [&] (const Screenshot& shot) { return ! shot.sameAs (*before); }).has_value();
    }

    MusicianJourney& journey;
    std::unique_ptr<JackMidiSender> controller;
};

} // namespace qo::test
