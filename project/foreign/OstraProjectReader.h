#pragma once

#include "project/foreign/OstraProjectState.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

/*
    Reading an ".ostra" file: one XML document ("OSTRAState") holding the
    pads with their samples embedded as base-64 text, their effect pages, the
    pattern slots and the song.

    The file arrives from outside, so it is read whole into memory only when
    within its size limit, and parsed from that memory, never from the file
    (JUCE's file parser would read local files that external entities name);
    a document type declaration, a deep nesting or an outsized tree is
    refused before the parser runs, and the embedded samples are set aside
    so that the parser and the state only ever see views of the bytes read
    (see OstraXmlText.h): a file costs about its own size in memory. Out-of-
    range numbers are clamped; a value that is not a number reads as the low
    end of its range.

    Throws std::runtime_error with the sentence to show; writes nothing. The
    caller's thread.
*/
namespace qo::project
{

/** Reads the whole file; refuses one of more than `maxFileBytes` ("OSTRA project is too
    large to import."). */
OstraProjectState readOstraProjectState (const juce::File& file, std::int64_t maxFileBytes);

/** The state of an XML text already in memory, under the same checks. */
OstraProjectState readOstraProjectStateFromText (const juce::String& text);

/** The state of the file's bytes; the state keeps them alive for its embedded samples. */
OstraProjectState readOstraProjectStateFromBytes (std::shared_ptr<const juce::MemoryBlock> bytes);

/** Overwrites the slot types whose attributes are present: prefix + "SlotType" + i, or
    "effectSlotType" + i for an empty prefix; each clamped to 0..19. */
void readOstraPageSlotTypes (const juce::XmlElement& element, const juce::String& prefix,
                             std::array<std::int32_t, ostraPageSlots>& slotTypes);

/** Overwrites the controls whose attributes are present: prefix + "Control" + i, or
    "effectPageControl" + i for an empty prefix; each clamped to 0..1. */
void readOstraPageControls (const juce::XmlElement& element, const juce::String& prefix,
                            std::array<float, ostraEffectCount>& controls);

/** The decoded bytes of a row attribute; empty when it is missing or has no ".". */
std::vector<std::uint8_t> readOstraRowBytes (const juce::XmlElement& element, const juce::String& attributeName);

} // namespace qo::project
