#include "desktop/browser/BrowserTagAnalysis.h"

#include "desktop/browser/BrowserEntry.h"
#include "desktop/browser/BrowserTagMatching.h"
#include "desktop/browser/BrowserTagStorage.h"

#include <dirent.h>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <utility>
#include <vector>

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
            : matcher (tagsToFind)
            , shouldStop (stop)
        {
        }

        /** False once asked to stop. */
        bool walk (const juce::String& folderPath)
        {
            FolderIdentity identity;

            // A folder met again through a link is walked once: links that lead back into the
            // tree end there.
            if (! identityOf (folderPath, identity) || ! seen.insert (identity).second)
                return true;

            // The folder is closed again before any subfolder is walked: a deep tree holds one
            // open directory at a time, not one per level.
            std::vector<juce::String> subfolders;

            if (! readFolder (folderPath, subfolders))
                return false;

            for (const auto& subfolder : subfolders)
                if (! walk (subfolder))
                    return false;

            return true;
        }

        FolderTagAnalysis result;

    private:
        /** Takes the folder's files as `readdir` meets them and gathers its subfolders; false once
            asked to stop. */
        bool readFolder (const juce::String& folderPath, std::vector<juce::String>& subfolders)
        {
            auto* directory = ::opendir (folderPath.toRawUTF8());

            if (directory == nullptr)
                return true;

            const auto prefix = folderPath.endsWithChar ('/') ? folderPath : folderPath + "/";
            auto going = true;

            while (const auto* entry = ::readdir (directory))
            {
                if (shouldStop != nullptr && shouldStop())
                {
                    going = false;
                    break;
                }

                const std::string_view name (entry->d_name);

                if (name == "." || name == "..")
                    continue;

                auto path = prefix + juce::String::fromUTF8 (entry->d_name);
                auto kind = entry->d_type;

                // Links are followed; an entry of unknown type is asked for.
                if (kind == DT_LNK || kind == DT_UNKNOWN)
                {
                    struct stat info
                    {
                    };
                    kind = ::stat (path.toRawUTF8(), &info) != 0 ? DT_UNKNOWN
                           : S_ISDIR (info.st_mode)              ? DT_DIR
                                                                 : DT_REG;
                }

                if (kind == DT_DIR)
                    subfolders.push_back (std::move (path));
                else if (kind == DT_REG)
                    take (juce::File (path));
            }

            ::closedir (directory);
            return going;
        }

        void take (const juce::File& file)
        {
            if (! isBrowserAudioFileName (file.getFileName()) || ! isStorableTagPath (file.getFullPathName()))
                return;

            if (auto found = matcher.tagsFor (file.getFileNameWithoutExtension()); ! found.isEmpty())
                result.found.push_back ({file.getFullPathName(), std::move (found)});
        }

        TagNameMatcher matcher;
        const std::function<bool()>& shouldStop;
        std::set<FolderIdentity> seen;
    };
} // namespace

FolderTagAnalysis analyseFolderTags (const juce::File& folder, const juce::StringArray& tags,
                                     const std::function<bool()>& shouldStop)
{
    FolderWalk walk (tags, shouldStop);
    walk.result.interrupted = ! walk.walk (folder.getFullPathName());
    return std::move (walk.result);
}

} // namespace qo::desktop
