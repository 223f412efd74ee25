#pragma once

#include "audio/effects/ExternalPluginInsertProcessor.h"
#include "desktop/plugins/DesktopExternalPluginHostOptions.h"
#include "desktop/plugins/ExternalPluginLoadResult.h"
#include "desktop/plugins/PluginChoiceLists.h"
#include "desktop/plugins/scanning/PluginScanRun.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qo::ui
{
class ThemeSettings;
}

/*
    The one object through which the program reaches hosted VST3 plug-ins. It
    owns every plug-in instance of the open project, as an insert effect of a
    mixer chain or as the sound of a pad or an instrument track, in a fixed
    table of 32 slots, and it is the engine's ExternalPluginInsertProcessor.

        DesktopExternalPluginHost host (properties, theme);
        engine.setExternalPluginProcessor (&host);        // the engine prepares and runs it
        host.setOnPluginProblem ([] (auto id, auto result) { ... });
        host.releaseUnusedInserts (collectExternalPluginInserts (session));

    No plug-in is created in the program before a probe child has created,
    run and released it with the same settings and state (verdicts that
    passed are remembered for the host's life), and only plug-ins inside the
    plug-in folders are ever probed.

    Plug-in files are listed by scan children too (see PluginScanRun): a file
    whose child crashes or hangs is quarantined and never started again.

    Threads. Preparation, capture, statistics and release run on the message
    thread. Processing, latency queries and note queuing run on the engine's
    rendering threads: they take no lock and allocate nothing, failures
    included (what they report reaches the message thread through a fixed
    queue); they count themselves in flight, and the message thread waits
    for that count to reach zero before it changes or destroys a plug-in it
    has withdrawn from them. A preparation asked for from another thread (an
    offline render's) gets that thread a private instance, made on the
    message thread while the caller waits, used by that thread alone and
    freed two seconds after its last use; the live slot of the same id keeps
    its rate and state.

    The controller owns one for the life of the main window; it must outlive
    the engine and every render that uses it.
*/
namespace qo::desktop
{

class DesktopExternalPluginHost final : public audio::ExternalPluginInsertProcessor
{
public:
    class Impl;

    /** Restores the known plug-in list from the settings and starts the host's 30 Hz timer. */
    DesktopExternalPluginHost (juce::ApplicationProperties& properties, ui::ThemeSettings& theme,
                               DesktopExternalPluginHostOptions options = {});
    ~DesktopExternalPluginHost() override;

    //==============================================================================
    // The engine's interface (threads as ExternalPluginInsertProcessor says).
    bool prepareInsert (int runtimeIndex, int globalInsertIndex, std::string_view insertId,
                        const domain::ExternalPluginInsertState& plugin, std::uint64_t identityKey, double sampleRate,
                        int maximumBlockSize, int channelCount) override;
    void releaseUnusedInserts (const std::vector<std::string>& insertIdsInUse) override;
    void processInsert (int runtimeIndex, int globalInsertIndex, std::string_view insertId,
                        juce::AudioBuffer<float>& buffer) override;
    int getInsertLatencySamples (int runtimeIndex, int globalInsertIndex, std::string_view insertId) override;
    std::uint64_t getLatencyGeneration() const noexcept override;
    audio::ExternalPluginProcessStats getProcessStats() override;
    void resetProcessStats() override;
    domain::ExternalPluginInsertState captureInsertState (std::string_view insertId) override;
    void prepareInstrument (std::string_view instrumentKey, const domain::ExternalPluginInsertState& plugin,
                            double sampleRate, int maximumBlockSize, int channelCount) override;
    void instrumentNoteOn (std::string_view instrumentKey, int note, int velocity, int voiceKey) override;
    void instrumentNoteOff (std::string_view instrumentKey, int note, int voiceKey) override;
    void processInstrument (std::string_view instrumentKey, juce::AudioBuffer<float>& output, int startSample,
                            int numSamples) override;
    void releaseAll() override;

    //==============================================================================
    // Message thread.

    /** Loads and prepares an insert with the last preparation settings (44100 Hz, 512
        samples, 2 channels until the engine prepares anything), for a chooser or an editor
        before the engine publishes its chains. */
    ExternalPluginLoadResult primeInsert (const std::string& effectId, const domain::ExternalPluginInsertState& plugin);

    /** Prepares the slot again with its own settings, after an editor opened (some plug-ins
        change their layout then). */
    ExternalPluginLoadResult reprepareAfterEditorInit (const std::string& effectId);

    /** The last result reported for the effect id (loads, preparations and the rendering
        threads' failures, once the host's timer has taken them). */
    std::optional<ExternalPluginLoadResult> getStatus (const std::string& effectId) const;

    /** Told of every failure of processing or capture, on the message thread after the failing
        call. */
    void setOnPluginProblem (std::function<void (std::string effectId, ExternalPluginLoadResult result)> callback);

    //==============================================================================
    // Scanning, its settings and the lists built from the known plug-ins (message thread).

    /** Starts a scan on the host's scan thread and returns; statuses arrive on the message
        thread. */
    void startPluginScan (ExternalPluginScanStatusCallback callback);
    bool isPluginScanRunning() const noexcept;

    juce::Array<juce::File> getCustomScanPaths() const;
    bool addCustomScanPath (const juce::String& path);
    bool removeCustomScanPath (const juce::String& path);
    /** "vst", "au" or "vst_au". */
    juce::String getScanFormatMode() const;
    /** "VST", "AU" or "VST + AU". */
    juce::String getScanFormatModeLabel() const;
    bool setScanFormatMode (const juce::String& mode);
    bool setPluginEnabled (const juce::String& identifier, bool enabled);
    /** Every usable known plug-in with its switch. */
    std::vector<ScannedPlugin> getScannedPlugins() const;
    std::vector<ExternalPluginChoice> getAvailableEffectPlugins() const;
    std::vector<ExternalPluginChoice> getAvailableInstrumentPlugins() const;
    /** Changes whenever the lists above may have: a scan's list swapped in, a plug-in switched
        on or off. Any thread. */
    std::uint64_t getPluginChoicesRevision() const noexcept;
    /** Entries "<format>\t<plug-in>". */
    juce::StringArray getScanQuarantine() const;
    juce::File getScanLogFile() const;

    //==============================================================================
    // Editor windows (message thread).

    /** Shows an insert's plug-in editor in its window (reused, or loaded and made);
        `onBypassChanged` sets the insert's bypass as an undo step and answers whether it did,
        `onSpace` is the play/stop toggle. "PLUGIN WINDOW READY", or why not. */
    ExternalPluginLoadResult showEditorForInsert (const std::string& effectId,
                                                  const domain::ExternalPluginInsertState& plugin, bool bypassed,
                                                  std::function<bool (bool)> onBypassChanged,
                                                  std::function<bool()> onSpace);
    /** The same for an instrument slot key: no BYPASS. */
    ExternalPluginLoadResult showEditorForInstrument (const std::string& instrumentKey,
                                                      const domain::ExternalPluginInsertState& plugin,
                                                      std::function<bool()> onSpace);
    /** Keeps the visible editor windows on top for 8 s, during which opening an editor closes no
        other window; the time the hold ends. */
    double raiseEditorWindowsTemporarily();
    /** The BYPASS switch of the effect's window shows the state. */
    void setEditorBypassState (const std::string& effectId, bool bypassed);

    /** Keys typed in an editor window that are not Space. */
    void setOnKeyPressed (std::function<bool (const juce::KeyPress&)> handler);
    /** Records the plug-ins' parameter, preset and pin steps; without one, nothing is polled. */
    void setParameterUndoRecorder (std::function<void (std::unique_ptr<juce::UndoableAction>, juce::String)> recorder);
    /** Which internal drags an editor window answers, and how one becomes a native file drag. */
    void setEditorDragHandlers (std::function<bool (const juce::var&)> isInterested,
                                std::function<bool (const juce::var&, juce::Component&)> startNativeDrag);

    Impl& getImpl() noexcept { return *impl; }

private:
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE (DesktopExternalPluginHost)
};

} // namespace qo::desktop
