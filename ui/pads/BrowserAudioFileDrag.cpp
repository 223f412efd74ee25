/*
 * Packs a file's path into a tagged drag description and turns such a description back into a
 * file, giving nothing when the tag or an absolute path is missing.
 */
#include "ui/pads/BrowserAudioFileDrag.h"

namespace qo::ui
{

juce::var makeBrowserAudioFileDragDescription (const juce::File& file)
{
    // The returned var holds a counted reference, so the object is not deleted here.
    auto* object = new juce::DynamicObject();
    object->setProperty ("type", browserAudioFileDragType);
    object->setProperty ("path", file.getFullPathName());
    return juce::var (object);
}

std::optional<juce::File> browserAudioFileFromDragDescription (const juce::var& description)
{
    if (! description.isObject() || description.getProperty ("type", {}).toString() != browserAudioFileDragType)
        return std::nullopt;

    const auto path = description.getProperty ("path", {});

    if (! path.isString() || ! juce::File::isAbsolutePath (path.toString()))
        return std::nullopt;

    return juce::File (path.toString());
}

} // namespace qo::ui
