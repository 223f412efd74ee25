// The settings windows' live edits, through the player's controller over a fake audio device
// (48 kHz, 512 frames), on the message thread, in the software renderer:
//  - one movement in the colour editor's picker (the Desktop Lower Workspace Background role):
//    the theme set, every listener told, the palette stored, then the whole 1600 x 1000 window
//    repainted with the PADS page and its 128 pads behind the SETTINGS modal; goal under 16 ms
//    ("msPerPickerMove");
//  - one drag step of the METRONOME window's 1/4 ACCENT knob: the level applied, the engine's
//    metronome setters called and the window repainted; goal under 1 ms ("msPerKnobStep").
#include "bench/FakeDevicePlayer.h"
#include "bench/MessageThreadBenchmarkMain.h"
#include "desktop/controller/DesktopPlayerComponent.h"
#include "desktop/controller/DesktopPlayerComponentImpl.h"
#include "desktop/diagnostics/DesktopDiagnosticsService.h"
#include "desktop/metronome/DesktopMetronomeModal.h"
#include "desktop/metronome/DesktopMetronomeWindowFlow.h"
#include "desktop/metronome/MetronomeModalLayout.h"
#include "desktop/settings/ColorEditorOverlay.h"
#include "desktop/settings/DesktopSettingsModalFlow.h"
#include "desktop/settings/DesktopSettingsStore.h"
#include "desktop/settings/SettingsModal.h"
#include "runtime/PerformanceStatusProvider.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/UiEvents.h"
#include "ui/theme/ThemeSettings.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace
{
using namespace qo::desktop;
using Clock = std::chrono::steady_clock;

/** The player over a fake device at 1600 x 1000, in a settings folder of its own. */
struct SettingsWindowsPlayer : qo::bench::FakeDevicePlayer
{
    SettingsWindowsPlayer()
        : FakeDevicePlayer ("settings-windows-bench")
    {
    }
};
} // namespace

static void ColourPickerMoveToRepaintedWindow (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    SettingsWindowsPlayer player;

    auto* modal = player.controller().getSettingsModalFlow().show() ? player.controller().getSettingsModal() : nullptr;
    auto* editor = modal != nullptr ? dynamic_cast<ColorEditorOverlay*> (&modal->getColourEditor()) : nullptr;

    if (editor == nullptr)
    {
        state.SkipWithError ("the SETTINGS modal has no colour editor");
        return;
    }

    editor->openForRole (qo::ui::ThemeColourRole::desktopLowerWorkspaceBackground);
    player.paintWindow();

    const juce::Colour colours[] = {juce::Colour (0xff203040), juce::Colour (0xff402030)};
    double totalMs = 0.0;
    int moves = 0;

    for (auto _ : state)
    {
        const auto start = Clock::now();
        // The picker tells its listener synchronously here, as its queued message would.
        editor->getSelector().setCurrentColour (colours[moves % 2], juce::sendNotificationSync);
        player.paintWindow();
        const auto elapsed = std::chrono::duration<double, std::milli> (Clock::now() - start).count();

        state.SetIterationTime (elapsed / 1000.0);
        totalMs += elapsed;
        ++moves;
    }

    // The picker keeps its colour as hue, saturation and brightness: the theme holds what it shows.
    if (player.controller().getTheme().getColour (qo::ui::ThemeColourRole::desktopLowerWorkspaceBackground) !=
        editor->getSelector().getCurrentColour())
        state.SkipWithError ("the picker's colour never reached the theme");

    state.counters["msPerPickerMove"] = moves > 0 ? totalMs / moves : 0.0;
}
BENCHMARK (ColourPickerMoveToRepaintedWindow)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (100);

static void MetronomeKnobDragStep (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    SettingsWindowsPlayer player;

    player.controller().getMetronomeWindow().setShown (true);
    auto* window = player.controller().getMetronomeWindow().getMetronomeModal();

    if (window == nullptr || ! window->isVisible())
    {
        state.SkipWithError ("the METRONOME window did not show");
        return;
    }

    juce::Image image (juce::Image::ARGB, window->getWidth(), window->getHeight(), true, juce::SoftwareImageType());
    const auto column = computeMetronomeModalLayout (window->getWidth(), window->getHeight()).knobColumns[0];
    const auto knob = computeMetronomeKnobGeometry (column).knobArea.getCentre().toFloat();
    qo::test::pressAt (*window, knob);

    double totalMs = 0.0;
    int steps = 0;

    for (auto _ : state)
    {
        // Up and down over 60 px: every step a new level.
        const auto offset = static_cast<float> (steps % 60 < 30 ? steps % 30 + 1 : 30 - steps % 30);
        const auto start = Clock::now();
        qo::test::dragAt (*window, knob, knob - juce::Point<float> (0.0f, offset));
        {
            juce::Graphics g (image);
            window->paintEntireComponent (g, true);
        }
        const auto elapsed = std::chrono::duration<double, std::milli> (Clock::now() - start).count();

        state.SetIterationTime (elapsed / 1000.0);
        totalMs += elapsed;
        ++steps;
    }

    qo::test::releaseAt (*window, knob, juce::ModifierKeys::leftButtonModifier, knob);
    state.counters["msPerKnobStep"] = steps > 0 ? totalMs / steps : 0.0;
}
BENCHMARK (MetronomeKnobDragStep)->UseManualTime()->Unit (benchmark::kMicrosecond)->Iterations (1000);

int main (int argc, char** argv)
{
    return qo::bench::runOnMessageThread (argc, argv);
}
