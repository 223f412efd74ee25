#pragma once

#include "audio/engine/EngineTransport.h"
#include "audio/mixer/MixLaws.h"
#include "audio/playback/ClickVoiceBank.h"
#include "audio/playback/CountInClock.h"
#include "audio/voices/PadVoice.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qo::audio
{

/**
    The song's state where a block rendered ahead begins: enough to render again, from any frame
    of that block, the audio a live hit made the device drop (see PadAuditionEngineRewind.cpp).

    Written by the render-ahead worker just before it renders the block, read by the device
    thread only while the worker is kept out; sized on the message thread while neither runs.
*/
struct RenderAheadRewindPoint
{
    /** Frames pushed into the FIFO before this block: where its first frame lies in the FIFO's
        running count. */
    std::uint64_t fifoFrame = 0;
    int frames = 0;
    /** Set once the block went into the FIFO; a block refused or not rendered is no place to
        go back to. */
    bool committed = false;
    /** When the block's first frame is heard (engine clock), when known. */
    double heardSeconds = 0.0;
    bool heardSecondsKnown = false;

    EngineTransport::RenderPosition transport;
    std::uint64_t appliedCommands = 0;
    std::uint64_t instrumentNoteStarts = 0;
    CountInClock::RenderState countIn;
    bool timelineAudioPlaying = false;

    /** The pool's active voices, in start order, with their indexes. */
    std::unique_ptr<PadVoice[]> voices;
    std::vector<int> voiceIndexes;
    int nextVoiceIndex = 0;
    std::uint32_t startSerial = 0;
    ClickVoiceBank::Voices clicks{};
    OutputStageDcBlockers dcBlockers{};
};

} // namespace qo::audio
