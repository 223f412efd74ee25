#pragma once

#include "desktop/workspace/Page.h"
#include "tests/desktop/controller/ControllerTestFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace qo::desktop::test
{

/**
    The player under the controller with one of its editor pages (STEPS, PIANO,
    SEQUENCE) shown in the lower workspace, as the controller installs it:
    open the player, set up what the page should find, then show it with
    `ASSERT_NO_FATAL_FAILURE (showInstalledPage (...))`. Message thread.
*/
template <typename PageType> struct EditorPageFixture : ControllerFixture
{
    using Page = qo::desktop::Page;

    /** Finds the page the controller installed under `id` and shows it; fails the test when there
        is none of that type or it does not show. */
    void showInstalledPage (Page id)
    {
        page = dynamic_cast<PageType*> (controller().getLowerWorkspaceHost().getPage (id));
        ASSERT_NE (page, nullptr) << "the controller installs the page";
        ASSERT_TRUE (controller().showWorkspacePage (id));
        ASSERT_TRUE (page->isVisible());
    }

    std::vector<juce::String> undoStepNames() { return controller().getUndoHistory().getUndoStepNames(); }

    PageType* page = nullptr;
};

} // namespace qo::desktop::test
