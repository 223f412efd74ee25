/*
 * Adds batches of records to a catalogue out of order and reads the names back as one string,
 * which checks the listing order and that a refused batch leaves nothing behind.
 */
#include "desktop/mcp/tools/ToolCatalogue.h"

#include <gtest/gtest.h>

// The catalogue puts each domain's records at their positions and refuses a record without
// one of its own.

namespace qo::desktop
{
namespace
{
    // Sets just the position and the name, the two fields these tests look at.
    CataloguedTool toolAt (int position, const char* name)
    {
        CataloguedTool tool;
        tool.position = position;
        tool.definition.name = name;
        return tool;
    }

    juce::String namesOf (const ToolCatalogue& catalogue)
    {
        juce::StringArray names;

        for (const auto& tool : catalogue.toolsInPositionOrder())
            names.add (tool.name);

        return names.joinIntoString (" ");
    }

    TEST (ToolCatalogue, DomainsAddedInAnyOrderListByPosition)
    {
        ToolCatalogue catalogue;
        catalogue.add ({toolAt (119, "qo_move_step"), toolAt (113, "qo_clear_pad_phrase")});
        catalogue.add ({toolAt (6, "qo_get_project_state"), toolAt (184, "qo_bounce_in_place")});
        catalogue.add ({toolAt (1, "qo_get_workspace_window_state")});

        EXPECT_EQ (namesOf (catalogue),
                   "qo_get_workspace_window_state qo_get_project_state qo_clear_pad_phrase qo_move_step "
                   "qo_bounce_in_place");
        // The entries are in position order too: of 1, 6, 113, 119 and 184 the third is 113.
        EXPECT_EQ (catalogue.entries()[2].position, 113);
    }

    TEST (ToolCatalogue, APositionTakenTwiceOrOutsideTheCatalogueIsRefused)
    {
        ToolCatalogue catalogue;
        catalogue.add ({toolAt (5, "qo_a")});

        // Position 5 is taken and the others lie outside the range, whose ends 1 and 184 are
        // accepted in the test above.
        for (const auto position : {5, 0, 185, -1})
            EXPECT_THROW (catalogue.add ({toolAt (position, "qo_b")}), std::logic_error) << position;

        EXPECT_EQ (namesOf (catalogue), "qo_a");
    }

} // namespace
} // namespace qo::desktop
