/*
 * Builds what a pad carries on its way to the song timeline, namely a description, a label and an
 * image, and starts the drag in a JUCE container. The pad number text serves both the image and
 * the last fallback of the label.
 */
#include "ui/pads/PadTimelineRenderDrag.h"

#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"

namespace qo::ui
{

juce::var makePadTimelineRenderDescription (const domain::PadTrackId& padTrackId, const juce::String& label)
{
    auto description = std::make_unique<juce::DynamicObject>();
    description->setProperty ("type", padTimelineRenderDragType);
    description->setProperty ("padTrackId", juce::String (padTrackId.text()));
    description->setProperty ("label", label);
    // The var takes over the reference-counted object, so the unique_ptr must let go of it here or
    // it would be deleted twice.
    return juce::var (description.release());
}

juce::String padNumberText (const domain::PadTrack& padTrack)
{
    return juce::String (padTrack.index()).paddedLeft ('0', 2);
}

juce::String padTimelineRenderLabel (const domain::PadTrack& padTrack)
{
    if (const auto& sample = padTrack.source().audioSample)
    {
        const auto displayName = juce::String (sample->asset.displayName).trim();

        // A sample whose name is blank after trimming falls through to the pad's name.
        if (displayName.isNotEmpty())
            return displayName;
    }

    const auto name = juce::String (padTrack.name()).trim();
    return name.isNotEmpty() ? name : "PAD " + padNumberText (padTrack);
}

juce::Image makePadSongDragImage (const ThemeSettings& theme, const juce::String& padNumber, int width)
{
    constexpr int height = 40;
    // The last argument clears the image, so the pixels around the box stay transparent.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    const auto accent = theme.getColour (ThemeColourRole::accent);
    // Leaves 1 px free on either side: a width of 168 gives a box of 166.
    const auto boxWidth = static_cast<float> (width - 2);

    g.setColour (accent.withAlpha (0.24f));
    g.fillRoundedRectangle ({1.0f, 1.0f, boxWidth, 38.0f}, 3.0f);
    g.setColour (accent.withAlpha (0.95f));
    g.drawRoundedRectangle ({1.5f, 1.5f, boxWidth - 1.0f, 37.0f}, 3.0f, 1.2f);
    g.setColour (theme.getColour (ThemeColourRole::primaryText));
    drawSpacedTextLeft (g, "PAD " + padNumber + " -> SONG", {8, 0, width - 16, height},
                        makeUiFont (10.0f, juce::Font::bold), 1.0f);
    return image;
}

void startPadSongDrag (juce::DragAndDropContainer& container, const juce::var& description, const juce::Image& image,
                       juce::Component& source, const juce::MouseEvent& event)
{
    const juce::Point<int> imageOffset (-12, -12);
    container.startDragging (description, &source, juce::ScaledImage (image, 1.0), true, &imageOffset, &event.source);
}

} // namespace qo::ui
