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
        if (const auto* cacheHome = std::getenv ("XDG_CACHE_HOME"); cacheHome != nullptr && cacheHome[0] == '/')
            return juce::File (juce::String::fromUTF8 (cacheHome));

        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache");
    }

    bool makeDirectoryWithAncestors (const juce::File& folder)
    {
        const auto path = folder.getFullPathName().toStdString();
        struct stat info = {};

        if (::stat (path.c_str(), &info) == 0)
            return S_ISDIR (info.st_mode);

        const auto parent = folder.getParentDirectory();

        if (parent != folder && ! makeDirectoryWithAncestors (parent))
            return false;

        return ::mkdir (path.c_str(), 0700) == 0 || errno == EEXIST;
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

bool createPrivateDirectory (const juce::File& folder)
{
    if (folder.getFullPathName().isEmpty() || ! makeDirectoryWithAncestors (folder))
        return false;

    const auto path = folder.getFullPathName().toStdString();
    struct stat info = {};

    // lstat: a link planted at the name must not redirect the work files elsewhere.
    if (::lstat (path.c_str(), &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != ::geteuid())
        return false;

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

    if (::mkdir (folder.getFullPathName().toRawUTF8(), 0700) != 0)
        return std::nullopt;

    return folder;
}

} // namespace qo::project
