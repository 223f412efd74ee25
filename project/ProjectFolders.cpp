/*
 * Builds the paths of the project folders and creates folders in a way that tolerates others
 * creating them at the same time. Both public creators share one recursive helper and differ in
 * the mode they pass; the private one then inspects the resulting folder itself. A work folder
 * needs both stages: the private parent first, then a new child made by a plain `mkdir`.
 */
#include "project/ProjectFolders.h"

#include "project/ProjectNaming.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace qo::project
{
namespace
{
    juce::File userCacheDirectory()
    {
        // An empty value fails the "/" test too and falls back to ".cache" in the home folder.
        if (const auto* cacheHome = std::getenv ("XDG_CACHE_HOME"); cacheHome != nullptr && cacheHome[0] == '/')
            return juce::File (juce::String::fromUTF8 (cacheHome));

        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache");
    }

    bool makeDirectoryWithAncestors (const juce::File& folder, mode_t mode)
    {
        const auto path = folder.getFullPathName().toStdString();
        struct stat info = {};

        // `stat` follows links, so an ancestor that is a link to a folder is accepted; a plain
        // file in the way ends the attempt.
        if (::stat (path.c_str(), &info) == 0)
            return S_ISDIR (info.st_mode);

        const auto parent = folder.getParentDirectory();

        // The file system root is its own parent, which ends the recursion. With only /a present,
        // /a/b/c climbs to /a, then makes b and c on the way back.
        if (parent != folder && ! makeDirectoryWithAncestors (parent, mode))
            return false;

        // Another thread or process may make it meanwhile (two imports, or a save beside an
        // import): what counts is that it is a folder afterwards.
        if (::mkdir (path.c_str(), mode) == 0)
            return true;

        // `errno` must be read before `stat`, which may overwrite it.
        return errno == EEXIST && ::stat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode);
    }
} // namespace

juce::File projectLibraryDirectory()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("QO Studio Projects");
}

juce::File exportsDirectory()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("QO Studio Exports");
}

juce::File projectOperationsDirectory()
{
    return userCacheDirectory().getChildFile ("QO Studio").getChildFile ("QO Studio Project Operations");
}

bool createDirectoryWithAncestors (const juce::File& folder)
{
    return folder.getFullPathName().isNotEmpty() && makeDirectoryWithAncestors (folder, 0777);
}

bool createPrivateDirectory (const juce::File& folder)
{
    // The helper accepts an existing folder whatever its owner or mode, so the checks below are
    // needed even after it succeeds.
    if (folder.getFullPathName().isEmpty() || ! makeDirectoryWithAncestors (folder, 0700))
        return false;

    const auto path = folder.getFullPathName().toStdString();
    struct stat info = {};

    // lstat: a link planted at the name must not redirect the work files elsewhere.
    if (::lstat (path.c_str(), &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != ::geteuid())
        return false;

    // 077 selects the group and other bits: 0755 leaves 055 and is tightened, 0700 leaves 0 and is
    // kept.
    if ((info.st_mode & 077) != 0 && ::chmod (path.c_str(), 0700) != 0)
        return false;

    return true;
}

std::optional<juce::File> createWorkFolder (const juce::String& stem)
{
    const auto operations = projectOperationsDirectory();

    if (! createPrivateDirectory (operations))
        return std::nullopt;

    const auto folder = uniqueWorkDirectory (operations, stem);

    // Unlike the helper, this fails when anything already holds the name, a link included.
    if (::mkdir (folder.getFullPathName().toRawUTF8(), 0700) != 0)
        return std::nullopt;

    return folder;
}

} // namespace qo::project
