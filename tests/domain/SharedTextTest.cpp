/*
 * Pins down SharedText as a value type: copies refer to one text until one of them is assigned,
 * and equality compares the characters whatever storage holds them.
 */
#include "domain/SharedText.h"

#include "domain/ExternalPluginInsertState.h"

#include <gtest/gtest.h>

using qo::domain::SharedText;

TEST (SharedText, CopiesShareOneTextAndAnAssignmentReplacesItForOneCopyOnly)
{
    SharedText original (std::string (1000, 'A'));
    const auto copy = original;

    EXPECT_TRUE (copy.sharesWith (original));
    EXPECT_EQ (copy, original);

    // Assigning must give this object a new text and leave the shared one alone, as the size of
    // 1000 in the copy shows.
    original = "replaced";
    EXPECT_EQ (original, "replaced");
    EXPECT_EQ (copy.size(), 1000u) << "the copy keeps its text";
    EXPECT_FALSE (copy.sharesWith (original));
}

TEST (SharedText, EqualityIsByContentAndEmptyTextsAreEqualWhateverTheirOrigin)
{
    SharedText a ("state");
    SharedText b (std::string ("state"));
    SharedText empty;
    SharedText cleared ("x");
    cleared.clear();

    EXPECT_EQ (a, b);
    // Built separately, so the equality above can't come from common storage.
    EXPECT_FALSE (a.sharesWith (b));
    EXPECT_EQ (empty, cleared);
    EXPECT_EQ (empty, "");
    EXPECT_TRUE (cleared.empty());
    // The cast selects a pointer argument; null must read as empty text.
    EXPECT_EQ (SharedText (static_cast<const char*> (nullptr)), "");
}

TEST (SharedText, APluginStateCopiedWithItsDescriptionSharesItsSavedState)
{
    qo::domain::ExternalPluginInsertState plugin;
    plugin.name = "Synth";
    plugin.stateBase64 = std::string (4096, 'Q');

    const auto copy = plugin;

    EXPECT_TRUE (copy.stateBase64.sharesWith (plugin.stateBase64));
    EXPECT_EQ (copy, plugin);
}
