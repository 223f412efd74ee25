/*
 * Builds the application's main window directly, without starting the application, and checks its
 * title, frame, resize limits and opening content size.
 */
#include "desktop/QOStudioDesktopApplication.h"

#include <gtest/gtest.h>

TEST (MainWindow, OpensWithTheProductTitleAndSizeLimits)
{
    QOStudioDesktopApplication::MainWindow window;
    window.setVisible (true);

    EXPECT_EQ (window.getName(), "QO Studio");
    EXPECT_TRUE (window.isUsingNativeTitleBar());
    EXPECT_TRUE (window.isResizable());

    auto* constrainer = window.getConstrainer();
    // ASSERT ends the test on null, because the limits below are read through this pointer; a
    // failed EXPECT would carry on and dereference it.
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 900);
    EXPECT_EQ (constrainer->getMinimumHeight(), 600);
    EXPECT_EQ (constrainer->getMaximumWidth(), 8192);
    EXPECT_EQ (constrainer->getMaximumHeight(), 8192);

    ASSERT_NE (window.getContentComponent(), nullptr);
    // Measured on the content, so the title bar's height does not count towards the 1280 x 720.
    EXPECT_EQ (window.getContentComponent()->getWidth(), 1280);
    EXPECT_EQ (window.getContentComponent()->getHeight(), 720);
    EXPECT_TRUE (window.isOnDesktop());
}
