#pragma once

#include "audio/engine/PadAuditionEngine.h"

#include <cstdint>
#include <string>

namespace qo::test
{

/** A live engine with no device and empty pattern and sequence stores, for the editors' shared
    functions. */
struct SequencerTestEngine
{
    SequencerTestEngine()
    {
        engine.getPatternEngine().clearPatterns();
        engine.getSequenceEngine().clearSequences();
    }

    sequencer::SequencerPatternEngine& patterns() { return engine.getPatternEngine(); }
    sequencer::SequencerSequenceEngine& sequences() { return engine.getSequenceEngine(); }

    /** A pattern of the group with 24-tick notes at the given (global pad, start) places. */
    std::uint64_t addPattern (int groupIndex, const std::string& name,
                              std::initializer_list<std::pair<int, sequencer::Tick>> notes = {})
    {
        const auto id = patterns().createPattern (groupIndex, name);

        for (const auto& [pad, start] : notes)
        {
            sequencer::PhraseEventSettings settings;
            patterns().addEvent (id, pad, start, settings);
        }

        return id;
    }

    audio::PadAuditionEngine engine{audio::PadAuditionEngineOptions{0, 0}};
};

} // namespace qo::test
