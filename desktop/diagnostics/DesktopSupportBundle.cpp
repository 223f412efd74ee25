/*
 * Prepares text and JSON for support bundles: it normalises entry names, blanks out secrets,
 * shortens the home folder and builds small descriptive objects. The functions share no state and
 * can be called in any order, but a caller that both redacts and shortens should redact first,
 * while secrets containing the home path still match.
 */
#include "desktop/diagnostics/DesktopSupportBundle.h"

#include <cctype>
#include <string>

namespace qo::desktop
{

juce::String sanitizeZipEntryName (const juce::String& entryName)
{
    // Backslashes are converted first so that the loop below also strips leading ones.
    // "\..\logs\a.log" becomes "/../logs/a.log", then "/_/logs/a.log", and finally "_/logs/a.log".
    auto name = entryName.replaceCharacter ('\\', '/').replace ("..", "_");

    while (name.startsWithChar ('/'))
        name = name.substring (1);

    return name;
}

juce::String showHomeFolderAsTilde (const juce::String& text, const juce::File& homeFolder)
{
    const auto home = homeFolder.getFullPathName().toStdString();

    // "/" alone would turn every path into "~...".
    if (home.size() < 2)
        return text;

    // On the UTF-8 bytes: logs run to megabytes, and indexing a juce::String walks it from the
    // start. Bytes of other scripts count as letters.
    const auto isPathByte = [] (unsigned char c)
    { return std::isalnum (c) != 0 || c >= 0x80 || c == '.' || c == '-' || c == '_' || c == '~'; };

    const auto source = text.toStdString();
    std::string result;
    result.reserve (source.size());
    std::size_t from = 0;

    for (auto found = source.find (home); found != std::string::npos; found = source.find (home, from))
    {
        // A match counts only when no path character touches it on either side. With the home
        // "/home/user", "/home/user/a.log" becomes "~/a.log", while "/home/user2/a.log" and
        // "/mnt/home/user" stay as they are.
        const auto end = found + home.size();
        const auto before = found == 0 || ! isPathByte ((unsigned char)source[found - 1]);
        const auto after = end == source.size() || ! isPathByte ((unsigned char)source[end]);

        result.append (source, from, found - from);
        result.append (before && after ? std::string ("~") : home);
        from = end;
    }

    // The home path has at least two bytes here, so a match of either kind moves `from` past 0.
    // Zero means nothing was found, and the text goes back without being rebuilt.
    if (from == 0)
        return text;

    result.append (source, from, std::string::npos);
    return juce::String::fromUTF8 (result.data(), (int)result.size());
}

juce::String redactSecretTexts (const juce::String& text, const juce::StringArray& secrets)
{
    auto result = text;

    // Matching is exact and case-sensitive, and each pass works on the result of the one before.
    for (const auto& secret : secrets)
        if (secret.isNotEmpty())
            result = result.replace (secret, "[redacted]");

    return result;
}

juce::var makeSupportBundlePrivacyPolicyJson()
{
    // This list is fixed text, not derived from what an export contains, so it has to be updated
    // by hand when the contents change.
    juce::Array<juce::var> excluded{"samples",     "project packages", "MCP bearer token",
                                    "update keys", "credentials",      "full private paths in structured JSON"};

    auto* policy = new juce::DynamicObject();
    policy->setProperty ("localFirst", true);
    policy->setProperty ("excludedByDefault", excluded);
    return juce::var (policy);
}

juce::var makeMcpHistoryPlaceholderJson (bool included)
{
    auto* placeholder = new juce::DynamicObject();
    placeholder->setProperty ("schemaVersion", 1);
    placeholder->setProperty ("included", included);
    // The list stays empty whatever `included` says; only the flag varies.
    placeholder->setProperty ("entriesNewestLast", juce::Array<juce::var>());
    return juce::var (placeholder);
}

juce::var describeFileJson (const juce::File& file)
{
    auto* description = new juce::DynamicObject();
    description->setProperty ("path", file.getFullPathName());
    description->setProperty ("existsAsFile", file.existsAsFile());
    description->setProperty ("existsAsDirectory", file.isDirectory());
    return juce::var (description);
}

juce::var describePathForSupportBundle (const juce::String& path, const SupportPathHashKey& key)
{
    // An empty path gives an empty name, and the result still has both properties. For
    // "/music/a/song.wav" the name is "song.wav", while the hash is taken from the whole path.
    auto name = path.isEmpty() ? juce::String() : juce::File::createFileWithoutCheckingPath (path).getFileName();

    if (name.isEmpty())
        name = path.fromLastOccurrenceOf ("/", false, false);

    auto* description = new juce::DynamicObject();
    description->setProperty ("name", name);
    description->setProperty ("pathHash", supportPathHash (path, key));
    return juce::var (description);
}

} // namespace qo::desktop
