/*
 * Draws a level meter from its last stored levels and two display flags. The setters compare a new
 * value with the stored one and ask for a repaint only on a change; paint() then draws one or two
 * bars through paintBar(), the scale lines and the border from that state, reading the theme's
 * colours afresh.
 */
#include "desktop/mixer/DesktopMixerMeterStrip.h"

#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

using ui::ThemeColourRole;

DesktopMixerMeterStrip::DesktopMixerMeterStrip (ui::ThemeSettings& themeToUse)
    : theme (themeToUse)
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
}

void DesktopMixerMeterStrip::setLevels (float newLeft, float newRight)
{
    newLeft = std::clamp (newLeft, 0.0f, 1.0f);
    newRight = std::clamp (newRight, 0.0f, 1.0f);

    // Compared with the stored levels, not the last ones passed in, so a slow drift still shows:
    // from 0.5, three steps of 0.00004 reach 0.50012 and repaint at the third.
    if (std::abs (newLeft - left) < 0.0001f && std::abs (newRight - right) < 0.0001f)
        return;

    left = newLeft;
    right = newRight;
    repaint();
}

void DesktopMixerMeterStrip::setMerged (bool shouldMerge)
{
    if (merged != shouldMerge)
    {
        merged = shouldMerge;
        repaint();
    }
}

void DesktopMixerMeterStrip::setCompact (bool isCompact)
{
    if (compact != isCompact)
    {
        compact = isCompact;
        repaint();
    }
}

void DesktopMixerMeterStrip::paint (juce::Graphics& g)
{
    const auto background = theme.getColour (ThemeColourRole::timelineBackground);
    g.fillAll (background);

    // The fill above comes first because an opaque component must cover its whole area, even when
    // it is too small for bars.
    if (getHeight() < 18 || getWidth() < 8)
        return;

    const auto well = getLocalBounds().toFloat().reduced (1.0f, compact ? 2.0f : 3.0f);
    g.setColour (background);
    g.fillRoundedRectangle (well, 1.8f);

    if (merged)
    {
        const auto width = std::max (3.0f, 0.58f * well.getWidth());
        paintBar (g, well.withSizeKeepingCentre (width, well.getHeight()), std::max (left, right));
    }
    else
    {
        // Keeps a gap of 1 between the bars: a well 19 wide gives two bars of 9, the right one
        // starting 10 from the well's left edge.
        const auto width = std::floor ((well.getWidth() - 1.0f) / 2.0f);
        paintBar (g, well.withWidth (width), left);
        paintBar (g, well.withX (well.getX() + width + 1.0f).withWidth (width), right);
    }

    if (well.getHeight() >= 28.0f)
    {
        // Lines in the background colour cut the bars into eight parts; at the minimum height of
        // 28 they are about 3.5 apart.
        g.setColour (background.withAlpha (0.55f));

        for (int i = 1; i < 8; ++i)
        {
            const auto y = std::round (well.getY() + well.getHeight() * static_cast<float> (i) / 8.0f);
            g.drawHorizontalLine (static_cast<int> (y), well.getX() + 1.0f, well.getRight() - 1.0f);
        }
    }

    g.setColour (theme.getColour (ThemeColourRole::border).withAlpha (0.7f));
    g.drawRoundedRectangle (well, 1.8f, 0.8f);
}

void DesktopMixerMeterStrip::paintBar (juce::Graphics& g, juce::Rectangle<float> bar, float value) const
{
    value = std::clamp (value, 0.0f, 1.0f);
    const auto lit = std::min (bar.getHeight(), bar.getHeight() * value);
    auto unlit = bar;
    const auto litArea = unlit.removeFromBottom (lit);

    g.setColour (theme.getColour (ThemeColourRole::meterInactive).withAlpha (0.6f));
    g.fillRoundedRectangle (unlit, 0.8f);

    // A level of exactly 0.78 keeps the normal colour.
    const auto litColour =
        value > warningLevel ? juce::Colour (255, 184, 86) : theme.getColour (ThemeColourRole::meterActive);
    g.setColour (litColour.withAlpha (0.9f));
    g.fillRoundedRectangle (litArea, 0.8f);
}

} // namespace qo::desktop
