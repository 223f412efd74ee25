#include "desktop/browser/BrowserTagAnalysis.h"

#include "desktop/browser/BrowserEntry.h"
#include "desktop/browser/BrowserTagMatching.h"
#include "desktop/browser/BrowserTagStorage.h"

#include <set>
#include <sys/stat.h>
#include <utility>

namespace qo::desktop
{

namespace
{
    using FolderIdentity = std::pair<std::uint64_t, std::uint64_t>;

    /** The folder as the file system knows it (device, inode), following links. */
    bool identityOf (const juce::File& folder, FolderIdentity& identity)
    {
        struct stat info
        {
        };

        if (::stat (folder.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode))
            return false;

        identity = {static_cast<std::uint64_t> (info.st_dev), static_cast<std::uint64_t> (info.st_ino)};
        return true;
    }

    class FolderWalk
    {
    public:
        FolderWalk (const juce::StringArray& tagsToFind, const std::function<bool()>& stop)
            : tags (tagsToFind)
            , shouldStop (stop)
        {
        }

        /** False once asked to stop. */
        bool walk (const juce::File& folder)
        {
            FolderIdentity identity;

            // A folder met again through a link is walked once: links that lead back into the
            // tree end there.
            if (! identityOf (folder, identity) || ! seen.insert (identity).second)
                return true;

            for (const auto& entry : juce::RangedDirectoryIterator (
                     folder, false, "*", juce::File::findFilesAndDirectories, juce::File::FollowSymlinks::yes))
            {
                if (shouldStop != nullptr && shouldStop())
                    return false;

                const auto file = entry.getFile();

                if (entry.isDirectory())
                {
                    if (! walk (file))
                        return false;

                    continue;
                }

                if (! isBrowserAudioFileName (file.getFileName()))
                    continue;

                const auto path = file.getFullPathName();

                if (! isStorableTagPath (path))
                    continue;

                if (auto found = tagsForFileName (file.getFileNameWithoutExtension(), tags); ! found.isEmpty())
                    result.found.push_back ({path, std::move (found)});
            }

            return true;
        }

        FolderTagAnalysis result;

    private:
        const juce::StringArray& tags;
        const std::function<bool()>& shouldStop;
        std::set<FolderIdentity> seen;
    };
} // namespace

FolderTagAnalysis analyseFolderTags (const juce::File& folder, const juce::StringArray& tags,
                                     const std::function<bool()>& shouldStop)
{
    FolderWalk walk (tags, shouldStop);
    walk.result.interrupted = ! walk.walk (folder);
    return std::move (walk.result);
}

} // namespace qo::desktop
