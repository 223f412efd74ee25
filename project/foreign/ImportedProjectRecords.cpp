/*
 * Holds the small conversions that both foreign formats share: a path to its leaf name, a linear
 * gain to decibels, and a pad hit to a sequencer event object. Each depends on its arguments
 * alone.
 */
#include "project/foreign/ImportedProjectRecords.h"

#include <algorithm>
#include <cmath>

namespace qo::project
{

juce::String pathLeafName (const juce::String& path)
{
    // "kits\Kick.wav" gives "Kick.wav", while "kits/" has an empty leaf and stays "kits/".
    const auto converted = path.replaceCharacter ('\\', '/');
    const auto leaf = converted.fromLastOccurrenceOf ("/", false, false).trim();
    return leaf.isNotEmpty() ? leaf : converted.trim();
}

double importedGainToDecibels (double gain)
{
    // Written as a negated comparison so that NaN also lands on -96 dB.
    if (! (gain > 0.000001))
        return -96.0;

    // A gain of 0.5 gives about -6.02 dB; 4.0 would give 12.04 and is held at 12.
    return std::clamp (20.0 * std::log10 (gain), -96.0, 12.0);
}

juce::var importedNoteEventToJson (const ImportedNoteEvent& event, std::uint64_t eventId)
{
    auto* object = new juce::DynamicObject();
    // The var shares ownership of the new object from here on, so the raw pointer above needs no
    // delete.
    const juce::var json (object);
    object->setProperty ("eventId", static_cast<double> (eventId));
    object->setProperty ("startTick", static_cast<double> (event.startTick));
    object->setProperty ("lengthTicks", static_cast<double> (event.lengthTicks));
    object->setProperty ("velocity", event.velocity);
    object->setProperty ("nudgePercent", 0);
    object->setProperty ("key", event.key);
    object->setProperty ("panPercent", event.panPercent);
    object->setProperty ("sliceNumber", 0);
    return json;
}

} // namespace qo::project
