/*
 * Exercises the pool page through presses, drags, wheel turns and direct rendering, and compares
 * card, row and ghost rectangles with exact pixels. Patterns and sequences are put into the
 * engine's stores, and the page picks them up on a refresh, a session notice or a press. A press
 * shows a ghost, a move of more than 4 px hands over to the injected drag starter, which records
 * the drag, and a release clears the pressed item. Most pixel numbers rest on the 1000 by 600 page
 * that the fixture sets up.
 */
#include "desktop/pool/DesktopPoolWorkspace.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/sequencer/PatternDragDescription.h"
#include "desktop/sequencer/SequenceDragDescription.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "tests/desktop/sequencer/SequencerTestEngine.h"
#include "tests/support/UiEvents.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// The POOL page driven with hand-made mouse events on a real session and engine, inside a
// window that hosts drags. The system drag is recorded instead of started (it needs a real
// pointer) and its description is dropped onto a small target that reads it as the song does.

using qo::desktop::DesktopPoolWorkspace;

namespace desktop_pool_workspace_test
{
// A window that can host drags, as the main window does.
struct DragWindow final : juce::Component, juce::DragAndDropContainer
{
};

// A drop target that takes what the pattern and sequence readers accept.
struct DropTarget final : juce::Component, juce::DragAndDropTarget
{
    bool isInterestedInDragSource (const SourceDetails& details) override
    {
        // Either reader is enough here; itemDropped then runs both, and the one that does not fit
        // leaves its optional empty.
        return qo::desktop::patternDragFromDescription (details.description).has_value() ||
               qo::desktop::sequenceDragFromDescription (details.description).has_value();
    }

    void itemDropped (const SourceDetails& details) override
    {
        pattern = qo::desktop::patternDragFromDescription (details.description);
        sequence = qo::desktop::sequenceDragFromDescription (details.description);
    }

    std::optional<qo::desktop::PatternDrag> pattern;
    std::optional<qo::desktop::SequenceDrag> sequence;
};

// What the page passed to its drag starter, kept so that a test can check it and drop it later.
struct RecordedDrag
{
    juce::DragAndDropContainer* container = nullptr;
    juce::var description;
    juce::Image image;
    juce::Point<int> imageOffset;
};

struct PoolPage : ::testing::Test
{
    PoolPage()
    {
        window.setBounds (0, 0, 1000, 600);
        window.addAndMakeVisible (page);
        page.setBounds (window.getLocalBounds());
        page.setDragStarter (
            [this] (juce::DragAndDropContainer& container, const juce::var& description, const juce::Image& image,
                    juce::Point<int> offset, const juce::MouseEvent&) {
                drags.push_back ({&container, description, image, offset});
            });
        page.setAuditionEngine (&engine);
    }

    int addSequence (const std::string& name = "")
    {
        auto number = 0;
        // ASSERT macros cannot be used in a function that returns a value, so a failure is
        // recorded and the test goes on.
        EXPECT_TRUE (session.createSequence (engine, name, number, false));
        return number;
    }

    // Searches the page's current list, so the page must have been refreshed since the pattern was
    // added.
    juce::Point<float> centreOfCard (std::uint64_t patternId) const
    {
        for (const auto& card : page.getPatternCards())
            if (card.patternId == patternId)
                return card.bounds.getCentre().toFloat();

        ADD_FAILURE() << "no card for pattern " << patternId;
        return {};
    }

    /** Drops the recorded drag onto the target, as the container would on release. */
    bool dropOnTarget (const RecordedDrag& drag)
    {
        // The position {4, 4} plays no part, as the target reads the description alone.
        const juce::DragAndDropTarget::SourceDetails details (drag.description, &page, {4, 4});

        if (! target.isInterestedInDragSource (details))
            return false;

        target.itemDropped (details);
        return true;
    }

    // Joins both stores into one text, so that a single comparison tells whether anything in them
    // changed.
    std::string storesText() const
    {
        return juce::JSON::toString (engine.getPatternEngine().writeJson(), true).toStdString() +
               juce::JSON::toString (engine.getSequenceEngine().writeJson(), true).toStdString();
    }

    qo::ui::ThemeSettings theme;
    qo::runtime::ProjectSession session{qo::domain::makeNewProjectWithEightGroups()};
    qo::test::SequencerTestEngine stores;
    // A reference into `stores`, which therefore has to stay declared before it; likewise `theme`
    // and `session` come before the page built on them.
    qo::audio::PadAuditionEngine& engine = stores.engine;
    // Declared before the page, so the page is destroyed first and leaves a window that still
    // exists.
    DragWindow window;
    DesktopPoolWorkspace page{theme, session};
    DropTarget target;
    std::vector<RecordedDrag> drags;
};
} // namespace desktop_pool_workspace_test

using namespace desktop_pool_workspace_test;

TEST_F (PoolPage, OnlySequencesThatDifferFromAFreshDefaultAreListed)
{
    // Each case changes one property of a new sequence. The two tempo cases lie on either side of
    // the tolerance: 120.0005 is 0.0005 away from the default 120 and still counts as untouched,
    // while 121 does not.
    const struct
    {
        const char* change;
        std::function<void (int number)> apply;
        bool listed;
    } cases[] = {
        {"untouched", [] (int) {}, false},
        {"renamed", [this] (int n) { session.renameSequence (engine, n, "VERSE"); }, true},
        {"bars", [this] (int n) { session.setSequenceBars (engine, n, 3); }, true},
        {"signature", [this] (int n) { engine.getSequenceEngine().setSequenceSignature (n, 3, 4); }, true},
        {"tempo within 0.001", [this] (int n) { engine.getSequenceEngine().setSequenceTempo (n, 120.0005); }, false},
        {"tempo", [this] (int n) { engine.getSequenceEngine().setSequenceTempo (n, 121.0); }, true},
        {"a slot",
         [this] (int n)
         {
             // A slot alone must be enough: the name, bars, signature and tempo of the sequence
             // keep their defaults.
             const auto id = stores.addPattern (2, "");
             engine.getSequenceEngine().addPatternSlot (engine.getPatternEngine(), n, 2, id, 0);
         },
         true},
    };

    for (const auto& c : cases)
    {
        // Each case starts without sequences, so a listed row can only be its own.
        engine.getSequenceEngine().clearSequences();
        const auto number = addSequence();
        c.apply (number);
        // The page follows the session's notice, not a refresh of its own.
        session.notifySequencerStateChanged();

        if (c.listed)
        {
            ASSERT_EQ (page.getSequenceRows().size(), 1u) << c.change;
            EXPECT_EQ (page.getSequenceRows()[0].sequenceNumber, number) << c.change;
        }
        else
            EXPECT_TRUE (page.getSequenceRows().empty()) << c.change;
    }
}

TEST_F (PoolPage, CardsFollowTheGroupsAndTheStoreOrder)
{
    // The pattern of group 2 is added between the two of group 0, so the adding order and the
    // expected card order differ.
    const auto a1 = stores.addPattern (0, "");
    const auto c1 = stores.addPattern (2, "kick line");
    const auto a2 = stores.addPattern (0, "");
    page.refresh();

    const auto& cards = page.getPatternCards();
    ASSERT_EQ (cards.size(), 3u);
    EXPECT_EQ (cards[0].patternId, a1);
    // Cards are 74 px high with a gap of 8, which puts the second one at 76 + 82 = 158. The card
    // of group 2 stands 156 px further right, or 78 px for each group.
    EXPECT_EQ (cards[0].bounds, juce::Rectangle<int> (32, 76, 44, 74));
    EXPECT_EQ (cards[1].patternId, a2);
    EXPECT_EQ (cards[1].bounds, juce::Rectangle<int> (32, 158, 44, 74));
    EXPECT_EQ (cards[2].patternId, c1);
    EXPECT_EQ (cards[2].bounds.getPosition(), juce::Point<int> (188, 76));
    // a2 was the third pattern added but is the second in its group, and it is numbered within the
    // group. A given name is shown in capitals.
    EXPECT_EQ (page.patternDisplayName (a2), "PATTERN 2");
    EXPECT_EQ (page.patternDisplayName (c1), "KICK LINE");
}

TEST_F (PoolPage, AColumnScrollsByDragOnEmptySpaceAndByWheelNeverPastItsMaximum)
{
    for (int i = 0; i < 10; ++i)
        stores.addPattern (0, "");
    page.refresh();

    // Ten cards take 10 * 82 - 8 = 812 px, of which 494 fit into the list, so 318 px remain to
    // scroll.
    EXPECT_EQ (page.maxGroupScroll (0), 812 - 494);
    EXPECT_EQ (page.maxGroupScroll (1), 0) << "an empty group does not scroll";

    // The 10 px right of the cards is list space without cards.
    const juce::Point<float> gutter (80.0f, 300.0f);
    // Dragging up moves the content up by the same distance: the first card goes from y = 76 to
    // -24. No card is picked up, since the cards end at x = 76.
    qo::test::dragFromTo (page, gutter, gutter - juce::Point<float> (0.0f, 100.0f));
    EXPECT_EQ (page.getGroupScroll (0), 100);
    EXPECT_EQ (page.getPatternCards()[0].bounds.getY(), 76 - 100);
    EXPECT_TRUE (drags.empty());

    // 100 + 1000 would be far past the end, so the offset stops at 318.
    qo::test::dragFromTo (page, gutter, gutter - juce::Point<float> (0.0f, 1000.0f));
    EXPECT_EQ (page.getGroupScroll (0), 318);

    // A wheel delta of 1 scrolls back by 92 px, from 318 to 226. A delta of 10 would be 920 px, so
    // the next turn stops at 0.
    qo::test::wheelAt (page, {50.0f, 300.0f}, 1.0f);
    EXPECT_EQ (page.getGroupScroll (0), 318 - 92);
    qo::test::wheelAt (page, {50.0f, 300.0f}, 10.0f);
    EXPECT_EQ (page.getGroupScroll (0), 0);
    qo::test::wheelAt (page, {50.0f, 300.0f}, -10.0f);
    EXPECT_EQ (page.getGroupScroll (0), 318);

    // Outside every list the wheel does nothing.
    qo::test::wheelAt (page, {5.0f, 5.0f}, 1.0f);
    EXPECT_EQ (page.getGroupScroll (0), 318);

    // Fewer patterns later: the offset comes back within the new maximum.
    for (int i = 0; i < 5; ++i)
        engine.getPatternEngine().removePattern (engine.getPatternEngine().patternIdInGroupAt (0, 0));
    // Five cards need 5 * 82 - 8 = 402 px, less than the 494 visible, so the new maximum is 0.
    session.notifySequencerStateChanged();
    EXPECT_EQ (page.getGroupScroll (0), 0);
}

TEST_F (PoolPage, ACardShowsTheGhostUntilTheSystemDragTakesOverAfterMoreThanFourPixels)
{
    const auto id = stores.addPattern (0, "", {{3, 0}, {3, 96}});
    page.refresh();
    const auto press = centreOfCard (id);
    const auto card = page.getPatternCards()[0].bounds;

    qo::test::pressAt (page, press);
    EXPECT_EQ (page.getPressedPatternId(), id);
    // The centre of the card (32, 76, 44, 74) is (54, 113). The ghost is much wider than the card
    // and is centred on the pointer, so its left edge lies at -30.
    EXPECT_EQ (page.getGhostBounds(), juce::Rectangle<int> (54 - 84, 113 - 37, 168, 74));

    qo::test::dragAt (page, press, press + juce::Point<float> (0.0f, 4.0f));
    EXPECT_TRUE (drags.empty()) << "4 px keep the ghost";
    EXPECT_EQ (page.getGhostBounds(), juce::Rectangle<int> (54 - 84, 117 - 37, 168, 74));

    // The threshold is strict: 4 px was not enough, 5 px is, and the drag begins during this move
    // without waiting for the release.
    qo::test::dragAt (page, press, press + juce::Point<float> (0.0f, 5.0f));
    ASSERT_EQ (drags.size(), 1u);
    EXPECT_TRUE (page.getGhostBounds().isEmpty()) << "the system drag replaces the ghost";
    // Moving on with the button down must not start a second drag.
    qo::test::dragAt (page, press, press + juce::Point<float> (30.0f, 50.0f));
    qo::test::releaseAt (page, press + juce::Point<float> (30.0f, 50.0f), {}, press);
    EXPECT_EQ (drags.size(), 1u) << "one drag per press";
    EXPECT_EQ (page.getPressedPatternId(), 0u);

    const auto& drag = drags[0];
    // The container is the window's second base and may lie at another address than the window
    // itself, so the cast picks the matching pointer.
    EXPECT_EQ (drag.container, static_cast<juce::DragAndDropContainer*> (&window));
    EXPECT_EQ (drag.image.getBounds(), card.withZeroOrigin()) << "an image of the card's own size";
    // The offset runs from the pointer to the card's corner, with the pointer where the drag
    // began, at y = 113 + 5: (32 - 54, 76 - 118) = (-22, -42).
    EXPECT_EQ (drag.imageOffset, card.getPosition() - juce::Point<int> (54, 118));

    ASSERT_TRUE (dropOnTarget (drag));
    ASSERT_TRUE (target.pattern.has_value());
    EXPECT_EQ (target.pattern->patternId, id);
    EXPECT_EQ (target.pattern->name, "PATTERN 1");
    EXPECT_EQ (target.pattern->groupIndex, 0);
    EXPECT_EQ (target.pattern->notes.size(), 2u);
}

TEST_F (PoolPage, ASequenceRowIsDraggedWithItsDescription)
{
    addSequence();
    const auto number = addSequence ("chorus");
    session.setSequenceBars (engine, number, 4);
    page.refresh();

    ASSERT_EQ (page.getSequenceRows().size(), 1u) << "the untouched first sequence is not listed";
    const auto row = page.getSequenceRows()[0].bounds;
    EXPECT_EQ (row, juce::Rectangle<int> (680, 46, 286, 76));

    const auto press = row.getCentre().toFloat();
    qo::test::pressAt (page, press);
    // The centre of the row is (680 + 143, 46 + 38) = (823, 84), and the ghost is 220 px wide
    // against the row's 286.
    EXPECT_EQ (page.getGhostBounds(), juce::Rectangle<int> (823 - 110, 84 - 38, 220, 76));
    // Neither axis passes 4 px, but the distance is the root of 9 + 16, which is 5: the threshold
    // is measured along the straight line.
    qo::test::dragAt (page, press, press + juce::Point<float> (-3.0f, -4.0f));
    ASSERT_EQ (drags.size(), 1u);
    qo::test::releaseAt (page, press + juce::Point<float> (-3.0f, -4.0f), {}, press);

    EXPECT_EQ (drags[0].image.getBounds(), row.withZeroOrigin());
    ASSERT_TRUE (dropOnTarget (drags[0]));
    ASSERT_TRUE (target.sequence.has_value());
    EXPECT_EQ (target.sequence->sequenceNumber, number);
    EXPECT_EQ (target.sequence->name, "CHORUS");
    EXPECT_EQ (target.sequence->bars, 4);
}

TEST_F (PoolPage, PressesWithoutDragsChangeNothing)
{
    const auto id = stores.addPattern (0, "", {{1, 0}});
    addSequence ("verse");
    page.refresh();
    // Taken after the setup and the refresh, so that only the clicks lie between the two texts.
    const auto before = storesText();

    qo::test::clickAt (page, centreOfCard (id));
    qo::test::doubleClickAt (page, centreOfCard (id));
    qo::test::clickAt (page, page.getSequenceRows()[0].bounds.getCentre().toFloat());
    qo::test::clickAt (page, {5.0f, 5.0f});

    EXPECT_TRUE (drags.empty());
    EXPECT_EQ (storesText(), before);
    // 0 stands for nothing pressed, for pattern ids and sequence numbers alike.
    EXPECT_EQ (page.getPressedPatternId(), 0u);
    EXPECT_EQ (page.getPressedSequenceNumber(), 0);
}

TEST_F (PoolPage, APressRebuildsTheCardsFromTheStoreFirst)
{
    const auto first = stores.addPattern (0, "", {{1, 0}});
    page.refresh();
    const auto where = centreOfCard (first);

    // Removed and replaced behind the page's back, without a notice.
    engine.getPatternEngine().removePattern (first);
    // The new pattern takes the same place in the group, so its card has the same rectangle, while
    // the page's list still holds the removed id. Without a rebuild the press would pick up a
    // pattern that no longer exists.
    const auto second = stores.addPattern (0, "", {{2, 0}});

    qo::test::pressAt (page, where);
    EXPECT_EQ (page.getPressedPatternId(), second);
    qo::test::releaseAt (page, where);
}

TEST_F (PoolPage, WithoutAContainerOrAnEngineNothingIsDragged)
{
    const auto id = stores.addPattern (0, "", {{1, 0}});
    page.refresh();
    const auto press = centreOfCard (id);

    // Outside the window the page has no DragAndDropContainer above it, so even a move of 20 px,
    // well past the threshold, must not reach the drag starter.
    window.removeChildComponent (&page);
    qo::test::pressAt (page, press);
    qo::test::dragAt (page, press, press + juce::Point<float> (20.0f, 0.0f));
    EXPECT_TRUE (drags.empty());
    EXPECT_FALSE (page.isSystemDragStarted());
    qo::test::releaseAt (page, press + juce::Point<float> (20.0f, 0.0f), {}, press);

    // The container is back, so the second half depends on the missing engine alone.
    window.addAndMakeVisible (page);
    page.setAuditionEngine (nullptr);
    // Taking the engine away empties both lists at once, with no refresh call.
    EXPECT_TRUE (page.getPatternCards().empty());
    EXPECT_TRUE (page.getSequenceRows().empty());
    qo::test::dragFromTo (page, press, press + juce::Point<float> (20.0f, 0.0f));
    EXPECT_TRUE (drags.empty());
}

TEST_F (PoolPage, ANarrowPoolDrawsAndHitsNoColumns)
{
    const auto id = stores.addPattern (0, "", {{1, 0}});
    addSequence ("verse");

    for (const auto width : {160, 60, 28, 0})
    {
        page.setBounds (0, 0, width, 300);
        // A copy, because the press below may rebuild the page's own list. The pattern keeps its
        // entry at these widths, but with empty bounds, so a press at its corner cannot hit it.
        const auto cards = page.getPatternCards();
        ASSERT_EQ (cards.size(), 1u);
        EXPECT_TRUE (cards[0].bounds.isEmpty()) << width;

        const auto point = cards[0].bounds.getPosition().toFloat();
        qo::test::pressAt (page, point);
        EXPECT_NE (page.getPressedPatternId(), id) << width;
        qo::test::releaseAt (page, point);

        // An image needs a width above 0, so at width 0 only the press is tried.
        if (width > 0)
        {
            juce::Image image (juce::Image::ARGB, width, 300, true);
            juce::Graphics g (image);
            page.paintEntireComponent (g, true);
        }
    }
}

TEST_F (PoolPage, ThePagePaintsItsPanelsCardsRowsAndGhost)
{
    const auto id = stores.addPattern (0, "", {{1, 0}});
    addSequence ("verse");
    page.refresh();

    // Paints the page straight into a cleared image, so nothing has to be on screen and two states
    // can be compared pixel by pixel.
    const auto render = [this]
    {
        juce::Image image (juce::Image::ARGB, 1000, 600, true);
        juce::Graphics g (image);
        page.paintEntireComponent (g, true);
        return image;
    };

    const auto background = theme.getColour (qo::ui::ThemeColourRole::desktopLowerWorkspaceBackground);
    const auto idle = render();
    EXPECT_EQ (idle.getPixelAt (5, 5), background);
    // (40, 100) lies in the card at (32, 76, 44, 74), and (700, 100) in the row at (680, 46, 286,
    // 76).
    EXPECT_NE (idle.getPixelAt (40, 100), background) << "inside the first card";
    EXPECT_NE (idle.getPixelAt (700, 100), background) << "inside the first row";
    EXPECT_EQ (idle.getPixelAt (400, 590), background) << "below the pattern pool";

    // Pressed, the card follows the pointer as a ghost 168 px wide centred on it, over column B.
    const auto press = centreOfCard (id);
    qo::test::pressAt (page, press);
    const auto pressed = render();
    // The ghost reaches from x = -30 to 138 and from y = 76 to 150, so (124, 113) lies inside it,
    // well right of the card, and (124, 200) lies below it.
    EXPECT_NE (pressed.getPixelAt (124, 113), idle.getPixelAt (124, 113));
    EXPECT_EQ (pressed.getPixelAt (124, 200), idle.getPixelAt (124, 200)) << "below the ghost";

    qo::test::releaseAt (page, press);
    // After the release the page must look idle again at the spot the ghost had covered.
    EXPECT_EQ (render().getPixelAt (124, 113), idle.getPixelAt (124, 113));
}
