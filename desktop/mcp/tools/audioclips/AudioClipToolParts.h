#pragma once

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/mcp/McpToolArguments.h"
#include "desktop/mcp/McpToolContext.h"
#include "desktop/mcp/tools/ToolCatalogue.h"
#include "mcp/ToolSchema.h"
#include "runtime/ProjectSession.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

/*
    What the audio clip domain's tools share, and its parts: the clip edits
    (stretch and bend as jobs, reverse, mute, the L/R split, the MIDI
    extraction and its cancel) and the silence tools. Message thread, like the
    handlers.
*/
namespace qo::desktop::audio_clip_tools
{

inline constexpr juce::int64 largestId = std::numeric_limits<juce::int64>::max();
inline constexpr juce::int64 largestTick = std::numeric_limits<juce::int64>::max();
/** What the schemas publish for ids and ticks: the range clients handle. */
inline constexpr juce::int64 largestPublished = 2147483647;

std::vector<CataloguedTool> makeAudioClipEditTools (McpToolContext& context);
std::vector<CataloguedTool> makeAudioClipSilenceTools (McpToolContext& context, juce::ThreadPool& pool,
                                                       std::shared_ptr<const std::atomic<bool>> alive);

[[noreturn]] inline void refuse (const juce::String& message)
{
    throw mcp::ToolError (message.toStdString());
}

/** "AUDIO CLIP " + the id: the clip in step names and job targets. */
inline juce::String clipLabel (std::uint64_t audioClipId)
{
    return "AUDIO CLIP " + juce::String (audioClipId);
}

inline std::uint64_t requireClipId (const juce::var& arguments, const char* name = "audioClipId")
{
    return static_cast<std::uint64_t> (requireIntegerInRange (arguments, name, 1, largestId));
}

/** The clip, or "Unknown audioClipId". The pointer lives until the arrangement changes. */
inline const sequencer::AudioClip& requireAudioClip (McpToolContext& context, std::uint64_t audioClipId)
{
    const auto* clip = context.getEngine().getArrangement().findAudioClip (audioClipId);

    if (clip == nullptr)
        refuse ("Unknown audioClipId");

    return *clip;
}

/** The song's schedule rebuilt while the song plays, as after every clip edit. */
inline void rebuildSongSchedule (McpToolContext& context)
{
    if (context.getSession().getActivePlaybackTarget().isSong())
        context.getEngine().rebuildTimelineSchedule();
}

inline juce::var audioClipIdProperty()
{
    return mcp::makeIntegerProperty (1, largestPublished, "Song timeline audio clip id");
}

/** A "properties" object of `members` in order, then `expectedGeneration`. */
inline juce::var propertiesOf (std::initializer_list<std::pair<juce::Identifier, juce::var>> members,
                               bool withExpectedGeneration = true)
{
    auto* properties = new juce::DynamicObject();
    juce::var holder (properties);

    for (const auto& [name, schema] : members)
        properties->setProperty (name, schema);

    if (withExpectedGeneration)
        properties->setProperty ("expectedGeneration", mcp::makeExpectedGenerationProperty());

    return holder;
}

} // namespace qo::desktop::audio_clip_tools
