/*
 * Turns a key press into the text by which shortcuts are compared. The key is named first, from
 * fixed tables and then from its character, and the held modifiers are put in front in a fixed
 * order. A key without a name gives an empty text whatever modifiers are held.
 */
#include "desktop/settings/ShortcutKeyText.h"

namespace qo::desktop
{

namespace
{
    bool isPrintableAscii (juce::juce_wchar character) noexcept
    {
        return character >= '!' && character <= '~';
    }
} // namespace

juce::String keyPressKeyName (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    // Checked before the character fallback, which could not name the space bar: a space lies
    // below '!', the first character accepted there.
    const std::pair<int, const char*> named[] = {
        {juce::KeyPress::tabKey, "TAB"},        {juce::KeyPress::spaceKey, "SPACE"},
        {juce::KeyPress::pageUpKey, "PAGE UP"}, {juce::KeyPress::pageDownKey, "PAGE DOWN"},
        {juce::KeyPress::endKey, "END"},        {juce::KeyPress::homeKey, "HOME"},
        {juce::KeyPress::leftKey, "LEFT"},      {juce::KeyPress::upKey, "UP"},
        {juce::KeyPress::rightKey, "RIGHT"},    {juce::KeyPress::downKey, "DOWN"},
    };

    for (const auto& [keyCode, name] : named)
        if (code == keyCode)
            return name;

    const int functionKeys[] = {juce::KeyPress::F1Key,  juce::KeyPress::F2Key,  juce::KeyPress::F3Key,
                                juce::KeyPress::F4Key,  juce::KeyPress::F5Key,  juce::KeyPress::F6Key,
                                juce::KeyPress::F7Key,  juce::KeyPress::F8Key,  juce::KeyPress::F9Key,
                                juce::KeyPress::F10Key, juce::KeyPress::F11Key, juce::KeyPress::F12Key};

    for (int i = 0; i < 12; ++i)
        if (code == functionKeys[i])
            return "F" + juce::String (i + 1);

    // With control held the text character is a control code, so the key code names the key.
    const auto text = key.getTextCharacter();
    // For Ctrl+S the text character can be 19, which is not printable, so the key code 83 supplies
    // "S".
    const auto character = isPrintableAscii (text) ? text
                           : isPrintableAscii (static_cast<juce::juce_wchar> (code))
                               ? static_cast<juce::juce_wchar> (code)
                               : juce::juce_wchar{0};

    if (character == 0)
        return {};

    // Upper-casing makes 's' and 'S' the same key; Shift is reported by its own part instead.
    return juce::String::charToString (juce::CharacterFunctions::toUpperCase (character));
}

juce::String keyPressToShortcutText (const juce::KeyPress& key)
{
    const auto name = keyPressKeyName (key);

    if (name.isEmpty())
        return {};

    const auto modifiers = key.getModifiers();
    juce::StringArray parts;

    // Either key, or both together, adds this part just once.
    if (modifiers.isCommandDown() || modifiers.isCtrlDown())
        parts.add ("CMND/CTRL");

    if (modifiers.isAltDown())
        parts.add ("ALT");

    // Many layouts need Shift to type a plus, so it reads "+" with or without Shift.
    if (modifiers.isShiftDown() && name != "+")
        parts.add ("SHIFT");

    parts.add (name);
    return parts.joinIntoString ("+");
}

} // namespace qo::desktop
