#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/*
    An audio file dragged from the sample browser's list inside the window:
    {"type": "qostudio.browserAudioFile", "path": the file's full path}. The
    pads pages and the song page's track area take it as they take the same
    file dropped from the system's file manager; once the pointer leaves the
    window the controller hands the file to the system's own drag. Pure
    functions; message thread in practice.
*/
namespace qo::ui
{

inline constexpr const char* browserAudioFileDragType = "qostudio.browserAudioFile";

juce::var makeBrowserAudioFileDragDescription (const juce::File& file);

/** The file of such a description (an absolute path), or nothing. Nothing is read from disk. */
std::optional<juce::File> browserAudioFileFromDragDescription (const juce::var& description);

} // namespace qo::ui
