#pragma once

#include "domain/PadTrackId.h"

namespace qo::ui
{

/*
    How the pads page's host lets pads be dragged, and what it reports of the
    pads that sound. Plain values of the message thread.
*/

/**
    How a pad drag starts, fixed when the grid is built: 0 and 1 after a
    press held 420 ms, armed by the on-screen SHIFT latch; 2 (every desktop
    host) after 7 px of movement, armed by the Shift key, and the only one
    that drags pads out to the song.
*/
enum class PadInteractionPlatform : int
{
    touch = 0,
    tablet = 1,
    desktop = 2
};

/** One sounding pad voice, which lights the cell that plays it. */
struct PadVoiceIndication
{
    qo::domain::PadTrackId padTrackId;
    /** 60 means untransposed. */
    int note = 60;
    int velocity = 127;
    /** 1-based chop slice; 0 for none. */
    int slice = 0;
    int triggerKey = 0;
    int count = 0;

    bool operator== (const PadVoiceIndication&) const = default;
};

} // namespace qo::ui
