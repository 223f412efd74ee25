#pragma once

#include "desktop/chrome/DesktopHeaderLayout.h"
#include "desktop/render/SettingsRenderModalLayout.h"
#include "desktop/settings/SettingsModalLayout.h"
#include "tests/audio/support/PrivateJackServer.h"
#include "tests/desktop/app/ApplicationWindowPlaces.h"
#include "tests/desktop/app/XDisplayTools.h"
#include "ui/widgets/DropdownMenuComponent.h"
#include "ui/widgets/DropdownMenuPlacement.h"

#include <chrono>
#include <cstdlib>
#include <memory>

/*
    File > Render driven in the real application with real key presses and
    clicks (xdotool), its parts found with the layout functions the dialog
    places them with; and a stand-in for the desktop's opener (`xdg-open`),
    put first on PATH before the application starts, that notes each folder
    the application reveals.
*/
namespace qo::test
{

/** An `xdg-open` of the test's own on PATH for its lifetime: it appends each folder or file it
    is asked to open, a line each, to "opened.txt" beside it, and exits 0. */
class StandInOpener
{
public:
    StandInOpener()
    {
        folder.createDirectory();
        const auto opener = folder.getChildFile ("xdg-open");
        // Unix line ends: with JUCE's default "\r\n" the kernel looks for "/bin/sh\r".
        opener.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/opened.txt\"\n", false, false,
                                "\n");
        opener.setExecutePermission (true);
        const auto* path = std::getenv ("PATH");
        onPath = std::make_unique<ScopedEnvironmentVariable> ("PATH", folder.getFullPathName() + ":" +
                                                                          juce::String (path != nullptr ? path : ""));
    }

    /** Waits until the opener was asked at least `times` times in all, the last of them for
        `opened`; the application reveals a render's folder once every file of it is complete. */
    bool waitUntilOpened (const juce::File& opened, int times) const
    {
        const auto record = folder.getChildFile ("opened.txt");
        return waitFor (
            [&]
            {
                juce::StringArray lines;
                lines.addLines (record.loadFileAsString());
                lines.removeEmptyStrings();
                return lines.size() >= times && lines[times - 1] == opened.getFullPathName();
            },
            std::chrono::seconds (60));
    }

private:
    juce::File folder = juce::File::createTempFile ("render-opener");
    std::unique_ptr<ScopedEnvironmentVariable> onPath;
};

/** The RENDER dialog (MASTER) of the window: where its parts are and the real events that use it. */
class RenderDialogDriver
{
public:
    RenderDialogDriver (const WindowPlaces& windowPlaces, const juce::String& window)
        : places (windowPlaces)
        , windowId (window)
    {
    }

    /** A part of the dialog in the player: the dialog covers the settings modal's panel, which
        the modal lays over the whole player. */
    juce::Rectangle<int> part (juce::Rectangle<int> desktop::SettingsRenderModalLayout::*which) const
    {
        const auto panel = desktop::computeSettingsModalFrameLayout (places.player().withZeroOrigin()).panel;
        return desktop::computeSettingsRenderModalLayout (panel.withZeroOrigin(), false).*which + panel.getPosition();
    }

    /** Ctrl+Shift+R over the player (a click on the header's title, which does nothing else,
        gives it the keyboard); the failure, or empty once the window showed the dialog. */
    juce::String open() const
    {
        const auto header = places.playerLayout().headerArea;
        const auto title = desktop::computeDesktopHeaderLayout (header.withZeroOrigin()).title + header.getPosition();

        if (! clickAt (windowId, places.inWindow (title).getCentre()))
            return "xdotool could not click the window's title";

        const auto before = takeScreenshot (places.window);

        if (! before.has_value() || ! pressKeys ({"ctrl+shift+r"}))
            return "xdotool could not press Ctrl+Shift+R";

        if (! waitForScreen (places.window, [&] (const Screenshot& shot) { return ! shot.sameAs (*before); }))
            return "Ctrl+Shift+R showed nothing";

        return {};
    }

    /** Opens the dropdown and clicks the item (0 the first) of its two-item menu, which hangs
        from it in the player as wide as the dialog makes it; the failure, or empty. */
    juce::String choose (juce::Rectangle<int> desktop::SettingsRenderModalLayout::*dropdown, int item) const
    {
        const auto button = part (dropdown);

        if (! clickAndWaitForChange (places.inWindow (button).getCentre()))
            return "the dropdown opened no menu";

        constexpr auto rowHeight = ui::DropdownMenuComponent::regularRowHeight;
        constexpr auto padding = ui::DropdownMenuComponent::padding;
        const auto width = desktop::settingsRenderMenuWidth (button.getWidth(), button.getHeight());
        ui::DropdownPlacementOptions placement;
        placement.preferredWidth = placement.minWidth = placement.maxWidth = width;
        const auto menu = places.inWindow (ui::placeDropdownList (button, places.player().withZeroOrigin(), width,
                                                                  2 * rowHeight + 2 * padding, placement));

        if (! clickAndWaitForChange ({menu.getCentreX(), menu.getY() + padding + item * rowHeight + rowHeight / 2}))
            return "the menu's item was not chosen";

        return {};
    }

    /** Clicks RENDER. */
    bool render() const
    {
        return clickAt (windowId, places.inWindow (part (&desktop::SettingsRenderModalLayout::render)).getCentre());
    }

private:
    bool clickAndWaitForChange (juce::Point<int> point) const
    {
        const auto before = takeScreenshot (places.window);
        return before.has_value() && clickAt (windowId, point) &&
               waitForScreen (places.window, [&] (const Screenshot& shot) { return ! shot.sameAs (*before); })
                   .has_value();
    }

    const WindowPlaces& places;
    juce::String windowId;
};

} // namespace qo::test
