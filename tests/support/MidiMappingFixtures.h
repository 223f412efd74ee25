#pragma once

#include "domain/MidiMapping.h"

#include <cstdint>
#include <string>

/*
    MIDI mappings the settings, preset and controller tests share.
*/
namespace qo::test
{

/** Controller `controller` on channel 1 mapped to group `group`'s level. */
inline domain::MidiMapping groupLevelMapping (std::uint32_t controller, std::uint16_t group)
{
    domain::MidiMapping mapping;
    mapping.source = {domain::MidiMappingSourceKind::controller, 1, controller};
    mapping.parameter.targetKind = domain::MidiMappingTargetKind::group;
    mapping.parameter.groupId = group;
    mapping.parameter.parameterId = "mix.levelDecibels";
    mapping.parameter.targetLabel = "GROUP " + std::to_string (group);
    mapping.parameter.parameterLabel = "LEVEL";
    return mapping;
}

} // namespace qo::test
