#include "desktop/browser/DesktopBrowserWorkspace.h"

#include "desktop/settings/DesktopSettingsStore.h"

// The page's tag state: the tags available, each file's tags, pruning at every listing, the
// stored keys and the state an undo step puts back. Message thread.
namespace qo::desktop
{

namespace
{
    constexpr const char* customTagsKey = "desktopBrowser.customTags";
    constexpr const char* removedDefaultTagsKey = "desktopBrowser.removedDefaultTags";
    constexpr const char* audioTagsKey = "desktopBrowser.audioTags";
} // namespace

juce::StringArray DesktopBrowserWorkspace::getAvailableAudioTags() const
{
    return availableAudioTags (removedDefaultTags, customTags);
}

const DesktopBrowserWorkspace::TagAssignment*
DesktopBrowserWorkspace::findTagAssignment (const juce::String& path) const
{
    for (const auto& assignment : tagAssignments)
        if (assignment.path == path)
            return &assignment;

    return nullptr;
}

juce::StringArray DesktopBrowserWorkspace::getTagsForFile (const juce::String& path) const
{
    const auto* assignment = findTagAssignment (path);
    return assignment != nullptr ? assignment->tags : juce::StringArray();
}

bool DesktopBrowserWorkspace::pruneTagAssignments()
{
    if (! pruneTagAssignmentsTo (tagAssignments, getAvailableAudioTags()))
        return false;

    storeAudioTagAssignments();
    return true;
}

DesktopBrowserWorkspace::BrowserTagState DesktopBrowserWorkspace::getTagState() const
{
    return {customTags, removedDefaultTags, activeTagFilters, tagAssignments};
}

bool DesktopBrowserWorkspace::applyTagState (BrowserTagState state)
{
    customTags = std::move (state.customTags);
    removedDefaultTags = std::move (state.removedDefaultTags);
    activeTagFilters = std::move (state.activeTagFilters);
    tagAssignments = std::move (state.tagAssignments);
    storeTagState();
    rebuildTagChips();
    rebuildEntries();
    resized();
    repaint();
    return true;
}

void DesktopBrowserWorkspace::storeAudioTagAssignments()
{
    auto* file = settings != nullptr ? settings->getUserSettings() : nullptr;

    if (file == nullptr)
        return;

    juce::StringArray lines;

    for (const auto& assignment : tagAssignments)
        if (assignment.path.isNotEmpty() && ! assignment.tags.isEmpty())
            lines.add (assignment.path + "\t" + assignment.tags.joinIntoString (","));

    file->setValue (audioTagsKey, lines.joinIntoString ("\n"));
    DesktopSettingsStore::saveIfNeeded (*settings);
}

void DesktopBrowserWorkspace::storeTagState()
{
    auto* file = settings != nullptr ? settings->getUserSettings() : nullptr;

    if (file == nullptr)
        return;

    juce::StringArray custom;

    for (const auto& tag : customTags)
        custom.add (tag);

    file->setValue (customTagsKey, custom.joinIntoString ("\n"));
    file->setValue (removedDefaultTagsKey, removedDefaultTags.joinIntoString ("\n"));
    DesktopSettingsStore::saveIfNeeded (*settings);
    storeAudioTagAssignments();
}

void DesktopBrowserWorkspace::rebuildTagChips() {}

void DesktopBrowserWorkspace::repaintTagChips()
{
    tagContent.repaint();
}

} // namespace qo::desktop
