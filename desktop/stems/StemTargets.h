#pragma once

#include "runtime/stems/LalalAiStemSeparationService.h"
#include "ui/pads/StemSeparationTarget.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/*
    What every stem-separation flow (pads, SONG clips, the job status) says alike: each
    target's label and the service's stem id for it, which returned track is the requested
    stem and which the remainder ("back"), the order results are imported in, their names,
    and the text of a separation that delivered nothing usable. Pure; any thread.
*/
namespace qo::desktop
{

/** "VOCAL" ... "WIND"; empty for a value outside the nine targets. */
juce::String stemSeparationTargetLabel (ui::StemSeparationTarget target);
/** The service's id: "vocals", "drum", "bass", ... "synthesizer", "strings", "wind"; empty outside the nine. */
juce::String lalalStemIdForTarget (ui::StemSeparationTarget target);
/** The target whose id the text is once trimmed and lower-cased; none otherwise. */
std::optional<ui::StemSeparationTarget> stemSeparationTargetFromLalalStemId (const juce::String& id);

/** Whether the text names the remainder track ("back", "instrumental", "no_vocals", "without ..."). */
bool isBackTrackName (const juce::String& name);
/** Whether the track is the requested stem rather than the remainder. */
bool isRequestedStemTrack (ui::StemSeparationTarget target, const runtime::LalalAiStemSeparationService::Track& track);
/** The tracks in import order: the requested stem first, each kind in the service's order. */
std::vector<const runtime::LalalAiStemSeparationService::Track*>
orderStemResultTracks (ui::StemSeparationTarget target,
                       const std::vector<runtime::LalalAiStemSeparationService::Track>& tracks);
/** "<base> VOCAL" for the stem, "<base> NO VOCAL" for the remainder; base "AUDIO" when blank. */
juce::String makeStemResultName (const juce::String& baseName, ui::StemSeparationTarget target,
                                 const runtime::LalalAiStemSeparationService::Track& track);
/** The text shown when a separation delivered no usable tracks; `label` is the target's. */
juce::String stemSeparationFailureMessage (const runtime::LalalAiStemSeparationService::Result& result,
                                           const juce::String& label);

} // namespace qo::desktop
