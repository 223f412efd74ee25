/*
 * Pins down how a key press turns into the text that is stored and shown for a shortcut. The key's
 * name comes from its typed character or, failing that, its key code, and the held modifiers are
 * put in front of it. A key without a name gives an empty text, which callers can tell apart from
 * any real shortcut.
 */
#include "desktop/settings/ShortcutKeyText.h"

#include <gtest/gtest.h>

using qo::desktop::keyPressKeyName;
using qo::desktop::keyPressToShortcutText;

namespace
{
constexpr int none = 0;
// Plain ints, so that they can be joined with | and still convert to ModifierKeys in the KeyPress
// constructor.
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int alt = juce::ModifierKeys::altModifier;
} // namespace

TEST (ShortcutKeyText, KeyPressesReadAsTheirShortcutText)
{
    struct Case
    {
        juce::KeyPress key;
        const char* text;
    };

    // In the first case the character is the control code 19, which names nothing, so the key code
    // 's' supplies the S. Letters come out in upper case whichever case the code has, and
    // CMND/CTRL stands before SHIFT or ALT.
    const Case cases[] = {
        {juce::KeyPress ('s', ctrl | shift, 19), "CMND/CTRL+SHIFT+S"},
        {juce::KeyPress ('S', ctrl, 0), "CMND/CTRL+S"},
        {juce::KeyPress ('1', none, '1'), "1"},
        {juce::KeyPress ('q', none, 'q'), "Q"},
        // The text character names the key before its code does.
        {juce::KeyPress ('1', shift, '!'), "SHIFT+!"},
        {juce::KeyPress (',', ctrl, 0), "CMND/CTRL+,"},
        {juce::KeyPress ('=', ctrl | alt, 0), "CMND/CTRL+ALT+="},
        // "+" is typed with shift on many layouts: it never carries SHIFT.
        {juce::KeyPress ('+', ctrl | shift, '+'), "CMND/CTRL++"},
        {juce::KeyPress (juce::KeyPress::tabKey), "TAB"},
        {juce::KeyPress (juce::KeyPress::spaceKey, shift, ' '), "SHIFT+SPACE"},
        {juce::KeyPress (juce::KeyPress::pageUpKey), "PAGE UP"},
        {juce::KeyPress (juce::KeyPress::pageDownKey), "PAGE DOWN"},
        {juce::KeyPress (juce::KeyPress::homeKey), "HOME"},
        {juce::KeyPress (juce::KeyPress::endKey), "END"},
        {juce::KeyPress (juce::KeyPress::leftKey, alt, 0), "ALT+LEFT"},
        {juce::KeyPress (juce::KeyPress::upKey), "UP"},
        {juce::KeyPress (juce::KeyPress::rightKey), "RIGHT"},
        {juce::KeyPress (juce::KeyPress::downKey), "DOWN"},
        {juce::KeyPress (juce::KeyPress::F1Key), "F1"},
        {juce::KeyPress (juce::KeyPress::F12Key, ctrl, 0), "CMND/CTRL+F12"},
        // Keys without a name have no text, whatever is held.
        {juce::KeyPress (juce::KeyPress::insertKey, ctrl, 0), ""},
        {juce::KeyPress (juce::KeyPress::escapeKey), ""},
        {juce::KeyPress (0xe9, none, 0xe9), ""},
    };

    for (const auto& c : cases)
        EXPECT_EQ (keyPressToShortcutText (c.key), c.text) << c.text;
}

TEST (ShortcutKeyText, TheKeyNameLeavesTheModifiersOut)
{
    EXPECT_EQ (keyPressKeyName (juce::KeyPress ('s', ctrl | shift, 19)), "S");
    EXPECT_EQ (keyPressKeyName (juce::KeyPress (juce::KeyPress::F7Key, alt, 0)), "F7");
    // Delete is nameless here, although the shortcut editor accepts it as the key that clears the
    // pending text.
    EXPECT_EQ (keyPressKeyName (juce::KeyPress (juce::KeyPress::deleteKey)), "");
}
