#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace qo::audio
{
class PadAuditionEngine;
}

/*
    The sequence drag description, "qostudio.desktop.sequence": what the pool
    hands to JUCE's drag-and-drop container for a sequence row and what the
    song timeline reads on drop. Its keys, in order: "type",
    "sequenceNumber", "name", "bars", "signatureNumerator",
    "signatureDenominator". Message thread.
*/
namespace qo::desktop
{

inline constexpr const char* sequenceDragDescriptionType = "qostudio.desktop.sequence";

/** What a drop target gets from an accepted sequence description. */
struct SequenceDrag
{
    /** 1..255; whether the sequence exists is the drop target's question. */
    std::uint8_t sequenceNumber = 0;
    /** Never blank: a blank name reads "SEQUENCE n". */
    juce::String name;
    /** At least 1. */
    int bars = 1;
    /** An allowed signature. */
    int signatureNumerator = 4;
    int signatureDenominator = 4;
};

/** Empty when the value is not a sequence description or its number reads 0. */
std::optional<SequenceDrag> sequenceDragFromDescription (const juce::var& description);

/** The pool's description of a sequence, named with `sequenceDisplayName` and sized with
    `sequenceBarCount`; the signature only when the sequence exists. Message thread. */
juce::var createSequenceDragDescription (const audio::PadAuditionEngine* engine, std::uint8_t sequenceNumber);

} // namespace qo::desktop
