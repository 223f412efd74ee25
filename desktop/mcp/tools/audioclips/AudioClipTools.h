// The AI tools that edit and analyse the SONG timeline's audio clips: a clip time-stretched or
// bent as a job, reversed, muted, split into two mono tracks or turned into MIDI, the song page's
// extraction cancelled, and the silence of a clip or of a whole track found and cut out in the
// background; each edit one project edit step.
#pragma once

#include "desktop/mcp/tools/ToolCatalogue.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace qo::desktop
{

class McpToolContext;

/** The domain's records with their catalogue positions: `qo_stretch_audio_clip` (135),
    `qo_bend_audio_clip` (136), `qo_set_audio_clip_reverse` (137),
    `qo_analyze_audio_clip_silence` (138), `qo_remove_silence_from_audio_clip` (139),
    `qo_remove_silence_from_audio_track` (140), `qo_separate_audio_clip_lr` (169),
    `qo_extract_audio_clip_to_midi` (170), `qo_cancel_audio_midi_extraction` (171) and
    `qo_set_audio_clip_mute` (173). The silence removals run on `pool`; their results are
    applied only while `alive` holds true (the tool service clears it before it goes). */
std::vector<CataloguedTool> makeAudioClipTools (McpToolContext& context, juce::ThreadPool& pool,
                                                std::shared_ptr<const std::atomic<bool>> alive);

} // namespace qo::desktop
