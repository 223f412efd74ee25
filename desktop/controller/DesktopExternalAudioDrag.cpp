#include "desktop/controller/DesktopExternalAudioDrag.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace qo::desktop
{

namespace
{
    /** A real folder (not a link to one) of this user's that only this user may enter. */
    bool isPrivateFolderOfOurs (const juce::File& folder)
    {
        struct stat facts
        {
        };

        if (::lstat (folder.getFullPathName().toRawUTF8(), &facts) != 0)
            return false;

        return S_ISDIR (facts.st_mode) && facts.st_uid == ::geteuid() && (facts.st_mode & 0777) == 0700;
    }

    /** Made with mode 0700 from the start; false when it exists already or cannot be made. */
    bool makePrivateFolder (const juce::File& folder)
    {
        return ::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0;
    }
} // namespace

juce::String dragExportFileName (const juce::String& label)
{
    auto name = label.trim();

    if (name.endsWithIgnoreCase (".wav"))
        name = name.dropLastCharacters (4);

    name = name.retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -_().").trim();

    if (name.isEmpty())
        name = "QO Studio Drag";

    return name.substring (0, 80);
}

DesktopExternalAudioDragExports::DesktopExternalAudioDragExports (juce::File folderToUse,
                                                                  std::function<double()> nowMilliseconds)
    : folder (std::move (folderToUse))
    , now (std::move (nowMilliseconds))
{
}

DesktopExternalAudioDragExports::~DesktopExternalAudioDragExports()
{
    purge (true);

    // A private folder of this run's own goes with its files.
    if (fallbackFolder != juce::File() &&
        fallbackFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0)
        fallbackFolder.deleteFile();
}

juce::File DesktopExternalAudioDragExports::defaultFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("QO Studio Drag Exports");
}

DesktopExternalAudioDrag DesktopExternalAudioDragExports::prepare (const juce::var& description)
{
    auto result = renderer != nullptr ? renderer (description) : std::nullopt;

    if (! result.has_value())
        result = runtime::TimelineAudioClipRenderResult{false, {}, {}, notAvailable};

    if (! result->success || ! result->file.existsAsFile())
    {
        juce::Logger::writeToLog (logPrefix +
                                  (result->error.isNotEmpty() ? result->error : juce::String ("Render failed.")));
        return {};
    }

    purge (false);
    const auto file = moveIntoFolder (result->file, result->label);
    dragExportFiles.push_back ({file, now()});
    return {juce::StringArray (file.getFullPathName()), true};
}

juce::File DesktopExternalAudioDragExports::privateFolder()
{
    // The shared temporary folder's name may have been taken by another user, or be a link
    // planted to make us write elsewhere: then a fresh folder only we can enter.
    if (isPrivateFolderOfOurs (folder) || (makePrivateFolder (folder) && isPrivateFolderOfOurs (folder)))
        return folder;

    if (fallbackFolder != juce::File() && isPrivateFolderOfOurs (fallbackFolder))
        return fallbackFolder;

    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const auto candidate = folder.getSiblingFile (
            folder.getFileName() + "-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));

        if (makePrivateFolder (candidate) && isPrivateFolderOfOurs (candidate))
            return fallbackFolder = candidate;
    }

    return {};
}

juce::File DesktopExternalAudioDragExports::moveIntoFolder (const juce::File& rendered, const juce::String& label)
{
    const auto target = privateFolder();

    // Without a folder of ours the render is dragged from where it was made.
    if (target == juce::File())
        return rendered;

    const auto file = target.getNonexistentChildFile (dragExportFileName (label), ".wav", true);

    if (! rendered.copyFileTo (file))
        return rendered;

    rendered.deleteFile();
    return file;
}

void DesktopExternalAudioDragExports::purgeWhenDue()
{
    const auto time = now();

    if (lastPurgeMilliseconds > 0.0 && time - lastPurgeMilliseconds < purgeIntervalMilliseconds)
        return;

    lastPurgeMilliseconds = time;
    purge (false);
}

void DesktopExternalAudioDragExports::purge (bool force)
{
    const auto time = now();
    const auto expired = [force, time] (const Entry& entry)
    { return force || time - entry.createdMilliseconds >= fileLifetimeMilliseconds; };

    for (const auto& entry : dragExportFiles)
        if (expired (entry))
            entry.file.deleteFile();

    dragExportFiles.erase (std::remove_if (dragExportFiles.begin(), dragExportFiles.end(), expired),
                           dragExportFiles.end());
}

} // namespace qo::desktop
