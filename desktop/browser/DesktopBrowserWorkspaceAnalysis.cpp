#include "desktop/browser/BrowserTagAnalysis.h"
#include "desktop/browser/BrowserTagMatching.h"
#include "desktop/browser/DesktopBrowserWorkspace.h"

// Tag analysis: a folder's audio files tagged from their names on the page's one-thread pool,
// the result merged on the message thread as one undo step. Message thread, but for the job.
namespace qo::desktop
{

/** The walk of one folder on the page's pool. It reads only its own copies and the disk, and
    hands its result to the message thread, where it is dropped once the page is going or gone. */
class DesktopBrowserWorkspace::AnalyzeTagsJob final : public juce::ThreadPoolJob
{
public:
    AnalyzeTagsJob (DesktopBrowserWorkspace& page, juce::File folderToWalk, juce::StringArray tagsToFind)
        : juce::ThreadPoolJob ("Browser analyze tags")
        , safePage (&page)
        , folder (std::move (folderToWalk))
        , tags (std::move (tagsToFind))
        , pageAlive (page.alive)
    {
    }

    JobStatus runJob() override
    {
        auto analysis = analyseFolderTags (folder, tags, [this] { return shouldExit(); });

        // An interrupted walk posts nothing.
        if (analysis.interrupted)
            return jobHasFinished;

        juce::MessageManager::callAsync (
            [safe = safePage, weakAlive = pageAlive, found = std::move (analysis.found)]() mutable
            {
                const auto flag = weakAlive.lock();

                if (flag == nullptr || ! flag->load() || safe == nullptr)
                    return;

                safe->applyAnalyzedTags (std::move (found));
            });

        return jobHasFinished;
    }

private:
    juce::Component::SafePointer<DesktopBrowserWorkspace> safePage;
    juce::File folder;
    juce::StringArray tags;
    std::weak_ptr<std::atomic<bool>> pageAlive;
};

void DesktopBrowserWorkspace::startTagAnalysis (const juce::File& folder)
{
    if (! folder.isDirectory() || analysisRunning)
        return;

    analysisRunning = true;

    if (analysisPool == nullptr)
        analysisPool = std::make_unique<juce::ThreadPool> (1);

    analysisPool->addJob (new AnalyzeTagsJob (*this, folder, getAvailableAudioTags()), true);
}

void DesktopBrowserWorkspace::applyAnalyzedTags (std::vector<TagAssignment> found)
{
    const auto before = getTagState();
    mergeFoundTags (tagAssignments, found);
    analysisRunning = false;
    storeAudioTagAssignments();
    const auto after = getTagState();
    rebuildEntries();
    repaint();
    recordBrowserTagUndo (before, after, "Analyze browser tags");
}

} // namespace qo::desktop
