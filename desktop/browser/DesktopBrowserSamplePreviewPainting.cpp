#include "desktop/browser/DesktopBrowserSamplePreviewPanel.h"

#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/ThemeSettings.h"

// What the sample preview draws: the file's three lines, the waveform box with its status or
// peaks, and the VOLUME label. The file's presence, size and date are those read when it was handed
// over or the page shown again: painting never asks the disk. Message thread.
namespace qo::desktop
{

void DesktopBrowserSamplePreviewPanel::paint (juce::Graphics& g)
{
    const auto secondary = theme.getColour (ui::ThemeColourRole::desktopWorkspaceSecondaryText);

    if (! fileExists)
    {
        g.setColour (secondary);
        ui::drawSpacedText (g, "SELECT AUDIO", getLocalBounds().reduced (4), ui::makeUiFont (11.0f, juce::Font::bold),
                            1.0f);
        return;
    }

    auto text = layout.text;
    g.setColour (theme.getColour (ui::ThemeColourRole::desktopWorkspacePrimaryText));
    ui::drawSpacedTextLeft (g, sampleFile.getFileName(), text.removeFromTop (22),
                            ui::makeUiFont (12.0f, juce::Font::bold), 1.0f);
    g.setColour (secondary);
    const auto small = ui::makeUiFont (10.0f, juce::Font::bold);
    ui::drawSpacedTextLeft (g, formatAudioInfo (fileInfo), text.removeFromTop (18), small, 1.0f);
    ui::drawSpacedTextLeft (g, formatFileSizeLine (fileSize, fileModified), text.removeFromTop (18), small, 1.0f);

    drawWaveform (g);

    if (layout.volumeLabel.getWidth() > 0)
    {
        g.setColour (secondary);
        ui::drawSpacedTextRight (g, "VOLUME", layout.volumeLabel, small, 1.0f);
    }
}

void DesktopBrowserSamplePreviewPanel::drawWaveform (juce::Graphics& g)
{
    const auto box = layout.waveform;
    const auto outline = juce::Rectangle<float> (
        static_cast<float> (box.getX()) + 0.5f, static_cast<float> (box.getY()) + 0.5f,
        static_cast<float> (std::max (box.getWidth() - 1, 0)), static_cast<float> (std::max (box.getHeight() - 1, 0)));
    g.setColour (theme.getColour (ui::ThemeColourRole::inactiveControlBackground));
    g.fillRoundedRectangle (outline, 3.0f);
    g.setColour (theme.getColour (ui::ThemeColourRole::inactiveControlBorder));
    g.drawRoundedRectangle (outline, 3.0f, 1.0f);

    using Status = audio::WaveformPreviewModel::Status;
    const auto status = waveformModel.getStatus();

    if (status != Status::Ready)
    {
        const auto message = waveformStatusText (status, waveformModel.getStatusMessage());
        g.setColour (theme.getColour (ui::ThemeColourRole::desktopWorkspaceSecondaryText));
        ui::drawSpacedText (g, message, box.reduced (8), ui::makeUiFont (10.0f, juce::Font::bold), 1.0f);
        return;
    }

    const auto peaks = waveformModel.getPeaks();

    if (peaks == nullptr || peaks->empty())
        return;

    const auto visible = g.getClipBounds().getIntersection (box);

    if (visible.getWidth() <= 1 || visible.getHeight() <= 1)
        return;

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (visible);
    g.setColour (theme.getColour (ui::ThemeColourRole::accent).withAlpha (0.9f));

    for (const auto& column : waveformColumns (*peaks, box, visible.getX(), visible.getRight()))
        g.drawVerticalLine (column.x, column.top, column.bottom);
}

} // namespace qo::desktop
