#pragma once

namespace qo::audio
{

/** Why a live hit could not take the song back to the frame heard last (each counted). */
enum class RenderAheadSkipReason
{
    noKeptBlock,    ///< no committed block holds the frame heard last
    commandApplied, ///< a command was applied since the block was rendered
    instrumentNote, ///< an instrument note started since, or one still sounds
    countIn,        ///< a count-in ran
    timelineAudio,  ///< timeline audio played
    transport,      ///< the transport moved otherwise (a request, a locate, a stop, a new run)
};

inline constexpr int renderAheadSkipReasonCount = 6;

/** The reason's name in the performance figures and the log. */
constexpr const char* renderAheadSkipReasonName (RenderAheadSkipReason reason) noexcept
{
    switch (reason)
    {
    case RenderAheadSkipReason::noKeptBlock:
        return "noKeptBlock";
    case RenderAheadSkipReason::commandApplied:
        return "command";
    case RenderAheadSkipReason::instrumentNote:
        return "instrumentNote";
    case RenderAheadSkipReason::countIn:
        return "countIn";
    case RenderAheadSkipReason::timelineAudio:
        return "timelineAudio";
    case RenderAheadSkipReason::transport:
        return "transport";
    }

    return "";
}

} // namespace qo::audio
