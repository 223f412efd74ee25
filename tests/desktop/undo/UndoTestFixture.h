#pragma once

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/undo/DesktopEditTransactions.h"
#include "desktop/undo/DesktopUndoHistory.h"
#include "desktop/undo/UndoSnapshotRegistry.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"

#include <gtest/gtest.h>

#include <memory>

namespace qo::desktop::test
{

/** A session of eight groups, an engine without a device, an undo history and the edit
    transactions over them, with the lower workspace page a test sets. */
struct UndoFixture : ::testing::Test
{
    UndoFixture()
    {
        transactions.currentPage = [this] { return page; };
    }

    /** Group 1's level, through the session. */
    bool setGroupLevel (double decibels)
    {
        auto mix = session.findGroup (1)->mix();
        mix.levelDecibels = decibels;
        return session.setGroupMix (1, mix);
    }

    double groupLevel() { return session.findGroup (1)->mix().levelDecibels; }

    std::uint64_t createPattern (const std::string& name)
    {
        std::uint64_t id = 0;
        EXPECT_TRUE (session.createPattern (engine, name, id));
        return id;
    }

    int patternCount() const { return static_cast<int> (engine.getPatternEngine().patternCount()); }

    std::vector<juce::String> undoNames() const { return history.getUndoStepNames(); }

    audio::PadAuditionEngine engine{audio::PadAuditionEngineOptions{0, 0}};
    runtime::ProjectSession session{domain::makeNewProjectWithEightGroups()};
    DesktopUndoHistory history;
    std::shared_ptr<UndoSnapshotRegistry> registry = std::make_shared<UndoSnapshotRegistry>();
    DesktopEditTransactions transactions{session, engine, history, registry};
    Page page = Page::steps;
};

} // namespace qo::desktop::test
