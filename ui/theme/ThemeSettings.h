#pragma once

#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemePresets.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <vector>

namespace qo::ui
{

/**
    The application-wide interface palette and the components that paint
    from it.

    The controller builds one first among its members and hands a reference
    to every page, modal, overlay and widget. Components read colours with
    `getColour` while painting, register as a `ThemeListener` in their
    constructor and unregister in their destructor. All four setters follow
    one rule: when the new palette equals the current one nothing is stored
    and nobody is told; otherwise it is stored and every listener is told
    once, in registration order.

    The palette is stored in the user settings file as its differences from
    the dark preset ("theme.paletteVersion" = 1 and one "theme.colour." key
    per differing role).

    Message thread only; no locks.
*/
class ThemeSettings
{
public:
    /**
        Records a preset choice as one undo step. Called by `choosePreset`
        after the palette changed, with the preset and the palettes before
        and after; the undo history wraps them into an action whose first
        perform does nothing and whose undo and redo apply the palettes
        through `setPalette`.
    */
    using PresetChangeRecorder =
        std::function<void (ThemePalettePreset preset, const ThemePalette& before, const ThemePalette& after)>;

    /** The dark palette, no listeners. */
    ThemeSettings();

    ThemeSettings (const ThemeSettings&) = delete;
    ThemeSettings& operator= (const ThemeSettings&) = delete;

    /** The current colour of a role; an array read, safe in every paint. */
    juce::Colour getColour (ThemeColourRole role) const noexcept { return palette.getColour (role); }

    const ThemePalette& getPalette() const noexcept { return palette; }

    /** Adding a registered listener again does nothing. */
    void addListener (ThemeListener* listener);

    /** Removing an unregistered listener does nothing. A listener removed
        while listeners are being told is not called later in that round. */
    void removeListener (ThemeListener* listener);

    /** A role outside 0..102 changes nothing. */
    void setColour (ThemeColourRole role, juce::Colour colour);
    void setPalette (const ThemePalette& newPalette);
    void applyPreset (ThemePalettePreset preset);
    void resetToDefaultPalette();

    /**
        A user's or tool's preset choice: applies the preset and, when the
        palette changed, hands the change to the preset change recorder (when
        one is installed). Returns false, records nothing and tells nobody
        when the preset's palette is the current one already.
    */
    bool choosePreset (ThemePalettePreset preset);

    /** Installs the undo seam used by `choosePreset`; an empty function
        removes it. */
    void setPresetChangeRecorder (PresetChangeRecorder recorder);

    /**
        Reads the palette from the settings. A "theme.paletteVersion" other
        than 1 (missing included) gives the dark palette; with version 1 each
        role stored as readable colour text replaces its dark colour, other
        roles keep it. The result replaces the palette under the rule above.
    */
    void loadFromProperties (juce::PropertiesFile& properties);

    /**
        Writes "theme.paletteVersion" = 1, sets the key of every role that
        differs from the dark preset and removes the key of every other role.
        Does not write the file; callers save it afterwards.
    */
    void saveToProperties (juce::PropertiesFile& properties) const;

private:
    struct Notification;

    void replacePalette (const ThemePalette& newPalette);
    void notifyListeners();

    ThemePalette palette;
    std::vector<ThemeListener*> listeners;
    std::vector<Notification*> activeNotifications;
    PresetChangeRecorder presetChangeRecorder;
};

/** The settings key of "theme.paletteVersion". */
inline constexpr const char* themePaletteVersionKey = "theme.paletteVersion";

/** "theme.colour." followed by the role's key word. */
juce::String themeColourSettingKey (ThemeColourRole role);

/** Undo step name of a preset choice: "Change UI palette to " and the
    preset's display name. */
juce::String themePresetChangeStepName (ThemePalettePreset preset);

/**
    Reads colour text: white space around it is ignored, one leading "#" is
    dropped, and the rest must be exactly six (red, green, blue; opaque) or
    eight (alpha, red, green, blue) hexadecimal digits. Returns false and
    leaves `colour` untouched otherwise.
*/
bool parseThemeColour (const juce::String& text, juce::Colour& colour);

/** The stored form of a colour: eight upper-case hexadecimal digits, ARGB. */
juce::String colourToSettingText (juce::Colour colour);

/** "#" and red, green, blue as six upper-case hexadecimal digits. */
juce::String colourToHexText (juce::Colour colour);

} // namespace qo::ui
