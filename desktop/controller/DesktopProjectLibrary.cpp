/*
 * Finds project packages in the library folder, maps a chosen file to its package and decides
 * which packages may be deleted. Listing, mapping and deletion share the same test: the folder
 * name must carry the package extension and the content must classify as a package. Nothing is
 * cached, so each call judges the disk as it is at that moment.
 */
#include "desktop/controller/DesktopProjectLibrary.h"

#include "project/PackageDirectoryOperations.h"
#include "project/ProjectImportDispatcher.h"
#include "project/ProjectNaming.h"

#include <algorithm>

namespace qo::desktop
{

namespace
{
    bool holdsPackageFiles (const juce::File& folder)
    {
        return project::classifyProjectSource (folder) == project::packageProjectSource;
    }

    bool hasPackageExtension (const juce::File& folder)
    {
        return folder.getFileName().endsWithIgnoreCase (project::packageExtension);
    }
} // namespace

std::vector<SettingsProjectListItem> listLibraryProjects (const juce::File& library)
{
    std::vector<SettingsProjectListItem> items;

    if (! library.isDirectory())
        return items;

    // Only direct subfolders are looked at, so packages nested deeper are not listed. The order is
    // whatever the file system gives.
    for (const auto& entry : juce::RangedDirectoryIterator (library, false, "*", juce::File::findDirectories))
    {
        const auto folder = entry.getFile();

        if (hasPackageExtension (folder) && holdsPackageFiles (folder))
            items.push_back ({folder.getFileNameWithoutExtension(), folder.getLastModificationTime(), folder});
    }

    return items;
}

std::vector<SettingsProjectListItem> sortNewestFirst (std::vector<SettingsProjectListItem> items)
{
    // The stable sort keeps packages with equal times in their incoming order.
    std::stable_sort (items.begin(), items.end(),
                      [] (const SettingsProjectListItem& a, const SettingsProjectListItem& b)
                      { return a.lastModified > b.lastModified; });
    return items;
}

juce::File projectSourceForChosenFile (const juce::File& chosen)
{
    const auto name = chosen.getFileName();

    // Choosing a file inside a package means the package itself. A project.json in an ordinary
    // folder fails the test below and is returned unchanged.
    if (chosen.existsAsFile() && (name == "manifest.json" || name == "project.json"))
    {
        const auto package = chosen.getParentDirectory();

        if (hasPackageExtension (package) && holdsPackageFiles (package))
            return package;
    }

    return chosen;
}

bool isDeletableLibraryProject (const juce::File& folder, const juce::File& library, const juce::File& openProject)
{
    // An unset path on either side refuses the deletion before any comparison.
    if (folder == juce::File() || library == juce::File())
        return false;

    // The parent is compared as written: the folder itself is no link, so a path through a
    // link or ".." elsewhere cannot name the library's child.
    return folder.getParentDirectory() == library && project::isRealDirectory (folder) &&
           hasPackageExtension (folder) && holdsPackageFiles (folder) && folder != openProject;
}

bool deleteLibraryProject (const juce::File& folder, const juce::File& library, const juce::File& openProject)
{
    // The check must come first: the short circuit means a refused folder is never touched. False
    // covers both a refusal and a deletion that failed.
    return isDeletableLibraryProject (folder, library, openProject) && project::deleteRecursively (folder);
}

} // namespace qo::desktop
