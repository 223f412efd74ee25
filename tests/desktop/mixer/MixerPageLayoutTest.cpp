/*
 * Checks the mixer page's geometry in pixels, from the page down to its output strips. The page
 * layout cuts a margin off the bounds, pins an output section to the right edge and sizes the
 * scrolled content. The section layout then splits such a section between send A, send B and
 * master.
 */
#include "desktop/mixer/MixerPageLayout.h"

#include <gtest/gtest.h>

using qo::desktop::layoutMixerOutputSection;
using qo::desktop::layoutMixerPage;

TEST (MixerPageLayout, TheSectionIsAQuarterOfTheWorkingWidthWithin218And296)
{
    struct Case
    {
        int pageWidth, workingWidth, sectionWidth;
    };

    // A 6 px margin on both sides turns 300 into 288. A quarter of that is 72, raised to 218; 988
    // gives 247 as is; 1988 gives 497, cut to 296. At 88 the section takes all there is.
    for (const auto& c : {Case{300, 288, 218}, Case{1000, 988, 247}, Case{2000, 1988, 296}, Case{100, 88, 88}})
    {
        const auto layout = layoutMixerPage ({0, 0, c.pageWidth, 400}, 0);
        EXPECT_EQ (layout.viewport, juce::Rectangle<int> (6, 6, c.workingWidth, 388)) << c.pageWidth;
        EXPECT_EQ (layout.outputSection,
                   juce::Rectangle<int> (6 + c.workingWidth - c.sectionWidth, 6, c.sectionWidth, 388))
            << c.pageWidth;
    }
}

TEST (MixerPageLayout, ARowWiderThanTheStripAreaLeavesRoomForTheBarAndScrollsOutFromUnderTheSection)
{
    // 955 px: working width 943, section 235, strip area 943 - 235 - 8 = 700.
    const auto wide = layoutMixerPage ({0, 0, 955, 300}, 10);
    EXPECT_EQ (wide.outputSection.getWidth(), 235);
    // Ten strips need 880 px, more than the 700 free. The trailing 235 lets the last strip scroll
    // clear of the section.
    EXPECT_EQ (wide.contentWidth, 10 * 88 + 12 + 235);
    EXPECT_EQ (wide.contentHeight, 288 - 10);
    EXPECT_EQ (wide.strip (3), juce::Rectangle<int> (264, 0, 88, 278));

    const auto fits = layoutMixerPage ({0, 0, 955, 300}, 7);
    // Seven strips come to 616 + 12 + 235 = 863, so the content is widened to the viewport's 943
    // and keeps its full height.
    EXPECT_EQ (fits.contentWidth, 943);
    EXPECT_EQ (fits.contentHeight, 288);

    const auto none = layoutMixerPage ({0, 0, 12, 300}, 3);
    EXPECT_TRUE (none.viewport.isEmpty());
    EXPECT_TRUE (none.outputSection.isEmpty());
    EXPECT_EQ (none.contentWidth, 0);
}

TEST (MixerPageLayout, OutputStripsShareTheInnerWidthAndTheMasterMayGetNothing)
{
    const auto normal = layoutMixerOutputSection ({0, 0, 218, 300});
    // The insets leave 218 - 20 = 198 px, 66 for each strip.
    EXPECT_EQ (normal.sendA, juce::Rectangle<int> (10, 9, 66, 282));
    EXPECT_EQ (normal.sendB, juce::Rectangle<int> (76, 9, 66, 282));
    EXPECT_EQ (normal.master, juce::Rectangle<int> (142, 9, 66, 282));

    const auto narrow = layoutMixerOutputSection ({0, 0, 120, 300});
    // Of the 100 px inside, send A takes 54 and send B the remaining 46.
    EXPECT_EQ (narrow.sendA.getWidth(), 54);
    EXPECT_EQ (narrow.sendB.getWidth(), 46);
    EXPECT_EQ (narrow.sendA.getX(), 10);
    EXPECT_TRUE (narrow.master.isEmpty());

    for (const auto bounds : {juce::Rectangle<int> (0, 0, 20, 300), juce::Rectangle<int> (0, 0, 218, 18)})
    {
        const auto empty = layoutMixerOutputSection (bounds);
        EXPECT_TRUE (empty.sendA.isEmpty() && empty.sendB.isEmpty() && empty.master.isEmpty());
    }
}
