#include "desktop/controller/DesktopExternalAudioDrag.h"

#include <sys/stat.h>

#include <algorithm>

namespace qo::desktop
{

DesktopExternalAudioDragExports::DesktopExternalAudioDragExports (juce::File folderToUse,
                                                                  std::function<double()> nowMilliseconds)
    : folder (std::move (folderToUse))
    , now (std::move (nowMilliseconds))
{
}

juce::File DesktopExternalAudioDragExports::defaultFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("QO Studio Drag Exports");
}

DesktopExternalAudioDrag DesktopExternalAudioDragExports::prepare (const DesktopExternalAudioDragDescription& drag)
{
    const auto result = dragRenderer != nullptr
                            ? dragRenderer->renderDraggedAudioToFile (drag)
                            : DesktopDragRenderResult{false, {}, "audio rendering is not available"};

    if (! result.succeeded)
    {
        if (result.message.isNotEmpty())
            juce::Logger::writeToLog (logPrefix + result.message);

        return {};
    }

    if (! result.file.existsAsFile())
    {
        juce::Logger::writeToLog (juce::String (logPrefix) + "rendered file is missing");
        return {};
    }

    purge (false);
    const auto registered = registerDragExportFile (result.file, drag.displayName);

    if (registered == juce::File())
    {
        juce::Logger::writeToLog (juce::String (logPrefix) + "could not place the rendered file for the drag");
        return {};
    }

    dragExportFiles.push_back ({registered, now()});
    return {juce::StringArray (registered.getFullPathName()), true};
}

juce::File DesktopExternalAudioDragExports::registerDragExportFile (const juce::File& rendered,
                                                                    const juce::String& displayName)
{
    // Private: the rendered audio is the user's work.
    if (! folder.isDirectory() && ! folder.createDirectory())
        return {};

    ::chmod (folder.getFullPathName().toRawUTF8(), 0700);

    auto name = juce::File::createLegalFileName (displayName.trim());

    if (name.isEmpty())
        name = "QO Studio Audio";

    const auto target = folder.getChildFile (name + ".wav").getNonexistentSibling (false);

    if (rendered.moveFileTo (target) || rendered.copyFileTo (target))
        return target;

    return {};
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
    { return force || time - entry.createdMilliseconds > fileLifetimeMilliseconds; };

    for (const auto& entry : dragExportFiles)
        if (expired (entry))
            entry.file.deleteFile();

    dragExportFiles.erase (std::remove_if (dragExportFiles.begin(), dragExportFiles.end(), expired),
                           dragExportFiles.end());
}

} // namespace qo::desktop
