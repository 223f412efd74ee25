/*
 * Decides whether a plug-in path may be used, from its text and one look at the disk. The path is
 * normalised, must end in ".vst3" and name an existing folder, and is then compared component by
 * component with the given folders, normalised the same way. No state is kept between calls.
 */
#include "desktop/plugins/PluginFileLocation.h"

#include <algorithm>
#include <filesystem>

namespace qo::desktop
{

namespace
{
    /** Below, not equal: every component of the folder, then at least one more. */
    bool liesBelow (const std::filesystem::path& path, const std::filesystem::path& folder)
    {
        auto pathPart = path.begin();
        auto folderPart = folder.begin();

        for (; folderPart != folder.end(); ++folderPart, ++pathPart)
        {
            // A trailing separator leaves an empty last component.
            if (folderPart->empty())
                break;

            // Whole components are compared, not characters: "/usr/lib/vst3-old/a.vst3" fails
            // against "/usr/lib/vst3" at "vst3-old", where a text prefix would match.
            if (pathPart == path.end() || *pathPart != *folderPart)
                return false;
        }

        return pathPart != path.end() && ! pathPart->empty();
    }
} // namespace

std::vector<juce::File> standardVst3Folders()
{
    return {juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3"),
            juce::File ("/usr/lib/vst3"), juce::File ("/usr/local/lib/vst3")};
}

bool isPluginFileInPluginFolder (const juce::String& fileOrIdentifier, const std::vector<juce::File>& folders)
{
    const auto text = fileOrIdentifier.toStdString();

    if (text.empty() || text.front() != '/' || text.find ('\0') != std::string::npos)
        return false;

    const auto path = std::filesystem::path (text).lexically_normal();

    if (path.extension() != ".vst3")
        return false;

    // With an error code, a path that cannot be examined counts as no folder instead of throwing.
    std::error_code error;

    if (! std::filesystem::is_directory (path, error))
        return false;

    return std::any_of (folders.begin(), folders.end(),
                        [&path] (const juce::File& folder)
                        {
                            const auto folderText = folder.getFullPathName().toStdString();
                            // An empty folder has no components, so liesBelow would accept any
                            // path for it.
                            return ! folderText.empty() &&
                                   liesBelow (path, std::filesystem::path (folderText).lexically_normal());
                        });
}

} // namespace qo::desktop
