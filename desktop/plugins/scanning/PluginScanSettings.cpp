#include "desktop/plugins/scanning/PluginScanSettings.h"

#include "desktop/plugins/scanning/PluginDescriptionRules.h"
#include "desktop/settings/DesktopSettingsStore.h"

namespace qo::desktop
{

PluginScanFormatMode parseScanFormatMode (const juce::String& text)
{
    const auto mode = text.trim().toLowerCase();

    if (mode == "au")
        return PluginScanFormatMode::au;

    if (mode == "vst_au" || mode == "vst+au" || mode == "vst + au")
        return PluginScanFormatMode::vstAndAu;

    return PluginScanFormatMode::vst;
}

juce::String scanFormatModeText (PluginScanFormatMode mode)
{
    switch (mode)
    {
    case PluginScanFormatMode::au:
        return "au";
    case PluginScanFormatMode::vstAndAu:
        return "vst_au";
    case PluginScanFormatMode::vst:
        break;
    }

    return "vst";
}

juce::String scanFormatModeLabel (PluginScanFormatMode mode)
{
    switch (mode)
    {
    case PluginScanFormatMode::au:
        return "AU";
    case PluginScanFormatMode::vstAndAu:
        return "VST + AU";
    case PluginScanFormatMode::vst:
        break;
    }

    return "VST";
}

juce::String normalizeScanFormatMode (const juce::String& text)
{
    return scanFormatModeText (parseScanFormatMode (text));
}

bool isFormatScannableInMode (const juce::String& formatName, PluginScanFormatMode mode)
{
    const auto vst = isVstFormat (formatName);
    const auto au = formatName.equalsIgnoreCase ("AudioUnit");

    switch (mode)
    {
    case PluginScanFormatMode::au:
        return au;
    case PluginScanFormatMode::vstAndAu:
        return vst || au;
    case PluginScanFormatMode::vst:
        break;
    }

    return vst;
}

juce::String trimAndUnquote (const juce::String& text)
{
    auto result = text.trim();

    if (result.length() >= 2 && (result.startsWithChar ('"') || result.startsWithChar ('\'')) &&
        result.getLastCharacter() == result[0])
        result = result.substring (1, result.length() - 1);

    return result;
}

juce::StringArray readSettingLines (const juce::String& text)
{
    juce::StringArray lines;

    for (const auto& line : juce::StringArray::fromLines (text))
        if (const auto entry = line.trim(); entry.isNotEmpty() && ! lines.contains (entry, true))
            lines.add (entry);

    return lines;
}

//==============================================================================
PluginScanSettings::PluginScanSettings (juce::ApplicationProperties& propertiesToUse)
    : properties (propertiesToUse)
{
}

bool PluginScanSettings::hasUserSettings() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return properties.getUserSettings() != nullptr;
}

juce::File PluginScanSettings::getSettingsFolder() const
{
    const std::lock_guard<std::mutex> guard (lock);
    auto* settings = properties.getUserSettings();
    return settings != nullptr ? settings->getFile().getParentDirectory() : juce::File();
}

juce::StringArray PluginScanSettings::readLinesLocked (const char* key) const
{
    auto* settings = properties.getUserSettings();
    return settings != nullptr ? readSettingLines (settings->getValue (key)) : juce::StringArray();
}

void PluginScanSettings::writeLinesLocked (const char* key, const juce::StringArray& lines)
{
    if (auto* settings = properties.getUserSettings())
    {
        settings->setValue (key, lines.joinIntoString ("\n"));
        DesktopSettingsStore::saveIfNeeded (properties);
    }
}

juce::StringArray PluginScanSettings::readCustomScanPaths() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return readLinesLocked (customScanPathsKey);
}

bool PluginScanSettings::addCustomScanPath (const juce::String& path)
{
    const auto entry = trimAndUnquote (path);

    if (entry.isEmpty())
        return false;

    const std::lock_guard<std::mutex> guard (lock);
    auto paths = readLinesLocked (customScanPathsKey);

    if (paths.contains (entry, true))
        return false;

    paths.add (entry);
    writeLinesLocked (customScanPathsKey, paths);
    return true;
}

bool PluginScanSettings::removeCustomScanPath (const juce::String& path)
{
    const auto entry = trimAndUnquote (path);

    if (entry.isEmpty())
        return false;

    const std::lock_guard<std::mutex> guard (lock);
    auto paths = readLinesLocked (customScanPathsKey);
    const auto before = paths.size();
    paths.removeString (entry, true);

    if (paths.size() == before)
        return false;

    writeLinesLocked (customScanPathsKey, paths);
    return true;
}

juce::StringArray PluginScanSettings::readDisabledIdentifiers() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return readLinesLocked (disabledIdentifiersKey);
}

bool PluginScanSettings::setPluginEnabled (const juce::String& identifier, bool enabled)
{
    const auto id = identifier.trim();

    if (id.isEmpty())
        return false;

    const std::lock_guard<std::mutex> guard (lock);
    auto disabled = readLinesLocked (disabledIdentifiersKey);

    if (enabled)
    {
        if (! disabled.contains (id, false))
            return false;

        disabled.removeString (id, false);
    }
    else
    {
        if (disabled.contains (id, true))
            return false;

        disabled.add (id);
    }

    writeLinesLocked (disabledIdentifiersKey, disabled);
    return true;
}

PluginScanFormatMode PluginScanSettings::readScanFormatMode() const
{
    const std::lock_guard<std::mutex> guard (lock);
    auto* settings = properties.getUserSettings();
    return settings != nullptr ? parseScanFormatMode (settings->getValue (scanFormatModeKey, "vst"))
                               : PluginScanFormatMode::vst;
}

bool PluginScanSettings::setScanFormatMode (const juce::String& text)
{
    const auto mode = parseScanFormatMode (text);

    if (mode == readScanFormatMode())
        return false;

    const std::lock_guard<std::mutex> guard (lock);

    if (auto* settings = properties.getUserSettings())
    {
        settings->setValue (scanFormatModeKey, scanFormatModeText (mode));
        DesktopSettingsStore::saveIfNeeded (properties);
    }

    return true;
}

juce::String PluginScanSettings::makeQuarantineEntry (const juce::String& format, const juce::String& plugin)
{
    return format.trim() + "\t" + trimAndUnquote (plugin);
}

juce::StringArray PluginScanSettings::readScanQuarantine() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return readLinesLocked (scanQuarantineKey);
}

bool PluginScanSettings::isQuarantined (const juce::String& format, const juce::String& plugin) const
{
    return readScanQuarantine().contains (makeQuarantineEntry (format, plugin), false);
}

bool PluginScanSettings::addToScanQuarantine (const juce::String& format, const juce::String& plugin)
{
    const auto entry = makeQuarantineEntry (format, plugin);
    const std::lock_guard<std::mutex> guard (lock);
    auto entries = readLinesLocked (scanQuarantineKey);

    if (entries.contains (entry, true))
        return false;

    entries.add (entry);
    writeLinesLocked (scanQuarantineKey, entries);
    return true;
}

std::unique_ptr<juce::XmlElement> PluginScanSettings::readKnownList() const
{
    const std::lock_guard<std::mutex> guard (lock);
    auto* settings = properties.getUserSettings();
    return settings != nullptr ? settings->getXmlValue (knownListKey) : nullptr;
}

void PluginScanSettings::storeKnownList (const juce::XmlElement& xml)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (auto* settings = properties.getUserSettings())
    {
        settings->setValue (knownListKey, &xml);
        DesktopSettingsStore::saveIfNeeded (properties);
    }
}

} // namespace qo::desktop
