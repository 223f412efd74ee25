#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace qo::audio
{
class PadAuditionEngine;
}

namespace qo::ui
{

/** Renders of the song page's timeline drags for a pad drop. Set only by the song page's
    program; without it the page takes no timeline drags. Message thread. */
struct PadTimelineDropRenderer
{
    struct Result
    {
        bool ok = false;
        juce::File file;
        juce::String displayName;
        juce::String error;
    };

    /** The description is a timeline audio clip drag or a timeline range (bounce) drag. */
    std::function<bool (const juce::var& description)> isTimelineDrag;
    /** Renders it to a temporary file; the label of a range replaces the display name when set. */
    std::function<Result (const juce::var& description, audio::PadAuditionEngine& engine)> render;
};

} // namespace qo::ui
