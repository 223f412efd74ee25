#pragma once

#include "desktop/controller/SettingsRenderRequest.h"
#include "runtime/render/TimelineRenderRecords.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <set>
#include <vector>

namespace qo::audio
{
class PadAuditionEngine;
}

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::sequencer
{
class SequencerArrangement;
}

/*
    What a song render renders, decided on the message thread: the range of
    the song, the stems of a STEMS render with their labels, and the song
    items each output file takes. A stem is the pads and tracks rendered
    together into one file: the selected pads sharing a mute group within a
    pad group, every other selected pad, and every selected track.

    Song items count when they overlap the range by at least a tick. MIDI
    clips count like the others: a master takes them, an instrument track's
    stem takes its MIDI clips, and they extend the whole song's range, so an
    instrument track is heard in every render.

        auto base = makeTimelineExportRequest (session, engine, request.range, request.sampleRateIndex);
        for (const auto& stem : makeRenderStems (request))
        {
            auto file = base;
            collectStemRenderClips (file, stem, engine.getArrangement());
        }

    Pure functions of their arguments except `makeTimelineExportRequest`,
    which reads the live engine and the session; message thread.
*/
namespace qo::desktop
{

struct RenderStem
{
    juce::String label;
    /** 0..127. */
    std::set<int> globalPadIndices;
    std::set<std::uint64_t> audioTrackIds;

    bool operator== (const RenderStem&) const = default;
};

/** The rate of a render: the live device's when it runs (`liveDeviceRate` above 0), otherwise 48000
    for `sampleRateIndex` 1 and 44100 for any other. */
double renderSampleRate (double liveDeviceRate, int sampleRateIndex) noexcept;

/** [start, end) of a LOOP range (0) from the loop's start and length: no tail. */
runtime::TimelineExportRenderRequest loopRenderRange (std::int64_t loopStartTick, std::int64_t loopLengthTicks);

/** [0, the end of the last sequence block, pad clip, audio clip or MIDI clip) of an ALL range (any
    other value): with the tail. An empty song's range is empty. */
runtime::TimelineExportRenderRequest wholeSongRenderRange (const sequencer::SequencerArrangement& arrangement);

/**
    The export request every file of a render starts from: the range (LOOP from the live engine's
    song loop, ALL from its song), the rate, and everything the export reads captured from the
    live engine and the session now; the id sets empty.
*/
runtime::TimelineExportRenderRequest makeTimelineExportRequest (const runtime::ProjectSession& session,
                                                                const audio::PadAuditionEngine& engine, int range,
                                                                int sampleRateIndex);

/**
    The stems of the request, in order: per group, each selected pad without a mute group as a stem
    of its own ("PAD 07" when unnamed), then one stem per mute group in ascending order ("DRUMS
    MUTE 1", "GROUP 2 MUTE 3" when the group is unnamed); then each selected track whose id is not
    0 ("AUDIO TRACK 7" when unnamed). A pad whose id gives no pad 0..127 is skipped.
*/
std::vector<RenderStem> makeRenderStems (const SettingsRenderRequest& request);

/** Adds every sequence block, pad clip, audio clip and MIDI clip overlapping the request's range. */
void collectMasterRenderClips (runtime::TimelineExportRenderRequest& request,
                               const sequencer::SequencerArrangement& arrangement);

/** Adds the stem's pad clips, the audio clips on its tracks' lanes and its tracks' MIDI clips that
    overlap the range; never a sequence block. */
void collectStemRenderClips (runtime::TimelineExportRenderRequest& request, const RenderStem& stem,
                             const sequencer::SequencerArrangement& arrangement);

} // namespace qo::desktop
