#pragma once

#include "audio/engine/PadAuditionEngine.h"
#include "sequencer/SequencerJsonValues.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <string>

/*
    Dense songs for the benchmark programs: one sequence of four 2-bar
    patterns, each with 8 pads of 32 events, placed on the song many times.
*/
namespace qo::bench
{

/** Pad clips one placement of the sequence adds (4 patterns x 8 pads). */
inline constexpr int padClipsPerPlacement = 32;

/** Eight bars: the sequence's length and the distance between placements. */
inline constexpr sequencer::Tick placementTicks = 8 * sequencer::ticksPerFourFourBar;

/** A sequencer without a device (it never renders ahead), its sequence 1 made as above. */
inline std::unique_ptr<audio::PadAuditionEngine> engineWithDenseSequence()
{
    auto engine = std::make_unique<audio::PadAuditionEngine> (audio::PadAuditionEngineOptions{0, 0});
    auto& patterns = engine->getPatternEngine();
    auto& sequences = engine->getSequenceEngine();
    // A fresh engine already holds an empty sequence 1.
    const auto sequence = sequences.containsSequence (1) ? 1 : sequences.createSequence ("DENSE");

    for (int p = 0; p < 4; ++p)
    {
        const auto patternId = patterns.createPattern (0, std::string ("P").append (std::to_string (p + 1)));

        for (int pad = 0; pad < 8; ++pad)
            for (int step = 0; step < 32; ++step)
            {
                sequencer::PhraseEventSettings settings;
                settings.lengthTicks = 20;
                settings.key = static_cast<std::uint8_t> (48 + (step + pad) % 24);
                settings.velocity = static_cast<std::uint8_t> (60 + (step * 7 + pad) % 60);
                patterns.addEvent (patternId, pad, step * 24, settings);
            }

        sequences.addPatternSlot (patterns, sequence, 0, patternId, p * 2 * sequencer::ticksPerFourFourBar);
    }

    return engine;
}

/** The dense sequence placed `placements` times one after another: a song of blocks with their own local phrases. */
inline std::unique_ptr<audio::PadAuditionEngine> engineWithDenseSong (int placements)
{
    auto engine = engineWithDenseSequence();

    for (int placement = 0; placement < placements; ++placement)
        engine->getArrangement().placeSequence (engine->getPatternEngine(), engine->getSequenceEngine(), 1,
                                                placement * placementTicks);

    return engine;
}

/** Adds patterns of 16 events, spread over the groups, until the engine holds `count`. */
inline void addPatternsUpTo (audio::PadAuditionEngine& engine, int count)
{
    auto& patterns = engine.getPatternEngine();

    for (int p = patterns.patternCount(); p < count; ++p)
    {
        const auto group = p % 8;
        const auto patternId = patterns.createPattern (group, std::string ("PATTERN ").append (std::to_string (p + 1)));

        for (int step = 0; step < 16; ++step)
            patterns.addEvent (patternId, group * 16 + step % 16, step * 24, {});
    }
}

/** A shallow copy of a JSON object (JUCE 7 and 8 differ in what DynamicObject::clone answers). */
inline juce::DynamicObject* copyOfObject (const juce::var& object)
{
    auto* copy = new juce::DynamicObject();

    for (const auto& property : object.getDynamicObject()->getProperties())
        copy->setProperty (property.name, property.value);

    return copy;
}

/**
    The sequencer state text of a song whose first block was duplicated until
    the song holds `placements` blocks: the copies share the first block's
    local phrases, as duplicated blocks do. Written into the document
    directly, since duplicating block by block would take minutes.
*/
inline std::string duplicatedSongState (int placements)
{
    auto engine = engineWithDenseSong (1);
    auto document = engine->writeSequencerState();
    auto& section = *document["Arrangement"].getDynamicObject();
    const auto firstClips = *section.getProperty ("PadClips").getArray();
    const auto firstBlock = section.getProperty ("SequenceBlocks").getArray()->getFirst();

    juce::Array<juce::var> clips;
    juce::Array<juce::var> blocks;
    clips.ensureStorageAllocated (placements * padClipsPerPlacement);
    std::uint64_t nextClipId = 1;

    for (int placement = 0; placement < placements; ++placement)
    {
        const auto offset = static_cast<sequencer::Tick> (placement) * placementTicks;
        const auto blockId = static_cast<std::uint64_t> (placement + 1);
        juce::Array<juce::var> blockClipIds;

        for (const auto& source : firstClips)
        {
            auto* clip = copyOfObject (source);
            clip->setProperty ("clipId", sequencer::makeIdVar (nextClipId));
            clip->setProperty ("sequenceBlockId", sequencer::makeIdVar (blockId));
            clip->setProperty (
                "timelineStartTick",
                sequencer::makeTickVar (static_cast<juce::int64> (clip->getProperty ("timelineStartTick")) + offset));
            blockClipIds.add (sequencer::makeIdVar (nextClipId++));
            clips.add (juce::var (clip));
        }

        auto* block = copyOfObject (firstBlock);
        block->setProperty ("blockId", sequencer::makeIdVar (blockId));
        block->setProperty ("timelineStartTick", sequencer::makeTickVar (offset));
        block->setProperty ("padClipIds", blockClipIds);
        blocks.add (juce::var (block));
    }

    section.setProperty ("PadClips", clips);
    section.setProperty ("SequenceBlocks", blocks);
    section.setProperty ("PadLanes", juce::Array<juce::var>());

    auto* counters = section.getProperty ("IdCounters").getDynamicObject();
    counters->setProperty ("nextPadClipId", sequencer::makeIdVar (nextClipId));
    counters->setProperty ("nextSequenceBlockId", sequencer::makeIdVar (static_cast<std::uint64_t> (placements + 1)));

    return juce::JSON::toString (document, false, 15).toStdString();
}

} // namespace qo::bench
