/*
 * Checks that `makeUiFont` gives the default sans-serif typeface with the height and style flags
 * asked for, and on Linux that this resolves to a DejaVu Sans face.
 */
#include "ui/text/UiFont.h"

#include <gtest/gtest.h>

using namespace qo::ui;

TEST (UiFont, MakesTheDefaultSansFontWithHeightAndStyle)
{
    const auto bold = makeUiFont (14.0f, juce::Font::bold);
    EXPECT_EQ (bold.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_FLOAT_EQ (bold.getHeight(), 14.0f);
    EXPECT_TRUE (bold.isBold());
    EXPECT_FALSE (bold.isItalic());

    const auto styled = makeUiFont (11.0f, juce::Font::italic | juce::Font::underlined);
    EXPECT_TRUE (styled.isItalic());
    EXPECT_TRUE (styled.isUnderlined());
    EXPECT_FALSE (styled.isBold());

    // A height of zero is raised to 0.1, so the font keeps a positive height.
    EXPECT_FLOAT_EQ (makeUiFont (0.0f).getHeight(), 0.1f);
}

#if JUCE_LINUX
TEST (UiFont, ResolvesToDejaVuSansOnLinux)
{
    // Layout texts are measured in this face; a different face would move
    // every letter-spaced label.
    auto typeface = makeUiFont (14.0f).getTypefacePtr();
    ASSERT_NE (typeface, nullptr);
    EXPECT_TRUE (typeface->getName().startsWith ("DejaVu Sans")) << typeface->getName();
}
#endif
