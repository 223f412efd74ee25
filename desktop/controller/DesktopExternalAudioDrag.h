#pragma once

#include "domain/PadTrackId.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace qo::desktop
{

/** What is dragged out of the player: a song audio clip, a bounce of the song selection or
    one pad's render. */
struct DesktopExternalAudioDragDescription
{
    enum class Kind
    {
        timelineAudioClip,
        timelineBounce,
        padRender,
    };

    Kind kind = Kind::timelineAudioClip;
    std::uint64_t audioClipId = 0;
    domain::PadTrackId padTrackId;
    /** The name the dragged file carries (cleaned). */
    juce::String displayName;
};

/** The outcome of rendering a dragged item to a temporary file. */
struct DesktopDragRenderResult
{
    bool succeeded = false;
    juce::File file;
    juce::String message;
};

/** Renders a dragged item to a temporary audio file (the offline renderer's job). Message
    thread. */
class DesktopDragAudioRenderer
{
public:
    virtual ~DesktopDragAudioRenderer() = default;
    virtual DesktopDragRenderResult renderDraggedAudioToFile (const DesktopExternalAudioDragDescription& drag) = 0;
};

/** The files to hand the operating system's drag, or none. */
struct DesktopExternalAudioDrag
{
    juce::StringArray files;
    bool succeeded = false;
};

/**
    The temporary files of drags out of the player. `prepare` renders the
    dragged item, moves the file into the private folder "QO Studio Drag
    Exports" (0700) under the item's cleaned name with ".wav", and remembers
    it with its time; `purge` deletes those older than five minutes (all when
    forced); the controller's timer runs it every five seconds. Files the
    receiving program may still read stay that long.

    Failures are logged with "QO Studio external audio drag: " and answer no
    files. Message thread only.
*/
class DesktopExternalAudioDragExports
{
public:
    static constexpr double purgeIntervalMilliseconds = 5000.0;
    static constexpr double fileLifetimeMilliseconds = 300000.0;
    static constexpr const char* logPrefix = "QO Studio external audio drag: ";

    DesktopExternalAudioDragExports (juce::File folder, std::function<double()> nowMilliseconds);

    /** Without a renderer nothing can be dragged out. */
    void setRenderer (DesktopDragAudioRenderer* renderer) noexcept { dragRenderer = renderer; }

    DesktopExternalAudioDrag prepare (const DesktopExternalAudioDragDescription& drag);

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
    juce::File registerDragExportFile (const juce::File& rendered, const juce::String& displayName);

    const juce::File folder;
    const std::function<double()> now;
    DesktopDragAudioRenderer* dragRenderer = nullptr;
    std::vector<Entry> dragExportFiles;
    double lastPurgeMilliseconds = 0.0;
};

} // namespace qo::desktop
