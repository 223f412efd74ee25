/*
 * Builds a complete player in a throwaway folder, lets a benchmark drive its controller or paint
 * it into an in-memory image, then removes the folder. Construction and teardown both drain posted
 * messages, so queued work runs while what it may need still exists.
 */
#pragma once

#include "bench/FakeDevicePlayerServices.h"
#include "desktop/controller/DesktopPlayerComponent.h"
#include "desktop/controller/DesktopPlayerComponentImpl.h"
#include "desktop/diagnostics/DesktopDiagnosticsService.h"
#include "desktop/settings/DesktopSettingsStore.h"
#include "runtime/PerformanceStatusProvider.h"
#include "tests/support/MessageLoop.h"

#include <memory>

/*
    The player over the fake device at 1600 x 1000, in a settings folder of its own, and its
    whole window painted in the software renderer. Built, used and ended on the message thread.
*/
namespace qo::bench
{

struct FakeDevicePlayer
{
    // The name becomes the ending of a unique temp path, so two instances don't share settings.
    explicit FakeDevicePlayer (const juce::String& folderName)
        : root (juce::File::createTempFile (folderName))
    {
        desktop::DesktopSettingsStore::configure (properties, productFolder);
        player = std::make_unique<desktop::DesktopPlayerComponent> (properties, statusProvider, diagnostics,
                                                                    fakeDevicePlayerServices());
        player->setBounds (0, 0, 1600, 1000);
        test::drainPostedMessages();
    }

    ~FakeDevicePlayer()
    {
        player.reset();
        test::drainPostedMessages();
        // Closing saves pending settings, so it comes before the delete; a later save could write
        // the folder back.
        properties.closeFiles();
        root.deleteRecursively();
    }

    desktop::DesktopPlayerComponent::Impl& controller() { return player->getController(); }

    void paintWindow()
    {
        juce::Graphics g (image);
        // True ignores the component's own alpha. The image isn't cleared between calls, so each
        // paint lands on the last.
        player->paintEntireComponent (g, true);
    }

    // Declared first because productFolder, and through it diagnostics, is initialised from it.
    juce::File root;
    juce::File productFolder = root.getChildFile ("QO Studio");
    juce::ApplicationProperties properties;
    desktop::DesktopDiagnosticsService diagnostics{desktop::DesktopDiagnosticsEnvironment{productFolder, {}}};
    runtime::PerformanceStatusProvider statusProvider;
    std::unique_ptr<desktop::DesktopPlayerComponent> player;
    juce::Image image{juce::Image::ARGB, 1600, 1000, true, juce::SoftwareImageType()};
};

} // namespace qo::bench
