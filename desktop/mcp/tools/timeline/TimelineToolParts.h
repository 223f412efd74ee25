#pragma once

#include "desktop/mcp/McpToolArguments.h"
#include "desktop/mcp/McpToolContext.h"
#include "desktop/mcp/tools/ToolCatalogue.h"
#include "mcp/ToolSchema.h"
#include "runtime/ProjectSession.h"
#include "sequencer/CheckedTicks.h"

#include <cstdint>
#include <limits>
#include <vector>

/*
    What the timeline domain's tools share, and its parts: the placements (81
    to 84), the single items (85, 86, 93), the MIDI clips (94 to 97, 174) and
    the notes (98 to 102). Message thread, like the handlers.
*/
namespace qo::desktop::timeline_tools
{

inline constexpr juce::int64 largestTick = std::numeric_limits<juce::int64>::max();
inline constexpr juce::int64 largestId = std::numeric_limits<juce::int64>::max();
/** What the schemas publish for ids and ticks: the range clients handle. */
inline constexpr juce::int64 largestPublished = 2147483647;

std::vector<CataloguedTool> makeSongPlacementTools (McpToolContext& service);
std::vector<CataloguedTool> makeTimelineItemTools (McpToolContext& service);
std::vector<CataloguedTool> makeMidiClipTools (McpToolContext& service);
std::vector<CataloguedTool> makeMidiNoteTools (McpToolContext& service);

[[noreturn]] inline void refuse (const juce::String& message)
{
    throw mcp::ToolError (message.toStdString());
}

inline void requireApplied (bool applied, const char* refusal)
{
    if (! applied)
        throw mcp::ToolError (refusal);
}

/** a + b, or `refusal` when the sum would not fit a tick. */
inline sequencer::Tick checkedSum (sequencer::Tick a, sequencer::Tick b, const char* refusal)
{
    sequencer::Tick sum = 0;
    requireApplied (sequencer::checkedAdd (a, b, sum), refusal);
    return sum;
}

/** The end of a timeline edit: the engine's state handed to the session, the song made the
    playback target when asked, and the song's schedule rebuilt while the song is the target. */
inline void finishTimelineEdit (McpToolContext& service, bool makeSongTheTarget)
{
    auto& session = service.getSession();
    auto& engine = service.getEngine();
    session.commitSequencerEdit (engine, false);

    if (makeSongTheTarget)
        session.setActivePlaybackTarget (domain::PlaybackTarget::song());

    if (makeSongTheTarget || session.getActivePlaybackTarget().isSong())
        engine.rebuildTimelineSchedule();
}

/** The song timeline result with one more key. */
inline juce::var withKey (juce::var result, const char* key, const juce::var& value)
{
    result.getDynamicObject()->setProperty (key, value);
    return result;
}

/** The MIDI clip, or "Unknown midiClipId". The pointer lives until the arrangement changes. */
inline const sequencer::MidiClip& requireMidiClip (McpToolContext& service, std::uint64_t midiClipId)
{
    const auto* clip = service.getEngine().getArrangement().findMidiClip (midiClipId);

    if (clip == nullptr)
        refuse ("Unknown midiClipId");

    return *clip;
}

inline std::uint64_t requireId (const juce::var& arguments, const char* name, juce::int64 largest = largestId)
{
    return static_cast<std::uint64_t> (requireIntegerInRange (arguments, name, 1, largest));
}

//==============================================================================
// Schema fragments

inline juce::var idProperty (const juce::String& description)
{
    return mcp::makeIntegerProperty (1, largestPublished, description);
}

inline juce::var startTickProperty (const juce::String& description)
{
    return mcp::makeIntegerProperty (0, largestPublished, description);
}

inline juce::var kindProperty()
{
    return mcp::makeStringEnumProperty ({"sequence_block", "pad_clip", "audio_clip", "midi_clip"});
}

inline juce::var withExpectedGeneration (juce::var properties)
{
    properties.getDynamicObject()->setProperty ("expectedGeneration", mcp::makeExpectedGenerationProperty());
    return properties;
}

} // namespace qo::desktop::timeline_tools
