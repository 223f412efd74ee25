/*
 * Checks how the transport footer divides its width among five controls, with the gap and the
 * leftover pixels worked out by hand.
 */
#include "desktop/chrome/TransportFooterLayout.h"

#include <gtest/gtest.h>

using qo::desktop::computeTransportFooterLayout;

TEST (TransportFooterLayout, A500PixelFooterSharesTheWidthWithEightPixelGaps)
{
    const auto areas = computeTransportFooterLayout ({0, 0, 500, 40});
    // 500 less four gaps of 8 is 468, or 5 x 93 + 3, so the first three controls get one pixel
    // more. The last one ends at 407 + 93 = 500.
    const int widths[] = {94, 94, 94, 93, 93};
    const int xs[] = {0, 102, 204, 306, 407};

    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ (areas[i].getWidth(), widths[i]) << i;
        EXPECT_EQ (areas[i].getX(), xs[i]) << i;
        EXPECT_EQ (areas[i].getY(), 6);
        // 6 pixels are kept free above and below: 40 - 12 = 28. A footer 12 high therefore has
        // nothing left, and one 13 high has a single pixel.
        EXPECT_EQ (areas[i].getHeight(), 28);
    }
}

TEST (TransportFooterLayout, Below390PixelsTheGapsAreSixAndShortFootersHaveNoHeight)
{
    const auto narrow = computeTransportFooterLayout ({0, 0, 389, 12});
    // 389 - 24 = 365: five controls of 73.
    EXPECT_EQ (narrow[1].getX() - narrow[0].getRight(), 6);
    EXPECT_EQ (narrow[0].getWidth(), 73);
    EXPECT_EQ (narrow[4].getRight(), 389);
    EXPECT_EQ (narrow[0].getHeight(), 0);

    // 390 is the first width with the wider gap.
    const auto wide = computeTransportFooterLayout ({0, 0, 390, 13});
    EXPECT_EQ (wide[1].getX() - wide[0].getRight(), 8);
    EXPECT_EQ (wide[0].getHeight(), 1);
}
