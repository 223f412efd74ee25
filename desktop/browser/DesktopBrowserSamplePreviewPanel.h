#pragma once

#include "audio/voices/PadPlaybackSource.h"
#include "audio/waveform/WaveformPreviewModel.h"
#include "desktop/browser/BrowserPreviewSampleLoader.h"
#include "desktop/browser/BrowserSamplePreview.h"
#include "desktop/browser/BrowserSamplePreviewLayout.h"
#include "desktop/browser/DesktopBrowserSamplePreviewPlayhead.h"
#include "desktop/browser/DesktopBrowserVolumeKnob.h"
#include "desktop/settings/SettingsUnderlineButton.h"
#include "ui/theme/ThemeListener.h"
#include "ui/widgets/UiClock.h"

#include <memory>

namespace qo::desktop
{

/**
    The sample preview at the top of the BROWSER page's right column: the
    file's name, its facts, size and date, its waveform with a moving
    playhead, PLAY, STOP and a VOLUME knob. A file handed over plays at once
    through the live engine as a pad of no pad grid ("desktop-browser-preview"),
    on the engine's preview bus into the master, at the knob's level.

    A click on the waveform moves where the next playback starts (and
    restarts a running one there); PLAY twice within 350 ms restarts from the
    beginning, STOP twice returns there. The playhead follows the elapsed time
    on every display refresh while the file plays on a shown page.

    The sample is decoded on a worker before it plays, never on the message
    thread; playback begins once it is ready. Times come from the panel's
    clock, so tests move them by hand.

    Message thread only; the engine the host hands over outlives the panel or
    is taken back first.
*/
class DesktopBrowserSamplePreviewPanel final : public BrowserSamplePreview, private ui::ThemeListener
{
public:
    static constexpr const char* previewPadText = "desktop-browser-preview";
    static constexpr double doubleClickMilliseconds = 350.0;

    explicit DesktopBrowserSamplePreviewPanel (ui::ThemeSettings& theme, ui::UiClockFactory clocks = {});
    ~DesktopBrowserSamplePreviewPanel() override;

    //==============================================================================
    // BrowserSamplePreview
    void showFile (const juce::File& file, const project::AudioFileInfo& info) override;
    void setAuditionEngine (audio::PadAuditionEngine* engine) override;
    void setPageShown (bool shown) override;
    bool isPageShown() const override { return pageShown; }
    void stopPlayback() override;

    //==============================================================================
    /** Plays from the current position (clamped to 0..0.999) to the end at the knob's level. */
    void startPlayback();
    /** The playhead at the current position (repainting only the strips it leaves and enters). */
    void updatePlayhead();
    /** The playhead animates exactly while playing on a shown page with an engine. */
    void updateTimerState();
    /** One display refresh: the position the elapsed time gives; the end stops the animation. */
    void advancePlayhead();

    /** The PLAY, STOP and knob actions (their buttons' and knob's callbacks). */
    void pressPlay();
    void pressStop();
    void setVolume (int value);

    //==============================================================================
    bool isPlaying() const noexcept { return playing; }
    /** The sample is being decoded before it plays. */
    bool isLoading() const noexcept { return loader.isLoading(); }
    bool isAnimating() const noexcept { return vblankAttachment != nullptr; }
    double getPosition() const noexcept { return position; }
    int getVolume() const noexcept { return volume; }
    const juce::File& getSampleFile() const noexcept { return sampleFile; }
    const project::AudioFileInfo& getFileInfo() const noexcept { return fileInfo; }
    const SamplePreviewLayout& getLayout() const noexcept { return layout; }
    SettingsUnderlineButton& getPlayButton() noexcept { return playButton; }
    SettingsUnderlineButton& getStopButton() noexcept { return stopButton; }
    DesktopBrowserVolumeKnob& getVolumeKnob() noexcept { return volumeKnob; }
    DesktopBrowserSamplePreviewPlayhead& getPlayhead() noexcept { return playhead; }
    audio::WaveformPreviewModel& getWaveformModel() noexcept { return waveformModel; }
    /** The source a playback from `startFraction` plays. */
    audio::PadPlaybackSource makePreviewSource (double startFraction) const;

    void mouseDown (const juce::MouseEvent& event) override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The waveform box with its status text or its peaks (DesktopBrowserSamplePreviewPainting.cpp). */
    void drawWaveform (juce::Graphics& g);

private:
    void themeChanged() override;
    /** Asks the disk whether the file is there, its size and date, for painting to use. */
    void readFileFacts();
    void begin (audio::PadPlaybackSource source);
    double nowSeconds() const;

    ui::ThemeSettings& theme;
    std::unique_ptr<ui::UiClock> clock;
    audio::PadAuditionEngine* auditionEngine = nullptr;
    audio::WaveformPreviewModel waveformModel{2048};
    juce::File sampleFile;
    project::AudioFileInfo fileInfo;
    /** What the disk said when the file was handed over or the page shown again: painting and
        the playhead's display refreshes never ask it. */
    bool fileExists = false;
    std::int64_t fileSize = 0;
    juce::Time fileModified;
    SettingsUnderlineButton playButton;
    SettingsUnderlineButton stopButton;
    DesktopBrowserVolumeKnob volumeKnob;
    DesktopBrowserSamplePreviewPlayhead playhead;
    std::unique_ptr<juce::VBlankAttachment> vblankAttachment;
    SamplePreviewLayout layout;
    double position = 0.0;
    double startFraction = 0.0;
    double startTime = 0.0;
    double lastPlayClickTime = 0.0;
    double lastStopClickTime = 0.0;
    int volume = DesktopBrowserVolumeKnob::defaultValue;
    bool playing = false;
    bool pageShown = false;
    BrowserPreviewSampleLoader loader;

    JUCE_DECLARE_NON_COPYABLE (DesktopBrowserSamplePreviewPanel)
};

} // namespace qo::desktop
