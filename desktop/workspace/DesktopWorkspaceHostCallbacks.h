#pragma once

#include "desktop/workspace/DesktopAutomationFocusRequest.h"
#include "domain/ExternalPluginInsertState.h"
#include "domain/MidiMapping.h"
#include "domain/PadTrackId.h"
#include "runtime/MixerInsertTarget.h"
#include "runtime/PadSampleJobRecords.h"
#include "ui/pads/PadRequests.h"
#include "ui/pads/PadTimelineDropRenderer.h"
#include "ui/pads/StemSeparationTarget.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <string>

namespace qo::desktop
{

/**
    Everything the lower workspace pages and the detached workspace window
    ask of the controller: pad audition, sample loading, insert choosers and
    editors, undo transactions, automation focus and MIDI learn. Pages never
    call the controller otherwise.

    A plain record of 23 functions and the renderer of song drags onto pads,
    copied by value. The controller builds it
    once; each function captures only the controller, so a copy is valid as
    long as the controller lives (the controller destroys every holder).
    Callers call a member only when it is set. Message thread only.
*/
struct DesktopWorkspaceHostCallbacks
{
    std::function<void (const ui::PadContextRequest&)> onPadContextRequest;
    std::function<void (const ui::PadAuditionRequest&)> onPadAuditionRequest;
    std::function<void (const ui::PadChopSliceTriggerRequest&)> onPadChopSliceTrigger;
    std::function<void (domain::PadTrackId)> onLoadPadSampleRequest;
    std::function<void (domain::PadTrackId)> onOpenPadInstrumentEditor;
    std::function<void (domain::PadTrackId, ui::StemSeparationTarget)> onPadStemSeparationRequest;
    std::function<runtime::PadSampleReplacementResult (domain::PadTrackId, const juce::File&, juce::String)>
        replacePadSample;
    std::function<bool (domain::PadTrackId, domain::ExternalPluginInsertState)> setPadInstrumentPlugin;
    std::function<void()> onPadWaveformEditBegin;
    std::function<void()> onPadWaveformEditEnd;
    std::function<void (juce::String)> onAudioImportFailed;
    std::function<void()> beginSequencerEdit;
    std::function<void (juce::String)> beginNamedSequencerEdit;
    std::function<void()> commitSequencerEdit;
    std::function<void (runtime::MixerInsertTarget, juce::String)> showInsertEffectChooser;
    std::function<void (runtime::MixerInsertTarget, juce::String, std::string)> openInsertEffectEditor;
    std::function<void (runtime::MixerInsertTarget, juce::String, std::string)> showReplaceInsertEffectChooser;
    std::function<void (juce::String)> beginProjectEdit;
    std::function<void()> commitProjectEdit;
    std::function<void()> cancelProjectEdit;
    std::function<void (std::unique_ptr<juce::UndoableAction>, juce::String)> performUndoableAction;
    std::function<void (DesktopAutomationFocusRequest)> focusAutomation;
    std::function<void (domain::MidiMappedParameter)> beginMidiLearn;
    /** Song audio clips and bounces dropped onto a pad of any pads page, rendered. */
    ui::PadTimelineDropRenderer padTimelineDrops;
};

} // namespace qo::desktop
