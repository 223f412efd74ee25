/*
 * Converts a sequence to and from the property object carried by a drag. Writing takes name,
 * length and signature from the engine; reading assumes nothing about the values and repairs or
 * rejects them, so a drop target gets a usable result or none. The property names in the two
 * functions must stay the same.
 */
#include "desktop/sequencer/SequenceDragDescription.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/sequencer/DragDescriptionFields.h"
#include "desktop/sequencer/SequencerDisplayNames.h"
#include "sequencer/Sequence.h"

#include <algorithm>

namespace qo::desktop
{

std::optional<SequenceDrag> sequenceDragFromDescription (const juce::var& description)
{
    const auto* object = dragDescriptionOfType (description, sequenceDragDescriptionType);

    if (object == nullptr)
        return std::nullopt;

    SequenceDrag drag;
    // Clamping before the narrowing keeps 256 from wrapping to 0: it reads as 255, while -3
    // becomes 0 and is rejected below.
    drag.sequenceNumber =
        static_cast<std::uint8_t> (std::clamp (readDragIntegerProperty (*object, "sequenceNumber"), 0, 255));

    if (drag.sequenceNumber == 0)
        return std::nullopt;

    drag.name = object->getProperty ("name").toString();

    // Trimming serves only the test; a name with visible text keeps its outer spaces.
    if (drag.name.trim().isEmpty())
        drag.name = sequencer::defaultSequenceName (drag.sequenceNumber);

    drag.bars = std::max (1, readDragIntegerProperty (*object, "bars"));
    const auto signature = readDragSignature (*object);
    drag.signatureNumerator = signature.numerator;
    drag.signatureDenominator = signature.denominator;
    return drag;
}

juce::var createSequenceDragDescription (const audio::PadAuditionEngine* engine, std::uint8_t sequenceNumber)
{
    auto object = juce::DynamicObject::Ptr (new juce::DynamicObject());
    object->setProperty ("type", sequenceDragDescriptionType);
    object->setProperty ("sequenceNumber", static_cast<int> (sequenceNumber));
    object->setProperty ("name", sequenceDisplayName (engine, sequenceNumber));
    object->setProperty ("bars", sequenceBarCount (engine, sequenceNumber));

    if (engine != nullptr)
        if (const auto* sequence = engine->getSequenceEngine().findSequence (sequenceNumber))
        {
            object->setProperty ("signatureNumerator", sequence->signatureNumerator);
            object->setProperty ("signatureDenominator", sequence->signatureDenominator);
        }

    // The var holds its own reference, so the object outlives the local pointer.
    return juce::var (object.get());
}

} // namespace qo::desktop
