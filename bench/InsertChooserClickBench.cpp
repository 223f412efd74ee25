// A click on the gain fixture's row of the ADD INSERT chooser, to its editor window shown: the
// player's controller over a fake audio device (48 kHz, 512 frames) with the fixture in ~/.vst3
// and in the known list as its scan child describes it; the chooser shown for GROUP A with its
// VST section open and painted (not timed), then the press and release on the row, which adds the
// insert as one undo step, primes it and opens its window, all on the message thread (Xvfb: the
// window is real). Measured until the window is visible:
//  - with its probe child: each iteration a new player, so the host knows no verdict yet
//    (goal under 1.5 s);
//  - with the verdict cached: one player, the fixture added once before; each iteration adds
//    it again (goal under 150 ms).
#include "bench/FakeDevicePlayerServices.h"
#include "bench/MessageThreadBenchmarkMain.h"
#include "desktop/controller/DesktopPlayerComponent.h"
#include "desktop/controller/DesktopPlayerComponentImpl.h"
#include "desktop/diagnostics/DesktopDiagnosticsService.h"
#include "desktop/plugins/DesktopExternalPluginHostImpl.h"
#include "desktop/plugins/PluginEditorWindow.h"
#include "desktop/plugins/probing/PluginChildRunner.h"
#include "desktop/plugins/scanning/PluginScanSettings.h"
#include "desktop/settings/DesktopSettingsStore.h"
#include "runtime/PerformanceStatusProvider.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TestHome.h"
#include "tests/support/UiEvents.h"
#include "ui/platform/X11WindowManagerAtoms.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace
{
using namespace qo::desktop;
using Clock = std::chrono::steady_clock;

const juce::File childExecutable{QO_PLUGIN_PROBE_CHILD};

juce::File home()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

/** The fixture copied into ~/.vst3 and the known list its scan child's description makes;
    null when the scan failed. Once per program. */
const juce::XmlElement* knownList()
{
    static const auto list = []() -> std::unique_ptr<juce::XmlElement>
    {
        const auto installed = home().getChildFile (".vst3/QoGainFixture.vst3");
        installed.getParentDirectory().createDirectory();
        juce::File (QO_GAIN_FIXTURE_BUNDLE).copyDirectoryTo (installed);

        const auto result = home().getChildFile ("scan.xml");
        runPluginChild (childExecutable,
                        {"--qostudio-scan-vst3", installed.getFullPathName(), result.getFullPathName()}, {});
        const auto xml = juce::parseXML (result);
        result.deleteFile();

        if (xml == nullptr || xml->getChildByName ("PLUGIN") == nullptr)
            return nullptr;

        juce::PluginDescription description;
        description.loadFromXml (*xml->getChildByName ("PLUGIN"));
        juce::KnownPluginList known;
        known.addType (description);
        return known.createXml();
    }();

    return list.get();
}

/** The player over a fake device, its settings holding the known list, its probe child the
    bench's own. */
struct Player
{
    Player()
    {
        DesktopSettingsStore::configure (properties, productFolder);
        properties.getUserSettings()->setValue (PluginScanSettings::knownListKey, knownList());

        auto services = qo::bench::fakeDevicePlayerServices();
        services.pluginHost.childExecutable = childExecutable;
        player =
            std::make_unique<DesktopPlayerComponent> (properties, statusProvider, diagnostics, std::move (services));
        player->setBounds (0, 0, DesktopPlayerComponent::initialWidth, DesktopPlayerComponent::initialHeight);
    }

    ~Player()
    {
        player.reset();
        qo::test::drainPostedMessages();
        properties.closeFiles();
        root.deleteRecursively();
    }

    DesktopPlayerComponent::Impl& controller() { return player->getController(); }

    /** ADD INSERT for GROUP A, its VST section open and painted; the centre of the fixture's
        row, or nothing when the chooser does not list it. */
    std::optional<juce::Point<float>> showChooser()
    {
        auto& chooser = controller().getInsertEffectChooser();
        controller().showInsertEffectChooser (qo::runtime::MixerInsertTarget::forGroup (1), "GROUP A");
        chooser.setPluginExpanded (true);
        juce::Graphics g (image);
        chooser.paint (g);

        if (chooser.getPluginHits().size() != 1)
            return std::nullopt;

        return chooser.getPluginHits().front().first.getCentre().toFloat();
    }

    std::size_t groupInsertCount()
    {
        return controller().getSession().findInsertChain (qo::runtime::MixerInsertTarget::forGroup (1))->size();
    }

    /** Clicks the row; the milliseconds until the new insert's window shows, or a negative
        number when no window of a new insert shows. */
    double clickToWindow (juce::Point<float> row)
    {
        const auto before = groupInsertCount();
        const auto start = Clock::now();
        qo::test::clickAt (controller().getInsertEffectChooser(), row);
        const auto elapsed = std::chrono::duration<double, std::milli> (Clock::now() - start).count();

        if (groupInsertCount() != before + 1)
            return -1.0;

        const auto& id =
            controller().getSession().findInsertChain (qo::runtime::MixerInsertTarget::forGroup (1))->back().id;
        const auto* window = controller().getPluginHost().getImpl().findEditorWindow (id);
        return window != nullptr && window->isVisible() ? elapsed : -1.0;
    }

    juce::File root = juce::File::createTempFile ("chooser-click-bench");
    juce::File productFolder = root.getChildFile ("QO Studio");
    juce::ApplicationProperties properties;
    DesktopDiagnosticsService diagnostics{DesktopDiagnosticsEnvironment{productFolder, {}}};
    qo::runtime::PerformanceStatusProvider statusProvider;
    std::unique_ptr<DesktopPlayerComponent> player;
    juce::Image image{juce::Image::ARGB, DesktopPlayerComponent::initialWidth, DesktopPlayerComponent::initialHeight,
                      true, juce::SoftwareImageType()};
};

bool fixtureKnown (benchmark::State& state)
{
    if (knownList() == nullptr)
    {
        state.SkipWithError ("the gain fixture was not scanned");
        return false;
    }

    return true;
}
} // namespace

/** Each iteration a new player (not timed): the click runs the probe child. */
static void ChooserClickToGainWindowWithProbe (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;

    if (! fixtureKnown (state))
        return;

    for (auto _ : state)
    {
        state.PauseTiming();
        auto player = std::make_unique<Player>();
        const auto row = player->showChooser();
        state.ResumeTiming();

        const auto elapsed = row.has_value() ? player->clickToWindow (*row) : -1.0;

        if (elapsed < 0.0)
        {
            state.SkipWithError ("the click showed no window of a new insert");
            return;
        }

        state.SetIterationTime (elapsed / 1000.0);
        state.PauseTiming();
        player.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (ChooserClickToGainWindowWithProbe)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);

/** One player whose host remembers the verdict of a first click (not timed). */
static void ChooserClickToGainWindowCached (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;

    if (! fixtureKnown (state))
        return;

    Player player;

    if (const auto row = player.showChooser(); ! row.has_value() || player.clickToWindow (*row) < 0.0)
    {
        state.SkipWithError ("the first click showed no window");
        return;
    }

    for (auto _ : state)
    {
        // The previous window's pending destroy and the chooser's paint, not timed.
        qo::test::drainPostedMessages();
        const auto row = player.showChooser();
        const auto elapsed = row.has_value() ? player.clickToWindow (*row) : -1.0;

        if (elapsed < 0.0)
        {
            state.SkipWithError ("the click showed no window of a new insert");
            return;
        }

        state.SetIterationTime (elapsed / 1000.0);
    }
}
BENCHMARK (ChooserClickToGainWindowCached)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (10);

int main (int argc, char** argv)
{
    // The fixture goes into ~/.vst3 (a plug-in folder the host accepts) of a private home.
    qo::test::installTemporaryHome();
    // The editor windows are real: on a bare X server (Xvfb, no window manager) the protocol
    // atoms JUCE looks up must exist before its first window, or the server ends the program.
    qo::ui::prepareX11WindowManagerAtoms();
    return qo::bench::runOnMessageThread (argc, argv);
}
