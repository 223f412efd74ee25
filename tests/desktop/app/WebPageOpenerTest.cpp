#include "desktop/app/WebPageOpener.h"
#include "desktop/app/DesktopMenuBar.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

// A user guide asked for with no web browser on the machine says so with the address, instead of
// failing unseen. The opener (`xdg-open`) is found on PATH: each case gives a PATH of its own,
// empty or holding a stand-in opener that succeeds or fails as xdg-open does without a browser.

namespace
{
/** Replaces PATH for the test's lifetime with a folder holding an `xdg-open` that exits with
    `exitCode`, or none when `exitCode` is negative. */
struct PathWithOpener
{
    explicit PathWithOpener (int exitCode)
    {
        folder.createDirectory();

        if (exitCode >= 0)
        {
            const auto opener = folder.getChildFile ("xdg-open");
            // Unix line ends: with JUCE's default "\r\n" the kernel looks for "/bin/sh\r".
            opener.replaceWithText ("#!/bin/sh\nexit " + juce::String (exitCode) + "\n", false, false, "\n");
            opener.setExecutePermission (true);
        }

        const auto* old = std::getenv ("PATH");
        saved = old != nullptr ? old : "";
        ::setenv ("PATH", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~PathWithOpener()
    {
        ::setenv ("PATH", saved.c_str(), 1);
        folder.deleteRecursively();
    }

    juce::File folder = juce::File::createTempFile ("opener-path");
    std::string saved;
};
} // namespace

TEST (WebPageOpener, OnlyAMissingOrFailingOpenerCountsAsNoBrowser)
{
    const struct
    {
        const char* what;
        int exitCode;
        bool noBrowser;
    } cases[] = {{"no opener at all", -1, true}, {"xdg-open finds no browser", 3, true}, {"opened", 0, false}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const PathWithOpener path (c.exitCode);
        auto answers = std::make_shared<std::vector<bool>>();
        qo::desktop::openWebPage ("https://qostudio.app/guide/en",
                                  [answers] (bool opened) { answers->push_back (opened); });
        ASSERT_TRUE (qo::test::runMessagesUntil ([answers] { return ! answers->empty(); }));
        qo::test::drainPostedMessages();
        ASSERT_EQ (answers->size(), 1u);
        EXPECT_EQ (answers->front(), ! c.noBrowser);
    }
}

TEST (WebPageOpener, TheHelpMenuNamesTheGuidesAddressWhenNoBrowserOpensIt)
{
    const PathWithOpener path (-1);
    qo::desktop::DesktopMenuCommands commands;
    juce::StringArray shown;
    commands.showProblem = [&shown] (const juce::String& heading, const juce::String& message)
    { shown.add (heading + ": " + message); };
    qo::desktop::DesktopMenuBar bar (commands, {});

    EXPECT_TRUE (bar.handleCommand (qo::desktop::DesktopMenuBar::userGuideEnglishId));
    ASSERT_TRUE (qo::test::runMessagesUntil ([&shown] { return ! shown.isEmpty(); }));
    EXPECT_EQ (shown[0], juce::String ("No web browser: No web browser could open the guide. Open ") +
                             qo::desktop::DesktopMenuBar::userGuideEnglishUrl + " in a web browser.");
}
