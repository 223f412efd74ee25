/*
 * Produces test input from a single seed: a pattern engine filled on construction, and a juce::var
 * with four lists that section() draws anew on each call. Clips name blocks, phrases and patterns
 * by random numbers that nothing checks against the lists, so references may or may not resolve.
 * All draws come from one generator, so the result depends on the seed and on the order of the
 * calls, and a second section() continues where the first stopped.
 */
#pragma once

#include "sequencer/SequencerJsonValues.h"
#include "sequencer/SequencerPatternEngine.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <random>

namespace qo::sequencer::test
{
/*
    Random "Arrangement" sections of the kind only a damaged or hand-made
    file holds: ids repeated within a list, clips naming missing blocks and
    phrases, local and linked clips mixed, several lanes for one pad. Small
    id ranges make every such collision common. Tests only.
*/
struct RandomArrangementDocument
{
    explicit RandomArrangementDocument (std::uint32_t seed)
        : random (seed)
    {
        // The patterns exist before any section is drawn, so linked clips can find real events in
        // them.
        for (int p = 0; p < 3; ++p)
        {
            const auto pattern = patterns.createPattern (0, "P");

            for (int e = 0; e < 6; ++e)
                patterns.addEvent (pattern, below (6), below (768), {});
        }
    }

    /** 0..limit-1. */
    int below (int limit) { return static_cast<int> (random() % static_cast<std::uint32_t> (limit)); }

    // Gives 1 to largest and never 0. Fields drawn with below() can be 0, so a reference may hold
    // a number that no element has.
    juce::var id (int largest) { return makeIdVar (static_cast<std::uint64_t> (1 + below (largest))); }

    juce::var events()
    {
        juce::Array<juce::var> list;

        // The count is drawn once, as the loop's start, and can be 0, which leaves the list empty.
        for (int e = below (5); e > 0; --e)
        {
            juce::DynamicObject::Ptr event (new juce::DynamicObject());
            event->setProperty ("eventId", id (200));
            // An event can start at 899 and last 300 ticks, while a phrase is at most 1000 ticks
            // long, so some events lie across or beyond the end of their phrase.
            event->setProperty ("startTick", below (900));
            event->setProperty ("lengthTicks", 1 + below (300));
            list.add (juce::var (event.get()));
        }

        return list;
    }

    juce::var section()
    {
        juce::Array<juce::var> phrases;
        juce::Array<juce::var> clips;
        juce::Array<juce::var> blocks;
        juce::Array<juce::var> lanes;

        for (int i = below (12); i > 0; --i)
        {
            juce::DynamicObject::Ptr phrase (new juce::DynamicObject());
            phrase->setProperty ("localPhraseId", id (14));
            phrase->setProperty ("globalPadIndex", below (6));
            phrase->setProperty ("coordinateLengthTicks", 1 + below (1000));
            phrase->setProperty ("events", events());
            phrases.add (juce::var (phrase.get()));
        }

        // Up to 39 clips share 30 possible ids, so a list of more than 30 is certain to repeat
        // one.
        for (int i = below (40); i > 0; --i)
        {
            juce::DynamicObject::Ptr clip (new juce::DynamicObject());
            clip->setProperty ("clipId", id (30));
            clip->setProperty ("sequenceBlockId", below (9));
            clip->setProperty ("globalPadIndex", below (6));
            clip->setProperty ("timelineStartTick", below (5000));
            clip->setProperty ("timelineLengthTicks", 1 + below (800));
            // About one clip in three gets an offset into its source; the others start at its
            // beginning.
            clip->setProperty ("sourceStartTick", below (3) == 0 ? below (500) : 0);
            // The kind is drawn apart from the ids below, and both the linked and the local ids
            // are set either way, so a reader must go by the kind to choose which of them counts.
            clip->setProperty ("contentKind", below (2) == 0 ? "localPhrase" : "linkedPatternPhrase");
            clip->setProperty ("sourcePatternId", below (5));
            clip->setProperty ("sourcePhraseId", below (9));
            // Phrase ids run from 1 to 14, so the values 0 and 15 name a phrase that is never in
            // the list.
            clip->setProperty ("localPhraseId", below (16));
            clips.add (juce::var (clip.get()));
        }

        for (int i = below (9); i > 0; --i)
        {
            juce::DynamicObject::Ptr block (new juce::DynamicObject());
            block->setProperty ("blockId", id (8));
            block->setProperty ("timelineStartTick", below (5000));
            block->setProperty ("timelineLengthTicks", 1 + below (2000));
            blocks.add (juce::var (block.get()));
        }

        for (int i = below (7); i > 0; --i)
        {
            juce::DynamicObject::Ptr lane (new juce::DynamicObject());
            lane->setProperty ("laneId", id (10));
            lane->setProperty ("globalPadIndex", below (6));
            lanes.add (juce::var (lane.get()));
        }

        juce::DynamicObject::Ptr result (new juce::DynamicObject());
        result->setProperty ("LocalPadPhrases", phrases);
        result->setProperty ("PadClips", clips);
        result->setProperty ("SequenceBlocks", blocks);
        result->setProperty ("PadLanes", lanes);
        // The var takes its own reference to the object, which therefore outlives the local
        // pointer.
        return juce::var (result.get());
    }

    // Every draw advances this state, so adding, removing or moving one changes all later values
    // for the same seed.
    std::mt19937 random;
    SequencerPatternEngine patterns;
};
} // namespace qo::sequencer::test
