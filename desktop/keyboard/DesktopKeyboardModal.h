#pragma once

#include "desktop/floating/FloatingWindowFrame.h"
#include "desktop/keyboard/DesktopKeyboardModalLayout.h"
#include "desktop/keyboard/PhysicalKeyWatcher.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <optional>

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{

/**
    KEYBOARD: a small floating window that plays 17 semitones (C up to the E
    of the next octave) from the keys Q 2 W 3 E R 5 T 6 Y 7 U I 9 O 0 P and
    from the mouse, with TAB SUSTAIN, LEFT and RIGHT and a centre label
    saying what the arrows move (the window's own octave in NOTES mode, the
    slice page in SLICES, the chord octave in CHORDS; nothing in LEVELS and
    PADS).

    It owns no MIDI: every strike and release leaves through `onNote` (note,
    key index, down, when it was played), one note-on per key until its
    note-off, which carries the note stored at the note-on however the octave
    moved since. The keys are read by a 60 Hz poll of the key state
    (`isKeyDown`, JUCE's by default: on X11 what JUCE saw delivered to its own
    windows), so a key plays whichever component has the focus; `keyPressed`
    only consumes them. A key struck is held until the X server says the key
    itself went up (`physicalKeyState`, a `PhysicalKeyWatcher` of the window's
    own by default): the key repeat's release and press are no new strike, and
    the note's start and end carry the moments the key went down and up,
    however late the poll came. The owner shows and hides it; hiding and
    destruction end every note. Its header, Close and the keeping inside the
    owner's area are the floating windows' (`FloatingWindowFrame`).

    Message thread only; the theme outlives it.
*/
class DesktopKeyboardModal final : public FloatingWindowFrame, private ui::ThemeListener, private juce::Timer
{
public:
    static constexpr int pollHz = 60;
    static constexpr int firstWidth = 620;
    static constexpr int firstHeight = 218;

    explicit DesktopKeyboardModal (ui::ThemeSettings& theme);
    ~DesktopKeyboardModal() override;

    /** `playedAtSeconds`: when the key went down or up on the engine's clock, when known. */
    std::function<void (int note, size_t keyIndex, bool isDown, std::optional<double> playedAtSeconds)> onNote;
    std::function<void()> onClose;
    std::function<bool()> isNotesMode, isSlicesMode, isLevelsMode, isChordsMode;
    std::function<int()> getSlicePage, getChordOctave;
    std::function<bool (int direction)> canStepSlicePage, stepSlicePage, canShiftChordOctave, shiftChordOctave;
    /** The key poll's reading of one key (a JUCE key code); JUCE's physical state by default. */
    std::function<bool (int keyCode)> isKeyDown;
    /** The X server's state of one key, when it can be read; the window's own watcher's while it
        shows by default (none when `isKeyDown` alone is given). */
    std::function<std::optional<PhysicalKeyWatcher::KeyState> (int keyCode)> physicalKeyState;
    /** Whether one of this application's windows has the focus; JUCE's answer by default. */
    std::function<bool()> isActiveApplication;

    //==============================================================================
    // The owner's operations (besides `setArea` and `keepWithinArea`)

    /** 620 x 218 centred when it has no size yet, kept inside, visible and in front with the
        focus, the poll started, the mode state refreshed. */
    void show();
    /** Only when visible: the poll stopped, every note ended, sustain and Tab cleared, hidden. */
    void hide();

    //==============================================================================
    /** From the keyboard (`fromMouse` false) or the mouse, played at `atSeconds` when known;
        indices above 16 ignored. */
    void pressKey (int keyIndex, bool fromMouse, std::optional<double> atSeconds = std::nullopt);
    void releaseKey (int keyIndex, bool fromMouse, std::optional<double> atSeconds = std::nullopt);
    void setSustain (bool shouldSustain);
    /** Note-offs for every sounding key, then every key flag cleared. */
    void releaseAllNotes();
    /** The arrows: NOTES moves the octave (-4..3), CHORDS the chord octave, SLICES the page. */
    bool canShift (int direction) const;
    void shift (int direction);
    /** The mode queries asked again; the octave back to 0 when NOTES ends. */
    void refreshModeState();
    /** One poll of the keys, as the timer runs it. */
    void pollKeys();

    int noteForKey (int keyIndex) const;
    juce::String getCentreLabel() const;
    bool isSustainOn() const noexcept { return sustain; }
    bool isKeySounding (int keyIndex) const;
    int getOctaveOffset() const noexcept { return octaveOffset; }

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusLost (FocusChangeType cause) override;
    void resized() override;

private:
    /** Indices of the two hold arrays. */
    static constexpr size_t keyboard = 0, mouse = 1;

    void themeChanged() override { repaint(); }
    void timerCallback() override { pollKeys(); }
    /** Close: as the owner's hide, then `onClose`. */
    void closeFromHeader() override;
    void stopKey (int keyIndex, std::optional<double> atSeconds = std::nullopt);
    std::optional<PhysicalKeyWatcher::KeyState> readPhysicalKey (int keyCode) const;
    bool isApplicationActive() const;
    void endSustainedKeys();
    void endAndHide();
    bool keyDown (int keyCode) const;
    void repaintKey (int keyIndex);
    int keyAt (juce::Point<int> point) const;

    std::array<std::array<bool, keyboardModalKeyCount>, 2> held{};
    std::array<bool, keyboardModalKeyCount> sounding{}, sustained{};
    std::array<int, keyboardModalKeyCount> sentNote{};
    /** When each key's note started, when known: its end is never before it. */
    std::array<std::optional<double>, keyboardModalKeyCount> startedAt{};
    /** When the previous poll ran (a key that went down before it was down before the poll saw
        it, while the window could not yet play it). */
    std::optional<double> previousPollSeconds;
    PhysicalKeyWatcher keyWatcher;
    int mouseKey = -1;
    int octaveOffset = 0, slicePage = 1, chordOctave = 0;
    bool notesMode = false, slicesMode = false, levelsMode = false, chordsMode = false, sustain = false;
    bool tabDown = false, leftDown = false, rightDown = false;

    JUCE_DECLARE_NON_COPYABLE (DesktopKeyboardModal)
};

} // namespace qo::desktop
