// Tag analysis and the sample preview of the BROWSER page. A tree of 100 folders holding 10,000
// audio file names and 1,000 text files, with a link back to its root: the walk and match on the
// worker (goal: under 80 ms), and, with 10,000 assignments stored, the message thread's merge of
// what it found, the 10,000-line key and the list rebuilt (goal: under 40 ms). Then a row click on
// a 3-minute stereo WAV with the live engine set: the longest turn of the message loop until the
// preview plays ("maxStallMs", goal: under 50 ms).
#include "audio/engine/PadAuditionEngine.h"
#include "bench/MessageThreadBenchmarkMain.h"
#include "desktop/browser/BrowserSamplePreview.h"
#include "desktop/browser/BrowserTagAnalysis.h"
#include "desktop/browser/BrowserTagMatching.h"
#include "desktop/browser/BrowserTagStorage.h"
#include "desktop/browser/DesktopBrowserSamplePreviewPanel.h"
#include "desktop/browser/DesktopBrowserWorkspace.h"
#include "desktop/settings/DesktopSettingsStore.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "ui/theme/ThemeSettings.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>

namespace
{
const char* const names[] = {"kick", "snare", "hat", "bass", "piano", "pad", "vox", "fx riser", "tom", "ride"};

struct Tree
{
    Tree()
    {
        for (int folder = 0; folder < 100; ++folder)
        {
            const auto dir = root.getChildFile ("Folder " + juce::String (folder).paddedLeft ('0', 3));
            dir.createDirectory();

            for (int i = 0; i < 100; ++i)
                dir.getChildFile (juce::String (names[i % 10]) + " " + juce::String (i) + ".wav").create();

            for (int i = 0; i < 10; ++i)
                dir.getChildFile ("notes " + juce::String (i) + ".txt").create();
        }

        root.createSymbolicLink (root.getChildFile ("Folder 000/back to the top"), true);
    }

    ~Tree() { root.deleteRecursively(); }

    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("qo-browser-analysis-bench", "");
};

const Tree& tree()
{
    static const Tree made;
    return made;
}

const juce::StringArray tags{"KICK", "SNARE", "HIHAT", "BASS", "PIANO", "FX"};

std::vector<qo::desktop::TagAssignment> storedAssignments()
{
    std::vector<qo::desktop::TagAssignment> stored;

    for (int i = 0; i < 10000; ++i)
        stored.push_back ({"/elsewhere/sample " + juce::String (i) + ".wav", {"BASS"}});

    return stored;
}
} // namespace

static void walkAndMatch (benchmark::State& state)
{
    const auto& files = tree();
    std::size_t found = 0;

    for (auto _ : state)
        found = qo::desktop::analyseFolderTags (files.root, tags, {}).found.size();

    state.counters["tagged"] = static_cast<double> (found);
}

static void mergeStoreAndList (benchmark::State& state)
{
    const auto& files = tree();
    const auto found = qo::desktop::analyseFolderTags (files.root, tags, {}).found;
    const auto product = files.root.getSiblingFile ("qo-browser-analysis-bench-settings");
    juce::ApplicationProperties properties;
    qo::desktop::DesktopSettingsStore::configure (properties, product);
    qo::ui::ThemeSettings theme;
    qo::runtime::ProjectSession session{qo::domain::makeNewProjectWithEightGroups()};
    qo::desktop::DesktopBrowserWorkspace page (theme, session);
    page.setBounds (0, 0, 1600, 1000);
    page.setSettings (&properties);
    page.openFolder (files.root.getChildFile ("Folder 001"));
    const qo::desktop::BrowserTagState initial{{"FX"}, {}, {}, storedAssignments()};

    for (auto _ : state)
    {
        state.PauseTiming();
        page.applyTagState (initial);
        state.ResumeTiming();
        page.applyAnalyzedTags (found);
    }

    state.counters["assignments"] = static_cast<double> (page.getTagState().tagAssignments.size());
    properties.closeFiles();
    product.deleteRecursively();
}

static void rowClickOnALongFile (benchmark::State& state)
{
    const auto folder = tree().root.getSiblingFile ("qo-browser-preview-bench");
    folder.createDirectory();
    const auto file = folder.getChildFile ("three minutes.wav");

    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 2, 16, {}, 0));
        stream.release();
        juce::AudioBuffer<float> second (2, 44100);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < second.getNumSamples(); ++i)
                second.setSample (channel, i, 0.5f * std::sin (static_cast<float> (i) * 0.06f));

        for (int s = 0; s < 180; ++s)
            writer->writeFromAudioSampleBuffer (second, 0, second.getNumSamples());
    }

    qo::ui::ThemeSettings theme;
    qo::runtime::ProjectSession session{qo::domain::makeNewProjectWithEightGroups()};
    qo::audio::PadAuditionEngine engine (qo::audio::PadAuditionEngineOptions{0, 0});
    double longest = 0.0;

    for (auto _ : state)
    {
        // A page of its own each time: nothing of the file is decoded yet.
        qo::desktop::DesktopBrowserWorkspace page (theme, session);
        page.setBounds (0, 0, 1600, 1000);
        page.setAuditionEngine (&engine);
        page.openFolder (folder);
        auto& preview = dynamic_cast<qo::desktop::DesktopBrowserSamplePreviewPanel&> (page.getSamplePreview());

        const auto measure = [&longest] (const std::function<void()>& turn)
        {
            const auto start = std::chrono::steady_clock::now();
            turn();
            longest = std::max (
                longest, std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
        };

        measure ([&] { page.selectEntry (1, true); });

        while (preview.isLoading() || ! preview.isPlaying())
            measure ([] { juce::MessageManager::getInstance()->runDispatchLoopUntil (1); });

        page.stopSamplePreview();
    }

    state.counters["maxStallMs"] = longest;
    folder.deleteRecursively();
}

BENCHMARK (walkAndMatch)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (mergeStoreAndList)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (rowClickOnALongFile)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);

// The page belongs to the message thread; this program's main thread is it.
int main (int argc, char** argv)
{
    return qo::bench::runOnMessageThread (argc, argv);
}
