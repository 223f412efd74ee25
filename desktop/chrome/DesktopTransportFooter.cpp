/*
 * Turns presses on the footer's buttons into calls on the controller's handlers, the session or
 * the engine, and lights the buttons from what those report. A press does not light its button
 * directly: the session's listener callbacks lead to refreshButtons, which reads the state afresh.
 * The loop flag lives in the engine, which the footer does not listen to, so code here that flips
 * the flag or swaps the engine refreshes by hand.
 */
#include "desktop/chrome/DesktopTransportFooter.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/chrome/TransportFooterLayout.h"
#include "runtime/ProjectSession.h"
#include "ui/theme/ThemeSettings.h"

namespace qo::desktop
{

DesktopTransportFooter::DesktopTransportFooter (ui::ThemeSettings& themeToUse, runtime::ProjectSession& sessionToUse)
    : theme (themeToUse)
    , session (sessionToUse)
    , stopButton (themeToUse, "STOP")
    , playButton (themeToUse, "PLAY")
    , recordButton (themeToUse, "REC")
    , loopButton (themeToUse, "LOOP")
    , playbackModeToggle (themeToUse, sessionToUse)
{
    theme.addListener (this);
    session.addListener (this);

    stopButton.setIcon (SettingsUnderlineButton::stopIcon);
    playButton.setIcon (SettingsUnderlineButton::playIcon);
    recordButton.setIcon (SettingsUnderlineButton::recordIcon);
    recordButton.setUnderlineColourRole (ui::ThemeColourRole::transportRecordActiveBackground);
    loopButton.setTracking (1.0f);
    setWantsKeyboardFocus (true);

    for (auto* child : std::initializer_list<juce::Component*>{&stopButton, &playButton, &recordButton, &loopButton,
                                                               &playbackModeToggle})
        addAndMakeVisible (*child);

    stopButton.onClick = [this] { pressStop(); };
    playButton.onClick = [this] { pressPlay(); };
    recordButton.onClick = [this] { pressRecord(); };
    loopButton.onClick = [this] { toggleLoop(); };

    // The engine pointer is still null here, so LOOP stays unlit until setEngine brings one.
    refreshButtons();
}

DesktopTransportFooter::~DesktopTransportFooter()
{
    session.removeListener (this);
    theme.removeListener (this);
}

void DesktopTransportFooter::setEngine (audio::PadAuditionEngine* engineToUse)
{
    engine = engineToUse;
    refreshButtons();
}

void DesktopTransportFooter::setTransportCallbacks (std::function<bool()> stop, std::function<bool()> play,
                                                    std::function<bool()> record)
{
    onStopPressed = std::move (stop);
    onPlayPressed = std::move (play);
    onRecordPressed = std::move (record);
}

double DesktopTransportFooter::now() const
{
    return nowMilliseconds != nullptr ? nowMilliseconds() : juce::Time::getMillisecondCounterHiRes();
}

void DesktopTransportFooter::pressStop()
{
    const auto pressed = now();

    // Zero means no STOP is waiting for a second one. With presses at 1000, 1400 and 1700 ms, the
    // first stores 1000, the second comes 400 ms later and stops hard, and the third finds the
    // zero and starts a new pair. A gap of exactly 650 ms is already too long.
    if (lastStopPressMs > 0.0 && pressed - lastStopPressMs < hardStopWindowMs)
    {
        lastStopPressMs = 0.0;

        // The handler is told here too, but its answer is ignored: the hard stop reaches the
        // session even when the handler returns true.
        if (onStopPressed != nullptr)
            onStopPressed();

        session.hardStopTransport (engine);
        refreshButtons();
        return;
    }

    lastStopPressMs = pressed;

    if (onStopPressed == nullptr || ! onStopPressed())
        session.stopTransport();
}

void DesktopTransportFooter::pressPlay()
{
    if (onPlayPressed == nullptr || ! onPlayPressed())
        session.startTransport();
}

void DesktopTransportFooter::pressRecord()
{
    if (onRecordPressed == nullptr || ! onRecordPressed())
        session.toggleRecord();
}

void DesktopTransportFooter::toggleLoop()
{
    if (engine == nullptr)
        return;

    engine->setSongLoopEnabled (! engine->isSongLoopEnabled());
    refreshButtons();

    if (onLoopChanged != nullptr)
        onLoopChanged();
}

void DesktopTransportFooter::refreshButtons()
{
    using State = runtime::ProjectSession::TransportState;
    const auto state = session.getTransportState();

    // Each button repaints only when its look changes.

    stopButton.setActive (state == State::stopped);
    // While recording, PLAY and REC are both lit; when recording is only armed, REC is lit without
    // PLAY or STOP.
    playButton.setActive (state == State::playing || state == State::recording);
    recordButton.setActive (state == State::recordArmed || state == State::recording);
    loopButton.setActive (engine != nullptr && engine->isSongLoopEnabled());
}

void DesktopTransportFooter::resized()
{
    // The areas are tied to the buttons by index alone, so the layout's order and these lines must
    // change together.
    const auto areas = computeTransportFooterLayout (getLocalBounds());
    stopButton.setBounds (areas[0]);
    playButton.setBounds (areas[1]);
    recordButton.setBounds (areas[2]);
    loopButton.setBounds (areas[3]);
    playbackModeToggle.setBounds (areas[4]);
}

bool DesktopTransportFooter::keyPressed (const juce::KeyPress& key)
{
    // Returning false lets JUCE go on to offer the key to the parent component.
    if (key.getKeyCode() != juce::KeyPress::spaceKey)
        return false;

    pressPlay();
    return true;
}

} // namespace qo::desktop
