#pragma once

#include "runtime/render/TimelineRenderRecords.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <vector>

namespace qo::desktop
{

/** The files to hand the operating system's drag, or none. */
struct DesktopExternalAudioDrag
{
    juce::StringArray files;
    bool succeeded = false;
};

/** The name a dragged render's file carries, without ".wav": the label trimmed, a final
    ".wav" (any case) dropped, only letters, digits, space and - _ ( ) . kept, trimmed again,
    "QO Studio Drag" when nothing is left, at most 80 characters. Pure. */
juce::String dragExportFileName (const juce::String& label);

/**
    The temporary files of drags out of the player. `prepare` renders the
    dragged song audio clip, song bounce or pad (the drag's description, as
    the window's drags carry it), copies the render into the private folder
    "QO Studio Drag Exports" under its cleaned name with ".wav" (a free name:
    "BOUNCE.wav", "BOUNCE(2).wav"), and remembers it with its time; `purge`
    deletes those 300000 ms old or older (all when forced); the controller's
    timer runs it every five seconds. Files the receiving program may still
    read stay that long.

    The folder in the shared temporary folder is used only while it is a real
    folder (no link) of this user's, private (0700); otherwise the files go to
    a fresh private folder of their own.

    Failures are logged with "QO Studio external audio drag: " and answer no
    files. Message thread only.
*/
class DesktopExternalAudioDragExports
{
public:
    static constexpr double purgeIntervalMilliseconds = 5000.0;
    static constexpr double fileLifetimeMilliseconds = 300000.0;
    static constexpr const char* logPrefix = "QO Studio external audio drag: ";
    static constexpr const char* notAvailable = "Dragged audio source is not available.";

    /** The render of a drag description: nothing for a description of no audio. */
    using Renderer =
        std::function<std::optional<runtime::TimelineAudioClipRenderResult> (const juce::var& description)>;

    DesktopExternalAudioDragExports (juce::File folder, std::function<double()> nowMilliseconds);
    /** Deletes every file still remembered. */
    ~DesktopExternalAudioDragExports();

    /** Without a renderer nothing can be dragged out. */
    void setRenderer (Renderer rendererToUse) { renderer = std::move (rendererToUse); }

    DesktopExternalAudioDrag prepare (const juce::var& description);

    /** Deletes the expired files; `force` deletes every remembered file. */
    void purge (bool force);
    /** The timer's purge: at most every five seconds. */
    void purgeWhenDue();

    struct Entry
    {
        juce::File file;
        double createdMilliseconds = 0.0;
    };
    const std::vector<Entry>& getFiles() const noexcept { return dragExportFiles; }

    /** The folder under the system's temporary folder. */
    static juce::File defaultFolder();

private:
    /** The folder the files go to: the given one while it is safe, else a private one. */
    juce::File privateFolder();
    juce::File moveIntoFolder (const juce::File& rendered, const juce::String& label);

    const juce::File folder;
    juce::File fallbackFolder;
    const std::function<double()> now;
    Renderer renderer;
    std::vector<Entry> dragExportFiles;
    double lastPurgeMilliseconds = 0.0;
};

} // namespace qo::desktop
