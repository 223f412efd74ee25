#pragma once

#include <juce_core/juce_core.h>

/*
    The clip selection the SONG timeline tools that render or record a
    selection publish: four optional id arrays ("sequenceBlockIds",
    "padClipIds", "audioClipIds", "midiClipIds"), each item described as the
    timeline id it is. Pure; the tool service builds its schemas on the message
    thread.
*/
namespace qo::desktop
{

/** The four id arrays, in order, as a "properties" object. */
juce::var makeTimelineClipSelectionProperties();

/** The four id arrays followed by "expectedGeneration": the whole "properties" object of the
    tools that take only a selection. */
juce::var makeTimelineClipSelectionPropertiesWithGeneration();

} // namespace qo::desktop
