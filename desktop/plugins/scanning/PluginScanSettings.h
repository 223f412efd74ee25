#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <mutex>

/*
    The plug-in host's settings, "desktop.externalPlugins.*" in the user
    settings: custom scan folders, disabled plug-ins, the scan format mode,
    the scan quarantine and the known plug-in list.

    The scan thread adds to the quarantine and stores the known list while
    the message thread changes folders, modes and switches: every read and
    every read-modify-write of these keys, and the save that follows a
    write, happens here under one lock, so no thread loses another's entry.
    (The property file guards its own values; the lock makes each
    read-modify-write one step.) Without user settings every list is empty,
    the mode is "vst" and nothing is stored.

    Lists hold one entry a line; on reading, entries are trimmed, empty ones
    and duplicates ignoring case dropped. Any thread but a rendering one.
*/
namespace qo::desktop
{

enum class PluginScanFormatMode
{
    vst = 0,
    au = 1,
    vstAndAu = 2
};

/** Trimmed and lowered: "au"; "vst_au", "vst+au", "vst + au"; anything else is `vst`. */
PluginScanFormatMode parseScanFormatMode (const juce::String& text);
/** "vst", "au" or "vst_au". */
juce::String scanFormatModeText (PluginScanFormatMode mode);
/** "VST", "AU" or "VST + AU". */
juce::String scanFormatModeLabel (PluginScanFormatMode mode);
/** The stored text of the parsed mode. */
juce::String normalizeScanFormatMode (const juce::String& text);
/** Whether a scan in the mode covers the format (VST formats, "AudioUnit", or both). */
bool isFormatScannableInMode (const juce::String& formatName, PluginScanFormatMode mode);

/** Trimmed, with one enclosing pair of quote characters (" or ') removed. */
juce::String trimAndUnquote (const juce::String& text);
/** The entries of a line list as read: trimmed, empties and duplicates ignoring case dropped. */
juce::StringArray readSettingLines (const juce::String& text);

class PluginScanSettings
{
public:
    static constexpr const char* customScanPathsKey = "desktop.externalPlugins.customScanPaths";
    static constexpr const char* disabledIdentifiersKey = "desktop.externalPlugins.disabledIdentifiers";
    static constexpr const char* scanFormatModeKey = "desktop.externalPlugins.scanFormatMode";
    static constexpr const char* scanQuarantineKey = "desktop.externalPlugins.scanQuarantine";
    static constexpr const char* knownListKey = "desktop.externalPlugins.knownList";

    explicit PluginScanSettings (juce::ApplicationProperties& properties);

    bool hasUserSettings() const;
    /** The folder of the settings file; empty without one. */
    juce::File getSettingsFolder() const;

    juce::StringArray readCustomScanPaths() const;
    /** Trimmed, unquoted; false when empty or already listed ignoring case. */
    bool addCustomScanPath (const juce::String& path);
    /** False when nothing equal ignoring case was listed. */
    bool removeCustomScanPath (const juce::String& path);

    juce::StringArray readDisabledIdentifiers() const;
    /** Enabling removes exact matches (false when none); disabling adds unless present ignoring
        case (false then). */
    bool setPluginEnabled (const juce::String& identifier, bool enabled);

    PluginScanFormatMode readScanFormatMode() const;
    /** False when the parsed mode is the stored one; true otherwise, also when nothing could be
        stored. */
    bool setScanFormatMode (const juce::String& text);

    /** Entries "<format>\t<plug-in>". */
    juce::StringArray readScanQuarantine() const;
    /** Exact comparison. */
    bool isQuarantined (const juce::String& format, const juce::String& plugin) const;
    /** The entry of the trimmed format and the trimmed, unquoted plug-in; true when added (no
        entry equal ignoring case was there). */
    bool addToScanQuarantine (const juce::String& format, const juce::String& plugin);
    static juce::String makeQuarantineEntry (const juce::String& format, const juce::String& plugin);

    std::unique_ptr<juce::XmlElement> readKnownList() const;
    void storeKnownList (const juce::XmlElement& xml);

private:
    juce::StringArray readLinesLocked (const char* key) const;
    void writeLinesLocked (const char* key, const juce::StringArray& lines);

    juce::ApplicationProperties& properties;
    mutable std::mutex lock;
};

} // namespace qo::desktop
