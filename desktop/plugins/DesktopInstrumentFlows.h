#pragma once

#include "domain/ExternalPluginInsertState.h"
#include "domain/PadTrackId.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>
#include <string>

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::desktop
{

class DesktopEditTransactions;
class DesktopEngineSync;
class DesktopExternalPluginHost;
class DesktopInstrumentPluginChooserModal;

/**
    Instrument plug-ins on pads and instrument tracks: one loaded onto a pad or a track (one
    undo step each), a track switched to another shared instance, and the instrument windows
    opened, or the chooser "SELECT INSTRUMENT" where there is no plug-in yet. A failure shows the
    problem overlay and is never thrown.

    Message thread only. Everything in the context outlives it.
*/
class DesktopInstrumentFlows
{
public:
    struct Context
    {
        runtime::ProjectSession& session;
        DesktopEditTransactions& editTransactions;
        DesktopExternalPluginHost& pluginHost;
        DesktopEngineSync& engineSync;
        /** Its choices come back here. */
        DesktopInstrumentPluginChooserModal& chooser;
        /** The area the chooser covers. */
        std::function<juce::Rectangle<int>()> playerBounds;
        std::function<void (bool refreshPlugins, bool prepareInstruments)> syncEngineNow;
        /** Space in a plug-in's window: the transport's play/stop toggle. */
        std::function<bool()> togglePlayback;
        /** The problem overlay for an instrument that could not be assigned or opened. */
        std::function<void (const juce::String& message)> showInstrumentPluginProblem;
    };

    explicit DesktopInstrumentFlows (Context context);

    /** The track's instrument plug-in as the step "Load instrument <NAME> to MIDI TRACK KEYS",
        the host's unused slots released; false for a missing or audio track, an incomplete
        state or a refusal. */
    bool loadInstrumentToTrack (std::uint64_t trackId, domain::ExternalPluginInsertState state);
    /** The pad's instrument plug-in as the step "Load instrument <NAME> to GROUP A PAD 01". */
    bool loadInstrumentToPad (const domain::PadTrackId& pad, domain::ExternalPluginInsertState state);
    /** The track plays the shared instrument instance with that key, as the step "Change INPUT
        INSTRUMENT to <NAME> for MIDI TRACK KEYS". */
    bool changeInputInstrument (std::uint64_t trackId, const std::string& sharedInstanceId);
    /** The pad's instrument window, or the chooser "SELECT INSTRUMENT" when it has none; false
        for a missing pad or a window that failed (the problem then shown). */
    bool openPadInstrumentEditor (const domain::PadTrackId& pad);
    /** The same for an instrument track; false for a missing or audio track. */
    bool openInstrumentTrackEditor (std::uint64_t trackId);
    /** The instrument chooser for an existing instrument track. */
    void openInstrumentChooserForTrack (std::uint64_t trackId);

private:
    /** The instrument window of a slot; the problem overlay and false when it failed. */
    bool showInstrumentEditor (const std::string& slotKey, const domain::ExternalPluginInsertState& plugin);
    /** A fresh shared instance id when it has none, the pad note within 36..96. */
    static domain::ExternalPluginInsertState prepareInstrumentState (domain::ExternalPluginInsertState state);

    Context context;
};

} // namespace qo::desktop
