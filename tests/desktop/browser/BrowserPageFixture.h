#pragma once

#include "desktop/browser/BrowserFileListContent.h"
#include "desktop/browser/BrowserRowButton.h"
#include "desktop/browser/DesktopBrowserWorkspace.h"
#include "desktop/settings/DesktopSettingsStore.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "tests/audio/support/FloatWavFile.h"
#include "tests/support/FocusedTestWindow.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/UiEvents.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include <gtest/gtest.h>

#include <memory>

/*
    The BROWSER page on its own, in a test's private home: a session with a new
    project, the default theme, the page at 1240 x 500 (a 650 px list 402 px
    high). Folders are made in the home; a folder whose modification time lies
    in the future is read at every listing, so reads count listings.
*/
namespace qo::test::browser
{

inline juce::File homeFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

/** A folder (and its parents) in the home. */
inline juce::File makeFolder (const juce::String& path)
{
    const auto folder = homeFolder().getChildFile (path);
    folder.createDirectory();
    return folder;
}

/** A short 32-bit float WAV of silence that every reader opens. */
inline juce::File writeWav (const juce::File& file, int channels = 2, int frames = 4410)
{
    return writeFloatWav (file, channels, frames, 44100.0, [] (int, int) { return 0.0f; });
}

/** Makes the folder read at every listing (see above). */
inline void readAtEveryListing (const juce::File& folder)
{
    folder.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::hours (1));
}

inline domain::ExternalPluginInsertState instrument (std::string name, std::string vendor, std::string identifier)
{
    domain::ExternalPluginInsertState state;
    state.name = std::move (name);
    state.manufacturerName = std::move (vendor);
    state.formatName = "VST3";
    state.identifier = std::move (identifier);
    state.fileOrIdentifier = "/usr/lib/vst3/" + state.name + ".vst3";
    return state;
}

class BrowserPageFixture : public ::testing::Test
{
protected:
    using Page = desktop::DesktopBrowserWorkspace;

    void build()
    {
        page = std::make_unique<Page> (theme, session);
        page->setBounds (0, 0, 1240, 500);
    }

    juce::StringArray labels() const
    {
        juce::StringArray result;

        for (const auto& entry : page->entries())
            result.add (desktop::browserEntryDisplayName (entry));

        return result;
    }

    Page::BrowserRowButton* row (int index) { return page->getListContent().findRow (index); }

    /** The index of the listed entry with that label, or -1. */
    int indexOf (const juce::String& label) const { return labels().indexOf (label); }

    bool press (int keyCode) { return page->handleBrowserKey (juce::KeyPress (keyCode)); }

    /** Types into the search box: the editor tells its listeners on the message loop. */
    void search (const juce::String& text)
    {
        page->getSearchEditor().setText (text, true);
        ASSERT_TRUE (drainPostedMessages());
    }

    ui::ThemeSettings theme;
    runtime::ProjectSession session{domain::makeNewProjectWithEightGroups()};
    std::unique_ptr<Page> page;
};

/** The page with a settings file in the home and an undo history of its own. */
class BrowserPageWithSettings : public BrowserPageFixture
{
protected:
    BrowserPageWithSettings()
    {
        desktop::DesktopSettingsStore::configure (properties, homeFolder().getChildFile (".config/QO Studio"));
    }

    void build()
    {
        BrowserPageFixture::build();
        page->setSettings (&properties);
        page->performUndoableAction = [this] (std::unique_ptr<juce::UndoableAction> action, juce::String name)
        {
            undo.beginNewTransaction (name);
            undo.perform (action.release(), name);
            steps.add (name);
        };
    }

    juce::String stored (const juce::String& key) { return properties.getUserSettings()->getValue (key); }

    /** The settings as a fresh reader of the file finds them. */
    juce::String storedOnDisk (const juce::String& key)
    {
        juce::PropertiesFile file (properties.getStorageParameters());
        return file.getValue (key);
    }

    juce::ApplicationProperties properties;
    juce::UndoManager undo;
    juce::StringArray steps;
};

/** The page with settings in a focused window of the test's own, its dropdown menus shown on an
    overlay over the whole window. */
class BrowserPageInWindow : public BrowserPageWithSettings
{
protected:
    ~BrowserPageInWindow() override
    {
        overlay.dismiss();
        page.reset();
        window.removeFromDesktop();
    }

    void buildInWindow()
    {
        build();
        window.setBounds (0, 0, 1240, 500);
        window.addAndMakeVisible (*page);
        window.addChildComponent (overlay);
        overlay.setBounds (window.getLocalBounds());
        page->setDropdownMenuOverlay (&overlay);
        window.addToDesktop (0);
        window.setVisible (true);
    }

    FocusedTestWindow window;
    ui::DropdownMenuOverlay overlay{theme};
};

} // namespace qo::test::browser
