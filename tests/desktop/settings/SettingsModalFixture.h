#pragma once

#include "audio/devices/SafeAudioDeviceCoordinator.h"
#include "desktop/settings/SettingsModal.h"
#include "tests/audio/devices/DeviceTestFixture.h"
#include "tests/support/UiEvents.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qo::desktop::test
{

/**
    A settings modal as the controller shows it: in a window on the (virtual) desktop, over
    the window's whole area, with the window's dropdown overlay above it, on a fake device
    type whose devices the test chooses and a coordinator opened on them.
*/
struct SettingsModalFixture : ::testing::Test
{
    explicit SettingsModalFixture (
        std::vector<qo::test::FakeDeviceDescription> descriptions = {qo::test::outputDevice ("Speakers")})
        : devices ({std::move (descriptions)})
    {
        coordinator.initialise (0, 2, true);
        modal = std::make_unique<SettingsModal> (
            theme, this->devices.properties, coordinator, [this] { ++themeChanges; }, [this] { ++closeRequests; });
        modal->menuOverlay = &overlay;
        window.setBounds (0, 0, 1000, 900);
        window.addChildComponent (*modal);
        window.addChildComponent (overlay);
        modal->setBounds (window.getLocalBounds());
        overlay.setBounds (window.getLocalBounds());
        window.addToDesktop (0);
        window.setVisible (true);
    }

    ~SettingsModalFixture() override
    {
        overlay.dismiss();
        modal.reset();
        window.removeFromDesktop();
    }

    /** The entries of the menu now shown. */
    std::vector<ui::DropdownMenuItem> menuItems()
    {
        std::vector<ui::DropdownMenuItem> items;
        auto& list = overlay.getMainList();

        for (int i = 0; i < list.getNumItems(); ++i)
            items.push_back (list.getItemButton (i)->getItem());

        return items;
    }

    /** Clicks the entry of the shown menu with that text; false when there is none. */
    bool choose (const juce::String& text)
    {
        auto& list = overlay.getMainList();

        for (int i = 0; i < list.getNumItems(); ++i)
            if (list.getItemButton (i)->getItem().text == text)
            {
                qo::test::click (*list.getItemButton (i));
                return true;
            }

        return false;
    }

    juce::Point<float> inModal (const juce::Component& child) const
    {
        return modal->getLocalPoint (&child, child.getLocalBounds().getCentre()).toFloat();
    }

    qo::test::DeviceTestFixture devices;
    audio::SafeAudioDeviceCoordinator coordinator{devices.properties, *devices.manager, devices.storeOptions()};
    ui::ThemeSettings theme;
    juce::Component window;
    ui::DropdownMenuOverlay overlay{theme};
    std::unique_ptr<SettingsModal> modal;
    int themeChanges = 0;
    int closeRequests = 0;
};

} // namespace qo::desktop::test
