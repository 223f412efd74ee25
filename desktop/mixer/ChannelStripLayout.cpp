/*
 * Works out where the parts of a mixer strip lie and converts between fader travel, decibels, pan
 * and their texts. The layout pads the bounds, cuts the name off the bottom, then takes inserts,
 * sends and pan from the top and the buttons from the bottom; the fader gets what remains. A part
 * whose space is too small keeps its empty rectangle. The two fader functions are inverses of each
 * other and must change together. Everything here is a pure function of its arguments.
 */
#include "desktop/mixer/ChannelStripLayout.h"

#include <algorithm>
#include <cmath>

namespace qo::desktop
{

namespace
{
    // The single-precision value just below 0.2 (bits 0x3E4CCCCC), used both ways of the law.
    constexpr float lowerTravel = 0.19999999f;

    int pick (bool compact, int compactValue, int normalValue) noexcept
    {
        return compact ? compactValue : normalValue;
    }

    int nearest (double value) noexcept
    {
        return static_cast<int> (std::lround (value));
    }

    // Takes at most `height` rows off the top of `area`.
    juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int height)
    {
        // The clamp lets a short strip run out of rows quietly: later parts get empty rectangles
        // rather than negative heights.
        return area.removeFromTop (std::clamp (height, 0, area.getHeight()));
    }
} // namespace

bool stripKindHasSends (ChannelStripKind kind) noexcept
{
    return kind == ChannelStripKind::pad || kind == ChannelStripKind::group || kind == ChannelStripKind::audioTrack;
}

int insertRowHeight (bool compact) noexcept
{
    return compact ? 15 : 18;
}

int insertRowPitch (bool compact) noexcept
{
    // Row height plus the space between rows: 15 + 2 compact, 18 + 3 normal. Changing a height
    // alone alters that space.
    return compact ? 17 : 21;
}

ChannelStripLayout layoutChannelStrip (juce::Rectangle<int> bounds, ChannelStripKind kind, bool insertsEditable)
{
    ChannelStripLayout layout;
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();

    if (w < 5 || h < 5)
        return layout;

    // Either dimension being small is enough to choose the compact value in each pair below.
    const auto c = h < 300 || w < 68;
    layout.compact = c;
    const auto sends = stripKindHasSends (kind);

    const auto x0 = bounds.getX() + pick (c, 4, 5);
    const auto y0 = bounds.getY() + pick (c, 5, 6);
    const auto w0 = std::max (0, w - pick (c, 8, 10));
    const auto h0 = std::max (0, h - pick (c, 10, 12));
    const auto gap = pick (c, 4, 6);

    const auto nameHeight = std::min (h0, pick (c, 23, 27));
    layout.name = {x0, y0 + h0 - nameHeight, w0, nameHeight};
    // Height left above the name and its gap. For an 80 x 412 pad strip: 412 - 12 = 400, less 27
    // for the name and 6 for the gap gives 367.
    const auto a = std::max (0, std::max (0, h0 - nameHeight) - gap);

    // The sections scale with the height between a lower and an upper bound. With a = 367, inserts
    // may take 110, sends want 51 but stop at 46, and pan wants 44 but stops at 40.
    const auto insertMax = std::clamp (nearest (0.3 * a), pick (c, 48, 64), pick (c, 76, 112));
    const auto sendsHeight = sends ? std::clamp (nearest (0.14 * a), pick (c, 29, 35), pick (c, 38, 46)) : 0;
    const auto panHeight = std::clamp (nearest (0.12 * a), pick (c, 27, 32), pick (c, 34, 40));
    const auto buttonsHeight = pick (c, 18, 21);
    const auto sendSpacing = sends ? pick (c, 2, 3) : 0;
    const auto reserve = pick (c, 54, 78);

    // What is left once the other parts and a reserve for the fader are paid: 367 - 12 - 78 - 21 -
    // 40 - 4 - 46 - 3 = 163, which the next line cuts to 110.
    auto insertHeight = a - 2 * gap - reserve - buttonsHeight - panHeight - pick (c, 3, 4) - sendsHeight - sendSpacing;
    insertHeight = std::min ({std::max (insertHeight, pick (c, 38, 52)), insertMax, a});

    juce::Rectangle<int> area (x0, y0, w0, a);
    layout.insertSection = takeTop (area, insertHeight);
    takeTop (area, gap);
    const auto sendsBand = takeTop (area, sendsHeight);
    takeTop (area, sendSpacing);
    layout.pan = takeTop (area, panHeight);
    takeTop (area, gap);

    auto faderArea = area;
    auto buttonsRow = faderArea.removeFromBottom (std::min (buttonsHeight, faderArea.getHeight()));
    faderArea.removeFromBottom (std::min (pick (c, 3, 4), faderArea.getHeight()));

    if (sends && sendsBand.getHeight() > 19 && w0 > 21)
    {
        const auto spacing = pick (c, 1, 2);
        // The integer division gives an odd spare row to send B: 45 rows with spacing 2 split into
        // 21 and 22.
        const auto upper = (sendsBand.getHeight() - spacing) / 2;
        layout.sendA = sendsBand.withHeight (upper);
        layout.sendB = sendsBand.withTrimmedTop (upper + spacing);
    }

    if (layout.insertSection.getHeight() >= 18 && layout.insertSection.getWidth() >= 20)
    {
        // Send and master strips draw their inserts inside a framed well.
        auto section = sends ? layout.insertSection : layout.insertSection.reduced (1);
        layout.insertHeader = takeTop (section, pick (c, 16, 19));

        if (insertsEditable)
        {
            const auto textArea = layout.insertHeader.reduced (pick (c, 4, 5), 0);
            const auto addWidth =
                std::max (0, std::min (layout.insertHeader.getWidth() - pick (c, 8, 10), pick (c, 12, 14)));
            layout.addButton = {textArea.getRight() - addWidth, layout.insertHeader.getY(), addWidth,
                                layout.insertHeader.getHeight()};
        }

        if (section.getHeight() >= 5)
            layout.insertList = section;
    }

    if (faderArea.getHeight() >= 28 && faderArea.getWidth() >= 24)
    {
        layout.faderSection = faderArea;
        auto rest = faderArea;
        layout.valueBox = takeTop (rest, pick (c, 14, 18));
        // A quarter of the width, held between 10 and 14 compact or 18 normal; a width of 70 gives
        // 17.
        const auto meterWidth = w0 / 4 < 10 ? 10 : std::min (w0 / 4, pick (c, 14, 18));
        layout.meter = rest.removeFromLeft (std::min (rest.getWidth(), meterWidth));
        rest.removeFromLeft (std::min (rest.getWidth(), pick (c, 4, 6)));
        layout.fader = rest;
    }

    if (buttonsRow.getHeight() >= 14 && buttonsRow.getWidth() >= 34)
    {
        const auto row = buttonsRow.reduced (0, pick (c, 1, 2));
        const auto spacing = pick (c, 2, 3);

        // Mute keeps this half width on strips without solo, where the right half stays empty.
        const auto muteWidth = (row.getWidth() - spacing) / 2;
        layout.mute = row.withWidth (muteWidth);

        if (sends)
            layout.solo = row.withTrimmedLeft (muteWidth + spacing);
    }

    return layout;
}

float faderPositionForDecibels (float decibels) noexcept
{
    const auto level = std::clamp (decibels, -96.0f, 12.0f);

    if (level >= -50.0f)
        return std::clamp ((12.0f - level) / 62.0f * 0.8f, 0.0f, 0.8f);

    // Both branches meet at 0.8 for -50 dB. 0 dB falls in the upper one, at 12 / 62 * 0.8, about
    // 0.155.
    return std::clamp (0.8f + (-50.0f - level) / 46.0f * lowerTravel, 0.8f, 1.0f);
}

float decibelsForFaderPosition (float position) noexcept
{
    const auto p = std::clamp (position, 0.0f, 1.0f);

    if (p <= 0.8f)
        return 12.0f - (p / 0.8f) * 62.0f;

    // lowerTravel equals 1.0f - 0.8f in single precision, so position 1 divides to exactly 1 and
    // lands on -96 dB.
    return std::max (-96.0f, -50.0f - ((p - 0.8f) / lowerTravel) * 46.0f);
}

juce::String panKnobText (float pan)
{
    if (std::abs (pan) < 0.02f)
        return "C";

    return juce::String (pan < 0.0f ? "L" : "R") + juce::String (nearest (std::abs (pan) * 100.0));
}

juce::String levelValueText (float decibels)
{
    // Smaller values would otherwise print as "0.0" or "-0.0".
    if (std::abs (decibels) < 0.05f)
        return "0dB";

    return juce::String (decibels, 1) + "dB";
}

juce::String levelEntryText (float decibels)
{
    return std::abs (decibels) < 0.05f ? juce::String ("0") : juce::String (decibels, 1);
}

std::optional<float> parseTypedLevel (const juce::String& typed)
{
    const auto text = typed.replace (",", ".").trim();

    if (text.isEmpty() || text == "-" || text == "." || text == "-.")
        return std::nullopt;

    auto points = 0;

    for (int i = 0; i < text.length(); ++i)
    {
        const auto c = text[i];

        // A minus counts only as the first character, so "-6,5" gives -6.5 while "+3" and "3dB"
        // are refused.
        if (c == '.')
            ++points;
        else if (! (juce::CharacterFunctions::isDigit (c) || (c == '-' && i == 0)))
            return std::nullopt;
    }

    if (points > 1)
        return std::nullopt;

    const auto value = std::clamp (text.getDoubleValue(), -96.0, 12.0);

    if (! std::isfinite (value))
        return std::nullopt;

    return static_cast<float> (value);
}

} // namespace qo::desktop
