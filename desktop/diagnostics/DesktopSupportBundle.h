#pragma once

#include "desktop/diagnostics/SupportPathHash.h"

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace qo::desktop
{

/**
    What the controller gathers for a support bundle and the diagnostics service
    writes into its zip: five generated documents (a void value is left out)
    and extra files under entry names of their own.

    `homeFolder` and `secretTexts` say what the bundle's copies must not show:
    the home folder is written "~" in the copied logs, the plug-in scan log and
    the tool-call history, and every secret text (the stem-service key, the
    tool server's token) is written "[redacted]" in every entry. A plain value
    built on the message thread.
*/
struct DesktopSupportBundleContents
{
    juce::var diagnosticSummary;
    juce::var audioMidiStatus;
    juce::var undoHistory;
    juce::var mcpToolCalls;
    juce::var vstScanSummary;
    std::vector<std::pair<juce::File, juce::String>> extraFiles;

    juce::File homeFolder;
    juce::StringArray secretTexts;
};

/** Every backslash made "/", every ".." made "_", then the leading "/" characters removed. */
juce::String sanitizeZipEntryName (const juce::String& entryName);

/** `text` with the home folder's full path shown as "~" wherever it stands as a whole path
    component ("/home/al/x" becomes "~/x"; "/home/alice" stays when the home is "/home/al"). */
juce::String showHomeFolderAsTilde (const juce::String& text, const juce::File& homeFolder);

/** `text` with each non-empty secret replaced by "[redacted]". */
juce::String redactSecretTexts (const juce::String& text, const juce::StringArray& secrets);

/** "localFirst" true and the list of what a bundle leaves out by default. */
juce::var makeSupportBundlePrivacyPolicyJson();

/** The tool-call history's stand-in: "schemaVersion" 1, "included", empty "entriesNewestLast". */
juce::var makeMcpHistoryPlaceholderJson (bool included);

/** "path", "existsAsFile", "existsAsDirectory" of the file. */
juce::var describeFileJson (const juce::File& file);

/** "name" (the last path component) and "pathHash" of a path text. */
juce::var describePathForSupportBundle (const juce::String& path, const SupportPathHashKey& key);

} // namespace qo::desktop
