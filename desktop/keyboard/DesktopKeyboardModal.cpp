/*
 * Plays notes from the computer keyboard and the mouse through onNote. pollKeys compares the keys'
 * state with what it held before and calls pressKey or releaseKey, and the mouse handlers call the
 * same two. Each source has its own holds, and a note ends only when neither source holds its key
 * and sustain does not keep it. The mode queries decide what the arrows shift and which label
 * shows. show starts the timer and the key watcher; endAndHide stops both before it releases the
 * notes, so that no later poll strikes a key again.
 */
#include "desktop/keyboard/DesktopKeyboardModal.h"

#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace qo::desktop
{

namespace
{
    using Role = ui::ThemeColourRole;

    /** The keys the window's watcher reads: its seventeen, Tab and the arrows. */
    std::vector<int> keyboardModalWatchedKeys()
    {
        std::vector<int> codes;

        for (const auto& key : keyboardModalKeys)
            codes.push_back (key.character);

        codes.insert (codes.end(), {juce::KeyPress::tabKey, juce::KeyPress::leftKey, juce::KeyPress::rightKey});
        return codes;
    }

    // pollKeys compares the watcher's key times with this clock, so both must count seconds from
    // the same origin.
    double keyboardModalSecondsNow()
    {
        return juce::Time::getMillisecondCounterHiRes() * 0.001;
    }

    void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, float height)
    {
        ui::drawSpacedText (g, text, area, ui::makeUiFont (height, juce::Font::bold), 1.0f);
    }

    // With nothing focused the pointer is null, the cast gives null too, and the answer is no.
    bool isTextTaker (juce::Component* component)
    {
        return dynamic_cast<juce::TextInputTarget*> (component) != nullptr;
    }
} // namespace

//==============================================================================
DesktopKeyboardModal::DesktopKeyboardModal (ui::ThemeSettings& themeToUse)
    : FloatingWindowFrame (themeToUse, "KEYBOARD")
    , keyWatcher (keyboardModalWatchedKeys())
{
    theme.addListener (this);
    setWantsKeyboardFocus (true);
    setVisible (false);
}

DesktopKeyboardModal::~DesktopKeyboardModal()
{
    // The timer stops first so that no poll can strike a key after the release. The release still
    // calls onNote for sounding keys, so whatever onNote reaches must be alive here.
    stopTimer();
    releaseAllNotes();
    theme.removeListener (this);
}

//==============================================================================
void DesktopKeyboardModal::show()
{
    placeInArea ({firstWidth, firstHeight});
    setVisible (true);
    toFront (true);
    grabKeyboardFocus();
    // Without an earlier time the first poll takes its own time as the start, so a tap finished
    // before the window opened is not played.
    previousPollSeconds.reset();

    // The watcher runs only when neither key source was replaced, which is also the only case in
    // which readPhysicalKey asks it.
    if (physicalKeyState == nullptr && isKeyDown == nullptr)
        keyWatcher.start();

    startTimerHz (pollHz);
    refreshModeState();
}

void DesktopKeyboardModal::hide()
{
    if (isVisible())
        endAndHide();
}

// The notes end while onNote can still report them, and sustain is cleared directly since no key
// is left for it to keep. The window hides last, so a focusLost that follows finds it invisible
// and nothing held.
void DesktopKeyboardModal::endAndHide()
{
    stopTimer();
    keyWatcher.stop();
    releaseAllNotes();
    sustain = false;
    tabDown = false;
    setVisible (false);
}

void DesktopKeyboardModal::closeFromHeader()
{
    endAndHide();

    // Only the header's Close reports to the owner, after the window has gone; hide ends the same
    // way without a call.
    if (onClose != nullptr)
        onClose();
}

//==============================================================================
int DesktopKeyboardModal::noteForKey (int keyIndex) const
{
    const auto semitone = keyboardModalKeys[static_cast<size_t> (std::clamp (keyIndex, 0, 16))].semitone;
    // Note 48 is the base, shown as C3. With an offset of -1 a key of semitone 4 gives 48 + 4 - 12
    // = 40; the lowest offset, -4, brings the base to 0. Outside notes mode the offset does not
    // count.
    return 48 + semitone + (notesMode ? 12 * octaveOffset : 0);
}

bool DesktopKeyboardModal::isKeySounding (int keyIndex) const
{
    return keyIndex >= 0 && keyIndex < keyboardModalKeyCount && sounding[static_cast<size_t> (keyIndex)];
}

// Takes an index of -1, as keyAt gives for a miss, and ignores it. A repeated press from the same
// source is dropped, so each poll may report a key as down without striking it again. An empty
// time means that the moment of the press is not known.
void DesktopKeyboardModal::pressKey (int keyIndex, bool fromMouse, std::optional<double> atSeconds)
{
    if (keyIndex < 0 || keyIndex >= keyboardModalKeyCount)
        return;

    const auto k = static_cast<size_t> (keyIndex);
    auto& hold = held[fromMouse ? mouse : keyboard][k];

    if (hold)
        return;

    hold = true;

    // A key still sounding (the other source holds it, or sustain keeps it) is not struck again.
    if (! sounding[k])
    {
        sounding[k] = true;
        sustained[k] = false;
        // The note is stored because the octave may shift while the key is down: a key struck as
        // 48 must be ended as 48, even if it would now give 60.
        sentNote[k] = noteForKey (keyIndex);
        startedAt[k] = atSeconds;

        if (onNote != nullptr)
            onNote (sentNote[k], k, true, atSeconds);
    }

    repaintKey (keyIndex);
}

void DesktopKeyboardModal::releaseKey (int keyIndex, bool fromMouse, std::optional<double> atSeconds)
{
    if (keyIndex < 0 || keyIndex >= keyboardModalKeyCount)
        return;

    const auto k = static_cast<size_t> (keyIndex);
    auto& hold = held[fromMouse ? mouse : keyboard][k];

    if (! hold)
        return;

    hold = false;

    // The other source still holds the key, so the note goes on until that one lets go as well.
    if (held[fromMouse ? keyboard : mouse][k])
        return;

    if (sustain)
    {
        // The note now depends on sustain alone, and endSustainedKeys will end it.
        sustained[k] = sounding[k];
        repaintKey (keyIndex);
        return;
    }

    stopKey (keyIndex, atSeconds);
}

void DesktopKeyboardModal::stopKey (int keyIndex, std::optional<double> atSeconds)
{
    const auto k = static_cast<size_t> (keyIndex);

    // A note never ends before it started (a tap the poll saw only once it was over).
    if (atSeconds.has_value())
        atSeconds = std::max (*atSeconds, startedAt[k].value_or (*atSeconds));

    if (sounding[k] && onNote != nullptr)
        onNote (sentNote[k], k, false, atSeconds);

    sounding[k] = false;
    startedAt[k].reset();
    sustained[k] = false;
    repaintKey (keyIndex);
}

void DesktopKeyboardModal::endSustainedKeys()
{
    for (int i = 0; i < keyboardModalKeyCount; ++i)
    {
        const auto k = static_cast<size_t> (i);

        // A key that is held again outlives the end of sustain and stops at its own release.
        if (sustained[k] && ! held[keyboard][k] && ! held[mouse][k])
            stopKey (i);
    }
}

void DesktopKeyboardModal::setSustain (bool shouldSustain)
{
    if (sustain == shouldSustain)
        return;

    sustain = shouldSustain;

    if (! sustain)
        endSustainedKeys();

    repaint();
}

// Ends every sounding note whatever holds it, then forgets the holds, so a later mouse-up or key
// release finds nothing to end twice. A key still physically down would be struck afresh by
// another poll, which is why the callers stop the timer first.
void DesktopKeyboardModal::releaseAllNotes()
{
    for (size_t k = 0; k < sounding.size(); ++k)
        if (sounding[k] && onNote != nullptr)
            onNote (sentNote[k], k, false, std::nullopt);

    held = {};
    startedAt = {};
    sounding = {};
    sustained = {};
    sentNote = {};
    mouseKey = -1;
}

//==============================================================================
void DesktopKeyboardModal::refreshModeState()
{
    const auto ask = [] (const std::function<bool()>& query) { return query != nullptr && query(); };
    const auto notes = ask (isNotesMode);
    const auto slices = ask (isSlicesMode);
    const auto levels = ask (isLevelsMode);
    const auto chords = ask (isChordsMode);
    const auto page = std::clamp (getSlicePage != nullptr ? getSlicePage() : 1, 1, 4);
    const auto octave = std::clamp (getChordOctave != nullptr ? getChordOctave() : 0, -2, 2);

    if (notes == notesMode && slices == slicesMode && levels == levelsMode && chords == chordsMode &&
        page == slicePage && octave == chordOctave)
        return;

    notesMode = notes;
    slicesMode = slices;
    levelsMode = levels;
    chordsMode = chords;
    slicePage = page;
    chordOctave = octave;

    // A shift made in notes mode does not survive leaving it: coming back starts at C3 again.
    // Notes already sounding still end correctly, through sentNote.
    if (! notesMode)
        octaveOffset = 0;

    repaint();
}

bool DesktopKeyboardModal::canShift (int direction) const
{
    // Tests the offset before the step: -3 may still go down to -4, and 2 may still go up to 3.
    if (notesMode && ((direction > 0 && octaveOffset < 3) || (direction < 0 && octaveOffset >= -3)))
        return true;

    if (slicesMode && canStepSlicePage != nullptr && canStepSlicePage (direction))
        return true;

    return chordsMode && canShiftChordOctave != nullptr && canShiftChordOctave (direction);
}

// Notes come first, then chords, then slices. The arrow keys arrive here without asking canShift,
// so the limits hold here as well: at 3, a step up is clamped back to 3, and a callback that
// returns false changes nothing. After a successful step the value is read back, so the label is
// right without waiting for the next poll.
void DesktopKeyboardModal::shift (int direction)
{
    if (notesMode)
    {
        octaveOffset = std::clamp (octaveOffset + direction, -4, 3);
        repaint();
    }
    else if (chordsMode && shiftChordOctave != nullptr && shiftChordOctave (direction))
    {
        if (getChordOctave != nullptr)
            chordOctave = std::clamp (getChordOctave(), -2, 2);

        repaint();
    }
    else if (slicesMode && stepSlicePage != nullptr && stepSlicePage (direction))
    {
        if (getSlicePage != nullptr)
            slicePage = std::clamp (getSlicePage(), 1, 4);

        repaint();
    }
}

juce::String DesktopKeyboardModal::getCentreLabel() const
{
    if (slicesMode)
        return "PAGE " + juce::String (slicePage);

    if (levelsMode)
        return "LEVELS";

    if (chordsMode)
        return "OCTAVE C" + juce::String (chordOctave + 3);

    // The offset runs from -4 to 3, so the label runs from C-1 to C6. Other modes show C3, the
    // octave their keys are numbered from.
    return "OCTAVE C" + juce::String ((notesMode ? octaveOffset : 0) + 3);
}

//==============================================================================
bool DesktopKeyboardModal::keyDown (int keyCode) const
{
    return isKeyDown != nullptr ? isKeyDown (keyCode) : juce::KeyPress::isKeyCurrentlyDown (keyCode);
}

bool DesktopKeyboardModal::isApplicationActive() const
{
    return isActiveApplication != nullptr ? isActiveApplication() : juce::Process::isForegroundProcess();
}

std::optional<PhysicalKeyWatcher::KeyState> DesktopKeyboardModal::readPhysicalKey (int keyCode) const
{
    // The server's state completes JUCE's: a reading of keys given in JUCE's place (a test's)
    // stands alone unless the server's is given too.
    if (physicalKeyState != nullptr)
        return physicalKeyState (keyCode);

    // An empty result sends pollKeys to the plain up or down state, which carries no times.
    return isKeyDown == nullptr ? keyWatcher.state (keyCode) : std::nullopt;
}

void DesktopKeyboardModal::pollKeys()
{
    // The mode is read first, so a key struck in this round gets its note from the current mode
    // and octave.
    refreshModeState();
    const auto now = keyboardModalSecondsNow();
    // The window of this round: events later than `since` are new. On the first poll it is empty.
    const auto since = previousPollSeconds.value_or (now);
    previousPollSeconds = now;

    for (int i = 0; i < keyboardModalKeyCount; ++i)
    {
        const auto code = static_cast<int> (keyboardModalKeys[static_cast<size_t> (i)].character);
        const auto physical = readPhysicalKey (code);

        if (! physical.has_value())
        {
            // Only JUCE's state: played when the poll sees it.
            const auto down = keyDown (code);

            if (down != held[keyboard][static_cast<size_t> (i)])
                down ? pressKey (i, false) : releaseKey (i, false);

            continue;
        }

        // Once struck, a key is held until it itself goes up (went up since the last poll: a
        // quick second strike ends the first).
        if (held[keyboard][static_cast<size_t> (i)] && (! physical->down || physical->upAtSeconds > since))
            releaseKey (i, false, physical->upAtSeconds);

        if (held[keyboard][static_cast<size_t> (i)])
            continue;

        // A strike is what JUCE saw delivered to this application's windows (the focus decides
        // who plays), or, while this application is the active one, a press the server saw
        // since the last poll and JUCE, served late, has already seen end. Down before the
        // previous poll: the window could not play it then; it plays from there.
        const auto pressedSincePoll = physical->downAtSeconds > since;

        if (physical->down && keyDown (code))
        {
            pressKey (i, false, std::max (physical->downAtSeconds, since));
        }
        else if (pressedSincePoll && (keyDown (code) || isApplicationActive()))
        {
            // A whole tap can fall between two polls: down at 10.005 and up at 10.012, seen at
            // 10.016, is played and ended at its own times instead of being missed.
            pressKey (i, false, physical->downAtSeconds);

            if (! physical->down)
                releaseKey (i, false, physical->upAtSeconds);
        }
    }

    const auto left = keyDown (juce::KeyPress::leftKey);
    const auto right = keyDown (juce::KeyPress::rightKey);

    // Acts on the change from up to down, so holding an arrow shifts once.
    if (left && ! leftDown)
        shift (-1);

    if (right && ! rightDown)
        shift (1);

    leftDown = left;
    rightDown = right;

    // Tab is a momentary sustain; letting it go also ends a sustain the button latched.
    const auto tab = keyDown (juce::KeyPress::tabKey);

    // Only changes of Tab act. If its mere state did, each poll with Tab up would clear a sustain
    // latched by the button.
    if (tab && ! tabDown)
        setSustain (true);
    else if (! tab && tabDown && sustain)
        setSustain (false);

    tabDown = tab;
}

// Plays nothing, as the strikes come from pollKeys. It only claims the keys, so that a letter does
// not trigger something else and Tab does not move the focus. A press without a text character is
// looked up by its key code.
bool DesktopKeyboardModal::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::tabKey || code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
        return true;

    return keyboardModalKeyIndex (key.getTextCharacter() != 0 ? key.getTextCharacter()
                                                              : static_cast<juce::juce_wchar> (code)) >= 0;
}

void DesktopKeyboardModal::focusLost (FocusChangeType)
{
    // Held keys are left alone here, since the polls go on and see them rise.
    if (isVisible())
    {
        // While shown the window takes the focus back, but never from a field taking text
        // (SEARCH, a rename, the stems key): typing there must not play notes or lose the text.
        juce::MessageManager::callAsync (
            [safe = juce::Component::SafePointer<DesktopKeyboardModal> (this)]
            {
                // By the time the message runs, the window may be deleted, hidden or focused
                // again, so each is checked anew.
                if (safe == nullptr || ! safe->isVisible() || safe->hasKeyboardFocus (true))
                    return;

                if (isTextTaker (juce::Component::getCurrentlyFocusedComponent()))
                    return;

                safe->grabKeyboardFocus();
            });
        return;
    }

    // Keys go first and sustain after: under sustain the released keys still sound, and switching
    // it off ends them. A sustain that Tab does not hold stays on.
    for (int i = 0; i < keyboardModalKeyCount; ++i)
        releaseKey (i, false);

    leftDown = false;
    rightDown = false;

    if (tabDown && sustain)
        setSustain (false);

    tabDown = false;
}

//==============================================================================
int DesktopKeyboardModal::keyAt (juce::Point<int> point) const
{
    const auto layout = computeKeyboardModalLayout (getWidth(), getHeight());

    // Black keys lie on top of the white ones.
    for (const auto black : {true, false})
        for (size_t i = 0; i < keyboardModalKeys.size(); ++i)
            if ((keyboardModalKeys[i].whiteIndex < 0) == black && layout.keys[i].contains (point))
                return static_cast<int> (i);

    return -1;
}

// Areas are tried in a fixed order: header, sustain button, arrows, keys. Taking the focus comes
// first, so that typing plays after a click anywhere in the window.
void DesktopKeyboardModal::mouseDown (const juce::MouseEvent& event)
{
    grabKeyboardFocus();

    if (beginHeaderDrag (event))
        return;

    const auto point = event.getPosition();

    const auto layout = computeKeyboardModalLayout (getWidth(), getHeight());

    if (layout.sustainButton.contains (point))
    {
        setSustain (! sustain);
        return;
    }

    for (const auto direction : {-1, 1})
    {
        if ((direction < 0 ? layout.leftButton : layout.rightButton).contains (point))
        {
            if (canShift (direction))
                shift (direction);

            // A click on a disabled arrow is used up too and does not go on to the keys.
            return;
        }
    }

    // Remembered so that mouseUp releases the key that was struck, wherever the pointer is by
    // then; dragging across the keys strikes no others.
    mouseKey = keyAt (point);
    pressKey (mouseKey, true);
}

void DesktopKeyboardModal::mouseDrag (const juce::MouseEvent& event)
{
    continueHeaderDrag (event);
}

void DesktopKeyboardModal::mouseUp (const juce::MouseEvent&)
{
    endHeaderDrag();

    if (mouseKey >= 0)
    {
        releaseKey (mouseKey, true);
        mouseKey = -1;
    }
}

void DesktopKeyboardModal::repaintKey (int keyIndex)
{
    // The 3 pixel margin takes in strokes that reach past the key's edge. The index must be in
    // range, which the callers have checked.
    repaint (computeKeyboardModalLayout (getWidth(), getHeight()).keys[static_cast<size_t> (keyIndex)].expanded (3));
}

void DesktopKeyboardModal::resized()
{
    // The keys and buttons are computed from the size when needed, so only the header has anything
    // to place.
    layOutHeader();
}

void DesktopKeyboardModal::paint (juce::Graphics& g)
{
    const auto layout = computeKeyboardModalLayout (getWidth(), getHeight());
    const auto colour = [this] (Role role) { return theme.getColour (role); };

    paintFrame (g, Role::panelBackground, Role::desktopTransportFooterBorder);

    g.setColour (colour (Role::appBackground));
    g.fillRoundedRectangle (layout.strip.toFloat(), 4.0f);

    const auto sustainArea = layout.sustainButton.toFloat();
    g.setColour (colour (sustain ? Role::selectedControlBackground : Role::inactiveControlBackground));
    g.fillRoundedRectangle (sustainArea, 4.0f);
    g.setColour (colour (sustain ? Role::accent : Role::panelBorder));
    g.drawRoundedRectangle (sustainArea, 4.0f, 1.0f);
    g.setColour (colour (sustain ? Role::selectedControlText : Role::primaryText));
    drawLabel (g, "TAB SUSTAIN", layout.sustainButton.reduced (5, 0), 10.5f);

    for (const auto direction : {-1, 1})
    {
        const auto area = (direction < 0 ? layout.leftButton : layout.rightButton).toFloat();
        // The same test decides in mouseDown whether a click acts, so an arrow that looks disabled
        // is.
        const auto enabled = canShift (direction);
        g.setColour (colour (enabled ? Role::inactiveControlBackground : Role::panelBackground));
        g.fillRoundedRectangle (area, 4.0f);
        g.setColour (enabled ? colour (Role::panelBorder).withAlpha (0.9f)
                             : colour (Role::secondaryText).withAlpha (0.36f));
        g.drawRoundedRectangle (area, 4.0f, 1.0f);
        g.setColour (enabled ? colour (Role::primaryText) : colour (Role::secondaryText).withAlpha (0.42f));
        drawLabel (g, direction < 0 ? "LEFT" : "RIGHT", area.toNearestInt(), 10.0f);
    }

    g.setColour (colour (Role::primaryText));
    drawLabel (g, getCentreLabel(), layout.centreLabel, 10.5f);

    const auto panel = layout.keysPanel.toFloat();
    g.setColour (colour (Role::appBackground).withAlpha (0.86f));
    g.fillRoundedRectangle (panel, 5.0f);
    g.setColour (colour (Role::panelBorder));
    g.drawRoundedRectangle (
        panel.translated (0.5f, 0.5f).withSizeKeepingCentre (panel.getWidth() - 1.0f, panel.getHeight() - 1.0f), 5.0f,
        1.0f);

    // White keys are painted first so that the black ones cover them, the reverse of the order in
    // which keyAt searches.
    for (const auto black : {false, true})
    {
        for (size_t i = 0; i < keyboardModalKeys.size(); ++i)
        {
            if ((keyboardModalKeys[i].whiteIndex < 0) != black)
                continue;

            const auto key = layout.keys[i];
            const auto area = key.toFloat();
            // Lit by sound, not by hold, so a key kept by sustain stays lit after its release.
            const auto on = sounding[i];
            const auto corner = black ? 4.0f : 5.0f;
            g.setColour (on ? colour (Role::accent)
                            : colour (black ? Role::inactiveControlBackground : Role::primaryText));
            g.fillRoundedRectangle (area, corner);
            g.setColour (colour (on ? Role::accent : Role::panelBorder));
            g.drawRoundedRectangle (
                area.translated (0.5f, 0.5f).withSizeKeepingCentre (area.getWidth() - 1.0f, area.getHeight() - 1.0f),
                corner, 1.0f);
            g.setColour (black ? juce::Colours::white : colour (on ? Role::selectedControlText : Role::appBackground));
            drawLabel (g, juce::String::charToString (keyboardModalKeys[i].character),
                       {key.getX() + 3, key.getY() + 4, key.getWidth() - 6, key.getHeight() - 8},
                       black ? 10.0f : 11.0f);
        }
    }
}

} // namespace qo::desktop
