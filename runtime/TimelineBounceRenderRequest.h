#pragma once

#include <cstdint>
#include <set>

namespace qo::runtime
{

/** A song range and the timeline items to render offline over it: the pad clips of the
    listed sequence blocks, the listed pad clips, audio clips and MIDI clips; nothing else
    sounds. A plain value of the message thread. */
struct TimelineBounceRenderRequest
{
    std::int64_t startTick = 0;
    /** Exclusive. */
    std::int64_t endTick = 0;
    std::set<std::uint64_t> sequenceBlockIds;
    std::set<std::uint64_t> padClipIds;
    std::set<std::uint64_t> audioClipIds;
    std::set<std::uint64_t> midiClipIds;
    /** Renders the selection regardless of mute and solo. */
    bool forceSelectionAudible = false;
};

} // namespace qo::runtime
