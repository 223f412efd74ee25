#pragma once

#include "desktop/app/DesktopMenuBar.h"
#include "desktop/plugins/DesktopExternalPluginHostOptions.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace qo::runtime
{
class PerformanceStatusProvider;
}

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::audio
{
class MidiDevicePorts;
class SystemAudioCapture;
} // namespace qo::audio

namespace qo::desktop
{

class DesktopFileChoosers;
class MidiOutputPort;
class DesktopDiagnosticsService;

/** What the player controller takes from its surroundings beyond the application's services;
    the defaults are the real ones, tests give their own. */
struct DesktopPlayerServices
{
    /** The device manager the controller opens; empty: the program's (JACK, then ALSA). */
    std::function<std::unique_ptr<juce::AudioDeviceManager>()> makeDeviceManager;
    /** The MIDI ports of the device settings; empty: the platform's. */
    std::shared_ptr<qo::audio::MidiDevicePorts> midiPorts;
    /** The high-resolution millisecond clock of the controller's timers and key debounce. */
    std::function<double()> nowMilliseconds;
    /** The project flows' file choosers; the native ones by default. */
    std::function<std::unique_ptr<DesktopFileChoosers>()> makeFileChoosers;
    /** How the quit flow ends the application; JUCE's quit by default. */
    std::function<void()> quitApplication;
    /** Opens a MIDI output for external instrument pads; the system's outputs by default. */
    std::function<std::unique_ptr<MidiOutputPort> (const juce::String& identifier)> openMidiOutput;
    /** The capture of what the computer plays (the "system:audio" input); the platform's by
        default. */
    std::function<std::unique_ptr<qo::audio::SystemAudioCapture>()> makeSystemAudioCapture;
    /** Whether a key is down now (a JUCE key code), as the keyboard window polls it; JUCE's
        reading of the physical keys by default. */
    std::function<bool (int keyCode)> keyboardKeyState;
    /** The plug-in host's probe child, limits and instance factory; the program's own by default. */
    DesktopExternalPluginHostOptions pluginHost;
};

/**
    The content of the main window: a thin facade over the player controller
    (`DesktopPlayerComponent::Impl`), which owns and wires everything the
    desktop application does while the window lives: the theme, the project
    session, the undo history, the live engine, the audio devices, the lower
    workspace and the modals.

    The main window creates it with the application's settings store, its
    status provider and the diagnostics service, all of which outlive it, and
    sets `onCommandStateChanged` to rebuild the menu bar, whose commands
    (`getMenuCommands`) the facade fills.

    Message thread only.
*/
class DesktopPlayerComponent final : public juce::Component
{
public:
    class Impl;

    static constexpr int initialWidth = 1280;
    static constexpr int initialHeight = 720;

    DesktopPlayerComponent (juce::ApplicationProperties& properties,
                            qo::runtime::PerformanceStatusProvider& statusProvider,
                            DesktopDiagnosticsService& diagnostics, DesktopPlayerServices services = {});
    ~DesktopPlayerComponent() override;

    /** Called after anything that changes which menu commands are available. */
    std::function<void()> onCommandStateChanged;

    qo::ui::ThemeSettings& getTheme() noexcept;

    /** What the menu bar's commands do. */
    DesktopMenuCommands& getMenuCommands() noexcept { return menuCommands; }

    /** The quit flow: with nothing unsaved it quits the application at once. */
    void requestApplicationQuit();

    void undo();
    void redo();
    /** A listed step can be undone (redone). */
    bool canUndo() const;
    bool canRedo() const;
    /** No project operation runs and no render runs. */
    bool canRunProjectCommands() const;

    /** Shows the undo history modal over the whole window with the step names, newest first. */
    void showUndoHistory();

    /** Shows a lower workspace page by index; only a page that exists can be shown. */
    void showWorkspacePage (int pageIndex);
    bool canShowWorkspacePage (int pageIndex) const;

    /** Hides or shows the lower workspace (closes or reopens the detached window): one step. */
    void toggleWorkspace();

    /** Flips the mode bar's MIDI toggle, which shows or hides the footer's MIDI monitor. */
    void toggleMidiMonitor();

    /** The controller behind the facade. */
    Impl& getController() noexcept { return *impl; }

    /** The project's model generation, which every edit moves on. */
    std::int64_t getModelGeneration() const;

    void resized() override;
    /** A key the window received while no control of the player held the focus: the
        controller's keys (shortcuts, Tab, Space). Keys of a focused control reach the
        controller by themselves and are not handed to it twice. */
    bool keyPressed (const juce::KeyPress& key) override;

private:
    void fillMenuCommands();

    std::unique_ptr<Impl> impl;
    DesktopMenuCommands menuCommands;

    JUCE_DECLARE_NON_COPYABLE (DesktopPlayerComponent)
};

} // namespace qo::desktop
