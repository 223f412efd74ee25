#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace qo::desktop
{

/**
    The user settings file of the desktop application: "QO Studio.settings",
    one XML property file in the product folder beside the logs
    ($XDG_CONFIG_HOME/QO Studio, else ~/.config/QO Studio).

    The application calls `configure` once at start-up and `saveIfNeeded` at
    shutdown; whoever writes a setting and saves at once uses `saveIfNeeded`
    too, so the file keeps its private mode. The file may hold paths and
    project names, so it is readable by the user only (0600) in a 0700 folder.

    Message thread only.
*/
struct DesktopSettingsStore
{
    /** The store's options. The folder is given as an absolute path because
        JUCE's own Linux default is a folder directly in the home folder. */
    static juce::PropertiesFile::Options makeOptions (const juce::File& productFolder);

    /** The file those options name. */
    static juce::File settingsFileIn (const juce::File& productFolder);

    /** Hands the options to the store. Nothing is created on disk: the file
        is opened on first access and written when a setting is first saved. */
    static void configure (juce::ApplicationProperties& properties, const juce::File& productFolder);

    /** Saves the user settings when they have unsaved changes and restricts
        the file to 0600 (JUCE writes through a temporary file made with the
        process's default mode). The folder is made 0700 before the first
        write. False when a save was needed and failed. */
    static bool saveIfNeeded (juce::ApplicationProperties& properties);

    /** Makes an existing settings file 0600; true when it is (or none exists). */
    static bool restrictFileMode (const juce::File& file);
};

} // namespace qo::desktop
