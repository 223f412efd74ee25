#include "desktop/browser/DesktopBrowserSamplePreviewPanel.h"

#include "audio/engine/PadAuditionEngine.h"
#include "ui/sequencer/PlayheadOverlayRepaint.h"

#include <algorithm>

// The preview's playback: the engine's preview pad started, moved, stopped and levelled, the
// playhead following the elapsed time, and the PLAY, STOP and knob gestures. Message thread.
namespace qo::desktop
{

namespace
{
    const domain::PadTrackId& previewPad()
    {
        static const domain::PadTrackId pad (DesktopBrowserSamplePreviewPanel::previewPadText);
        return pad;
    }
} // namespace

DesktopBrowserSamplePreviewPanel::DesktopBrowserSamplePreviewPanel (ui::ThemeSettings& themeToUse,
                                                                    ui::UiClockFactory clocks)
    : theme (themeToUse)
    , clock (ui::makeUiClock (clocks))
    , playButton (themeToUse, "PLAY")
    , stopButton (themeToUse, "STOP")
    , volumeKnob (themeToUse)
    , playhead (themeToUse)
{
    for (auto* child : std::initializer_list<juce::Component*>{&playButton, &stopButton, &volumeKnob})
        addChildComponent (*child);

    addAndMakeVisible (playhead);
    theme.addListener (this);
    waveformModel.setOnStateChanged ([this] { repaint(); });

    playButton.onClick = [this] { pressPlay(); };
    stopButton.onClick = [this] { pressStop(); };
    volumeKnob.onChange = [this] (int value) { setVolume (value); };
}

DesktopBrowserSamplePreviewPanel::~DesktopBrowserSamplePreviewPanel()
{
    vblankAttachment.reset();
    stopPlayback();
    waveformModel.setOnStateChanged ({});
    theme.removeListener (this);
}

double DesktopBrowserSamplePreviewPanel::nowSeconds() const
{
    return clock->nowMilliseconds() / 1000.0;
}

//==============================================================================
void DesktopBrowserSamplePreviewPanel::showFile (const juce::File& file, const project::AudioFileInfo& info)
{
    stopPlayback();
    sampleFile = file;
    fileInfo = info;
    readFileFacts();
    position = 0.0;
    startFraction = 0.0;
    updatePlayhead();
    lastPlayClickTime = 0.0;
    lastStopClickTime = 0.0;
    waveformModel.loadFromFileAsync (file);

    for (auto* child : std::initializer_list<juce::Component*>{&playButton, &stopButton, &volumeKnob})
        child->setVisible (true);

    startPlayback();
    repaint();
}

void DesktopBrowserSamplePreviewPanel::setAuditionEngine (audio::PadAuditionEngine* engine)
{
    if (engine != auditionEngine)
        loader.cancel();

    auditionEngine = engine;

    if (engine == nullptr)
        playing = false;

    updateTimerState();
    repaint();
}

void DesktopBrowserSamplePreviewPanel::setPageShown (bool shown)
{
    if (shown == pageShown)
        return;

    pageShown = shown;

    // The file may have changed or gone while another page showed.
    if (shown && sampleFile != juce::File())
    {
        readFileFacts();
        updatePlayhead();
        repaint();
    }

    updateTimerState();
}

void DesktopBrowserSamplePreviewPanel::readFileFacts()
{
    fileExists = sampleFile.existsAsFile();
    fileSize = fileExists ? sampleFile.getSize() : 0;
    fileModified = fileExists ? sampleFile.getLastModificationTime() : juce::Time();
}

//==============================================================================
audio::PadPlaybackSource DesktopBrowserSamplePreviewPanel::makePreviewSource (double fromFraction) const
{
    audio::PadPlaybackSource source;
    source.padTrackId = previewPad();
    source.sampleFile = sampleFile;
    source.metadata.lengthInSamples = fileInfo.lengthInSamples;
    source.region = {std::clamp (fromFraction, 0.0, 0.999), 1.0};
    source.gain = static_cast<float> (volume) / 100.0f;
    return source;
}

void DesktopBrowserSamplePreviewPanel::startPlayback()
{
    if (auditionEngine == nullptr || ! sampleFile.existsAsFile())
        return;

    stopPlayback();
    const auto source = makePreviewSource (position);
    startFraction = source.region.startNormalized;

    if (auditionEngine->canBuildPadPlaybackSettingsWithoutReading (source))
    {
        begin (source);
        return;
    }

    // Decoded on the loader's worker; the engine then plays it without reading the file.
    loader.load (source,
                 [this, source, engine = auditionEngine] (std::optional<audio::PreparedPadSample> prepared)
                 {
                     if (engine != auditionEngine || ! prepared.has_value() ||
                         ! auditionEngine->adoptPreparedPadSample (*prepared))
                     {
                         playing = false;
                         updateTimerState();
                         updatePlayhead();
                         return;
                     }

                     begin (source);
                 });
}

void DesktopBrowserSamplePreviewPanel::begin (audio::PadPlaybackSource source)
{
    // The knob may have moved while the sample was read.
    source.gain = static_cast<float> (volume) / 100.0f;
    playing = auditionEngine->auditionPad (source) == audio::PadAuditionEngine::auditionPosted;
    startTime = nowSeconds();
    updateTimerState();
    updatePlayhead();
}

void DesktopBrowserSamplePreviewPanel::stopPlayback()
{
    loader.cancel();

    if (auditionEngine != nullptr)
        auditionEngine->stopPadPlayback (previewPad());

    playing = false;
    updateTimerState();
    updatePlayhead();
}

void DesktopBrowserSamplePreviewPanel::updateTimerState()
{
    if (pageShown && isShowing() && auditionEngine != nullptr && playing)
    {
        if (vblankAttachment == nullptr)
            vblankAttachment = std::make_unique<juce::VBlankAttachment> (this, [this] { advancePlayhead(); });

        return;
    }

    vblankAttachment.reset();
}

void DesktopBrowserSamplePreviewPanel::advancePlayhead()
{
    if (! (pageShown && isShowing() && auditionEngine != nullptr && playing))
        return;

    if (fileInfo.durationSeconds <= 0.0)
    {
        playing = false;
        updateTimerState();
        updatePlayhead();
        return;
    }

    position = std::clamp (startFraction + (nowSeconds() - startTime) / fileInfo.durationSeconds, 0.0, 1.0);

    if (position >= 1.0)
    {
        playing = false;
        updateTimerState();
    }

    updatePlayhead();
}

void DesktopBrowserSamplePreviewPanel::updatePlayhead()
{
    // Called on every display refresh while playing: the file's presence as last read.
    const auto hasFile = fileExists;
    const auto fraction = std::clamp (position, 0.0, 1.0);

    if (hasFile == playhead.hasFile && fraction == playhead.fraction)
        return;

    const auto width = static_cast<double> (playhead.getWidth());
    std::optional<double> oldX;
    std::optional<double> newX;

    if (playhead.hasFile && width > 0.0)
        oldX = width * playhead.fraction;

    playhead.fraction = fraction;
    playhead.hasFile = hasFile;

    if (hasFile && width > 0.0)
        newX = width * fraction;

    ui::sequencer::repaintPlayheadOverlay (playhead, oldX, newX, 2, 5);
}

//==============================================================================
void DesktopBrowserSamplePreviewPanel::pressPlay()
{
    if (! sampleFile.existsAsFile())
        return;

    const auto now = clock->nowMilliseconds();

    if (playing && lastPlayClickTime > 0.0 && now - lastPlayClickTime <= doubleClickMilliseconds)
    {
        lastPlayClickTime = now;
        position = 0.0;
        updatePlayhead();
        startPlayback();
        return;
    }

    lastPlayClickTime = now;

    if (playing)
        return;

    if (position >= 1.0)
    {
        position = 0.0;
        updatePlayhead();
    }

    startPlayback();
}

void DesktopBrowserSamplePreviewPanel::pressStop()
{
    if (! sampleFile.existsAsFile())
        return;

    const auto now = clock->nowMilliseconds();
    const auto doubleClick = lastStopClickTime > 0.0 && now - lastStopClickTime <= doubleClickMilliseconds;
    lastStopClickTime = now;
    stopPlayback();

    if (doubleClick)
    {
        position = 0.0;
        startFraction = 0.0;
        updatePlayhead();
    }
}

void DesktopBrowserSamplePreviewPanel::setVolume (int value)
{
    value = std::clamp (value, 0, 100);

    if (value == volume)
        return;

    volume = value;
    volumeKnob.setValue (value);

    if (playing && auditionEngine != nullptr)
        auditionEngine->setPadPreviewLevel (previewPad(), static_cast<float> (volume) / 100.0f);
}

//==============================================================================
void DesktopBrowserSamplePreviewPanel::mouseDown (const juce::MouseEvent& event)
{
    const auto box = layout.waveform;

    if (! box.contains (event.getPosition()) || ! sampleFile.existsAsFile())
        return;

    const auto width = box.getWidth() < 2 ? 1.0 : static_cast<double> (box.getWidth());
    position = std::clamp ((event.position.x - box.getX()) / width, 0.0, 1.0);
    updatePlayhead();

    if (playing)
        startPlayback();
}

void DesktopBrowserSamplePreviewPanel::visibilityChanged()
{
    updateTimerState();
    updatePlayhead();
}

void DesktopBrowserSamplePreviewPanel::themeChanged()
{
    playhead.repaint();
    repaint();
}

void DesktopBrowserSamplePreviewPanel::resized()
{
    layout = computeSamplePreviewLayout (getLocalBounds());
    playButton.setBounds (layout.playButton);
    stopButton.setBounds (layout.stopButton);
    volumeKnob.setBounds (layout.knob);
    playhead.setBounds (layout.waveform);
    updatePlayhead();
}

} // namespace qo::desktop
