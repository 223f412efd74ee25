// The BROWSER page on a folder of 10,000 audio files and 200 folders, the page at 1600 x 1000:
// opening the folder (its row or slot tab) to the painted list, read from disk and kept, a search
// keystroke to the repainted list, an arrow step and a wheel step (three rows) each with their
// paint, and the memory the listing takes beyond an empty folder's ("extraMB"). Goals: open
// under 100 ms, keystroke under 16 ms, arrow and wheel steps under 8 ms, under 30 MB.
#include "bench/MessageThreadBenchmarkMain.h"
#include "desktop/browser/DesktopBrowserWorkspace.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "ui/theme/ThemeSettings.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <fstream>
#include <malloc.h>
#include <unistd.h>

namespace
{
struct BigFolder
{
    BigFolder()
    {
        root.createDirectory();
        big.createDirectory();
        empty.createDirectory();

        for (int i = 0; i < 200; ++i)
            big.getChildFile ("Kit " + juce::String (i).paddedLeft ('0', 3)).createDirectory();

        for (int i = 0; i < 10000; ++i)
            big.getChildFile ("take " + juce::String (i).paddedLeft ('0', 5) + (i % 3 == 0 ? ".WAV" : ".wav")).create();
    }

    ~BigFolder() { root.deleteRecursively(); }

    /** In the future: read at every listing; an hour back: kept. */
    void setReadEveryTime (bool everyTime) const
    {
        big.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::hours (everyTime ? 1.0 : -1.0));
    }

    juce::File root =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qo-browser-bench", "");
    juce::File big = root.getChildFile ("Big");
    juce::File empty = root.getChildFile ("Empty");
};

const BigFolder& bigFolder()
{
    static const BigFolder folder;
    return folder;
}

double residentMegabytes()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double> (resident) * static_cast<double> (::sysconf (_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct Page
{
    Page() { page.setBounds (0, 0, 1600, 1000); }

    void paintList()
    {
        auto& list = page.getListViewport();
        benchmark::DoNotOptimize (list.createComponentSnapshot (list.getLocalBounds()));
    }

    qo::ui::ThemeSettings theme;
    qo::runtime::ProjectSession session{qo::domain::makeNewProjectWithEightGroups()};
    qo::desktop::DesktopBrowserWorkspace page{theme, session};
};
} // namespace

static void openFolder (benchmark::State& state)
{
    const auto& folder = bigFolder();
    const auto readEveryTime = state.range (0) != 0;
    folder.setReadEveryTime (readEveryTime);
    Page page;

    // The memory of the listing: the big folder against the empty one.
    page.page.openFolder (folder.empty);
    ::malloc_trim (0);
    const auto emptyMegabytes = residentMegabytes();
    page.page.openFolder (folder.big);
    page.paintList();
    const auto listedMegabytes = residentMegabytes();

    for (auto _ : state)
    {
        state.PauseTiming();
        page.page.openFolder (folder.empty);
        state.ResumeTiming();
        page.page.openFolder (folder.big);
        page.paintList();
    }

    state.counters["extraMB"] = listedMegabytes - emptyMegabytes;
    state.counters["entries"] = static_cast<double> (page.page.entries().size());
    state.SetLabel (readEveryTime ? "read from disk" : "kept listing");
}

static void searchKeystroke (benchmark::State& state)
{
    const auto& folder = bigFolder();
    folder.setReadEveryTime (false);
    Page page;
    page.page.openFolder (folder.big);
    auto& editor = page.page.getSearchEditor();
    int keystroke = 0;

    for (auto _ : state)
    {
        // What the editor's change message runs: "take 1" and "take 12" in turn.
        editor.setText (++keystroke % 2 == 0 ? "take 12" : "take 1", false);
        editor.onTextChange();
        page.paintList();
    }

    state.counters["entries"] = static_cast<double> (page.page.entries().size());
}

static void arrowStep (benchmark::State& state)
{
    const auto& folder = bigFolder();
    folder.setReadEveryTime (false);
    Page page;
    page.page.openFolder (folder.big);
    const auto last = static_cast<int> (page.page.entries().size()) - 1;

    for (auto _ : state)
    {
        if (page.page.getSelectedIndex() >= last)
            page.page.selectEntry (0, false);

        page.page.handleBrowserKey (juce::KeyPress (juce::KeyPress::downKey));
        page.paintList();
    }
}

static void wheelStep (benchmark::State& state)
{
    const auto& folder = bigFolder();
    folder.setReadEveryTime (false);
    Page page;
    page.page.openFolder (folder.big);
    auto& viewport = page.page.getListViewport();
    const auto bottom = viewport.getViewedComponent()->getHeight() - viewport.getViewHeight();

    for (auto _ : state)
    {
        const auto next = viewport.getViewPositionY() + 3 * qo::desktop::browserRowPitch;
        viewport.setViewPosition (0, next > bottom ? 0 : next);
        page.paintList();
    }
}

BENCHMARK (openFolder)->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (searchKeystroke)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (arrowStep)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (wheelStep)->Unit (benchmark::kMillisecond)->UseRealTime();

// The page belongs to the message thread; this program's main thread is it.
int main (int argc, char** argv)
{
    return qo::bench::runOnMessageThread (argc, argv);
}
