/*
 * Recognises draggable audio by trying three description readers in turn, and builds the callback
 * that turns such a description into a file drag. That callback doesn't repeat the check: it goes
 * by what `prepareFile` returns.
 */
#include "desktop/controller/EditorAudioDragCallbacks.h"

#include "desktop/timeline/drags/TimelineDragPayloads.h"

namespace qo::desktop
{

bool isExternalAudioDragDescription (const juce::var& description)
{
    return timelineAudioClipDragFromDescription (description).has_value() ||
           timelineBounceDragFromDescription (description).has_value() ||
           padTimelineRenderDragFromDescription (description).has_value();
}

std::function<bool (const juce::var&, juce::Component&)> makeEditorAudioDragStart (EditorAudioDragContext context)
{
    // Filled in before the lambda copies the context, so the returned callback can call
    // `performFileDrag` without a check.
    if (context.performFileDrag == nullptr)
        context.performFileDrag = [] (const juce::StringArray& files, juce::Component& source)
        {
            // The receiving plug-in may copy the file; the export folder keeps it for five minutes.
            return juce::DragAndDropContainer::performExternalDragDropOfFiles (files, false, &source, nullptr);
        };

    return [context] (const juce::var& description, juce::Component& source)
    {
        const auto drag =
            context.prepareFile != nullptr ? context.prepareFile (description) : DesktopExternalAudioDrag{};

        if (! drag.succeeded || drag.files.isEmpty())
            return false;

        // Comes after the file check, so a failed render leaves the windows alone.
        if (context.holdEditorWindows != nullptr)
            context.holdEditorWindows();

        // Just the first file is dragged, even if the render lists more.
        return context.performFileDrag (juce::StringArray (drag.files[0]), source);
    };
}

} // namespace qo::desktop
