/*
 * Builds the lists of automatable parameters from fixed tables and the current insert chain, and
 * fits lanes to them. The channel list holds the mix entries and then the inserts; the pad list is
 * that same list followed by the pad settings and chop cues. Lookups, clamping and pruning each
 * build a fresh list and match ids by exact text, so the id builders here must yield the same text
 * as the ids stored in lanes.
 */
#include "domain/AutomationParameterCatalogue.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qo::domain
{
namespace
{
    using V = AutomationValueType;

    // Rows differ from PadAutomationParameter in the third text, which is a unit here ("dB") and a
    // longer label there ("LOOP START").
    struct FixedParameter
    {
        std::string_view parameterId;
        std::string_view displayName;
        std::string_view unit;
        AutomationValueType valueType;
        double minimumValue;
        double maximumValue;
        double defaultValue;
    };

    // Lanes refer to these ids by text, so renaming one makes pruning drop the lanes that use the
    // old id.
    constexpr std::array<FixedParameter, 6> mixParameters{{
        {"mix.levelDecibels", "LEVEL", "dB", V::continuous, -96.0, 12.0, 0.0},
        {"mix.pan", "PAN", "", V::continuous, -1.0, 1.0, 0.0},
        {"mix.sendA", "SEND A", "", V::continuous, 0.0, 1.0, 0.0},
        {"mix.sendB", "SEND B", "", V::continuous, 0.0, 1.0, 0.0},
        {"mix.mute", "MUTE", "", V::boolean, 0.0, 1.0, 0.0},
        {"mix.solo", "SOLO", "", V::boolean, 0.0, 1.0, 0.0},
    }};

    // The pad settings that may be automated or mapped; the chop cues follow them.
    constexpr std::array<PadAutomationParameter, 26> padParameters{{
        {"pad.type", "TYPE", "", V::continuous, 0.0, 1.0, 0.0, true},
        {"pad.poly", "POLY", "", V::continuous, 0.0, 1.0, 0.0, true},
        {"pad.pitch", "PITCH", "", V::continuous, -24.0, 24.0, 0.0, false},
        {"pad.loop", "LOOP", "", V::boolean, 0.0, 1.0, 0.0, true},
        {"pad.adsr", "ADSR", "", V::boolean, 0.0, 1.0, 0.0, true},
        {"pad.muteGroup", "MUTE", "", V::continuous, 0.0, 32.0, 0.0, false},
        {"pad.panMode", "PAN", "", V::continuous, 0.0, 3.0, 0.0, false},
        {"pad.reverse", "REVERSE", "", V::boolean, 0.0, 1.0, 0.0, true},
        {"pad.character", "CHAR", "", V::continuous, 0.0, 2.0, 0.0, false},
        {"pad.rate", "RATE", "", V::continuous, 0.0, 100.0, 100.0, false},
        {"pad.filter", "FILTER", "", V::continuous, 0.0, 100.0, 100.0, false},
        {"pad.aa", "AA", "", V::continuous, 0.0, 100.0, 100.0, false},
        {"pad.gain", "GAIN", "", V::continuous, 0.0, 100.0, 100.0, false},
        {"pad.output", "OUTPUT", "", V::continuous, 0.0, 100.0, 100.0, false},
        {"pad.start", "START", "", V::continuous, 0.0, 1.0, 0.0, false},
        {"pad.end", "END", "", V::continuous, 0.0, 1.0, 1.0, false},
        {"pad.adsrAttack", "ATTACK", "", V::continuous, 0.0, 1.0, 0.0, false},
        {"pad.adsrDecaySustain", "DECAY SUSTAIN", "", V::continuous, 0.0, 1.0, 0.5, false},
        {"pad.adsrRelease", "RELEASE", "", V::continuous, 0.0, 1.0, 0.0, false},
        {"pad.loopStart", "LS", "LOOP START", V::continuous, 0.0, 1.0, 0.0, false},
        {"pad.loopEnd", "LE", "LOOP END", V::continuous, 0.0, 1.0, 1.0, false},
        {"pad.loopRelease", "LR", "LOOP RELEASE", V::continuous, 0.0, 1.0, 1.0, false},
        {"pad.loopCrossfade", "XFADE", "LOOP CROSSFADE", V::continuous, 0.0, 1.0, 0.0, false},
        {"pad.loopActive", "LOOP ACTIVE", "", V::boolean, 0.0, 1.0, 0.0, true},
        {"pad.slices", "SLICES", "", V::continuous, 2.0, 64.0, 16.0, false},
        {"pad.sensitivity", "SENS", "", V::continuous, 0.0, 100.0, 50.0, false},
    }};

    // Entries that could mislead an editor (no id or name, an unusable range) never
    // reach a catalogue.
    bool isUsable (const AutomationParameterDescriptor& descriptor) noexcept
    {
        // The two comparisons around the default also imply minimum <= maximum, which std::clamp
        // in clampLaneTo requires.
        return ! descriptor.parameterId.empty() && ! descriptor.displayName.empty() &&
               std::isfinite (descriptor.minimumValue) && std::isfinite (descriptor.maximumValue) &&
               std::isfinite (descriptor.defaultValue) && descriptor.minimumValue <= descriptor.defaultValue &&
               descriptor.defaultValue <= descriptor.maximumValue;
    }

    void add (AutomationParameterList& list, AutomationParameterDescriptor descriptor)
    {
        // An unusable entry is skipped without notice, so a catalogue can be shorter than its
        // sources suggest, and a lane for the skipped id is then treated as unknown.
        if (isUsable (descriptor))
            list.push_back (std::move (descriptor));
    }

    void addFixed (AutomationParameterList& list, const FixedParameter& fixed)
    {
        add (list, {std::string (fixed.parameterId), std::string (fixed.displayName), std::string (fixed.unit),
                    fixed.valueType, fixed.minimumValue, fixed.maximumValue, fixed.defaultValue});
    }

    void addPad (AutomationParameterList& list, const PadAutomationParameter& pad)
    {
        // The unit is left empty, and the long label and stepped flag are not carried over; code
        // that needs those reads the table through padAutomationParameterTable() or
        // findPadAutomationParameterEntry().
        add (list, {std::string (pad.parameterId), std::string (pad.displayName), "", pad.valueType, pad.minimumValue,
                    pad.maximumValue, pad.defaultValue});
    }

    std::string effectDisplayName (const InsertEffectState& insert)
    {
        if (insert.isInternalEffect())
            return std::string (insertEffectTypeLabel (insert.type));
        return insert.plugin.displayName();
    }

    void addInsertParameters (AutomationParameterList& list, const InsertEffectState& insert)
    {
        // The name is only a display prefix. Two inserts of the same type show the same text and
        // are told apart by the insert id inside the parameter id.
        const auto effectName = effectDisplayName (insert);
        add (list, {insertBypassParameterId (insert.id), effectName + " BYPASS", "", V::boolean, 0.0, 1.0, 0.0});

        // A hosted plug-in offers its bypass and nothing else, so lanes aimed at its own
        // parameters are not in the catalogue.
        if (! insert.isInternalEffect())
            return;

        const auto parameterSpec = insertEffectParameterSpec (insert.type);
        // Stops at whichever is smaller, the slot count or the number of parameters the spec
        // declares; unused slots get no entry.
        for (int index = 0; index < insertEffectParameterSlots && index < parameterSpec.parameterCount; ++index)
        {
            const auto& parameter = parameterSpec.parameters[static_cast<std::size_t> (index)];
            // The id carries the slot index rather than a name, so reordering a spec's parameters
            // would silently point existing lanes at different ones. The range is fixed at 0..1,
            // so a default of 0.5 is kept while one outside that range would make add() drop the
            // entry.
            add (list, {insertParameterParameterId (insert.id, index), effectName + " " + std::string (parameter.name),
                        "", V::continuous, 0.0, 1.0, static_cast<double> (parameter.defaultValue)});
        }
    }

    std::optional<AutomationParameterDescriptor> findIn (const AutomationParameterList& list,
                                                         std::string_view parameterId)
    {
        // Returns a copy because callers pass temporary catalogues, into which a pointer would
        // dangle. If an id occurred twice, the first entry would win.
        for (const auto& descriptor : list)
            if (descriptor.parameterId == parameterId)
                return descriptor;
        return std::nullopt;
    }

    bool clampLaneTo (AutomationLane& lane, const AutomationParameterList& catalogue)
    {
        const auto descriptor = findIn (catalogue, lane.parameterId);
        // The lane is left unchanged when its id is unknown.
        if (! descriptor)
            return false;

        // With the "mix.levelDecibels" range, -120 becomes -96 and 20 becomes 12. Boolean
        // parameters are clamped to 0..1 but not rounded, so 0.4 stays 0.4. Beats are not touched,
        // and a lane without points still succeeds.
        for (auto& point : lane.points)
            point.value = std::clamp (point.value, descriptor->minimumValue, descriptor->maximumValue);
        return true;
    }

    void pruneLanes (AutomationLaneList& lanes, const AutomationParameterList& catalogue)
    {
        // A lane goes exactly when clampLaneTo finds no entry for it. The caller builds the
        // catalogue once for the whole list instead of once per lane.
        std::erase_if (lanes, [&catalogue] (AutomationLane& lane) { return ! clampLaneTo (lane, catalogue); });
    }
} // namespace

std::string_view automationValueTypeName (AutomationValueType type) noexcept
{
    switch (type)
    {
    case AutomationValueType::continuous:
        return "continuous";
    case AutomationValueType::boolean:
        return "boolean";
    }
    return {};
}

std::optional<AutomationValueType> parseAutomationValueType (std::string_view text) noexcept
{
    // Matches against automationValueTypeName, so a new type needs adding here and in that switch.
    for (auto type : {AutomationValueType::continuous, AutomationValueType::boolean})
        if (automationValueTypeName (type) == text)
            return type;
    return std::nullopt;
}

std::string insertBypassParameterId (std::string_view insertId)
{
    return "insert:" + std::string (insertId) + ":bypass";
}

std::string insertParameterParameterId (std::string_view insertId, int parameterIndex)
{
    // Insert "a1" with index 2 gives "insert:a1:param:2"; the index counts from 0.
    return "insert:" + std::string (insertId) + ":param:" + std::to_string (parameterIndex);
}

AutomationParameterList listChannelAutomationParameters (const InsertChain& chain)
{
    AutomationParameterList list;
    // An upper bound: one bypass plus a full set of slots for each insert. An empty chain leaves
    // just the six mix entries.
    list.reserve (mixParameters.size() + chain.size() * (1 + insertEffectParameterSlots));
    for (const auto& fixed : mixParameters)
        addFixed (list, fixed);

    // Skipping an invalid insert also means that its lanes are removed at the next prune.
    for (const auto& insert : chain)
        if (insert.isValid())
            addInsertParameters (list, insert);
    return list;
}

AutomationParameterList listPadAutomationParameters (const InsertChain& chain)
{
    // Starting from the channel list makes every channel id valid for a pad too, so "mix.pan"
    // resolves in both catalogues but "pad.pitch" only in this one.
    auto list = listChannelAutomationParameters (chain);
    list.reserve (list.size() + padParameters.size() + padChopCueParameterCount);
    for (const auto& pad : padParameters)
        addPad (list, pad);

    // Cue numbers start at 1, giving "pad.chopCue1" to "pad.chopCue64". With the 26 table rows
    // that makes 90 entries after the channel's.
    for (int cue = 1; cue <= padChopCueParameterCount; ++cue)
        add (list,
             {std::string (padChopCueParameterIdPrefix) + std::to_string (cue),
              std::string (padChopCueDisplayNamePrefix) + std::to_string (cue), "", V::continuous, 0.0, 1.0, 0.0});
    return list;
}

std::span<const PadAutomationParameter> padAutomationParameterTable() noexcept
{
    // The table has static storage, so the span stays usable for the whole run of the program.
    return padParameters;
}

const PadAutomationParameter* findPadAutomationParameterEntry (std::string_view parameterId) noexcept
{
    // Chop cues are generated in listPadAutomationParameters and have no row here, hence null for
    // "pad.chopCue1". A returned pointer refers to the static table and does not expire.
    for (const auto& pad : padParameters)
        if (pad.parameterId == parameterId)
            return &pad;
    return nullptr;
}

std::optional<AutomationParameterDescriptor> findChannelAutomationParameter (const InsertChain& chain,
                                                                             std::string_view parameterId)
{
    // Each call builds the full catalogue for one lookup; for many ids against one chain, list
    // once and search that.
    return findIn (listChannelAutomationParameters (chain), parameterId);
}

std::optional<AutomationParameterDescriptor> findPadAutomationParameter (const InsertChain& chain,
                                                                         std::string_view parameterId)
{
    return findIn (listPadAutomationParameters (chain), parameterId);
}

bool clampAutomationLaneToChannelParameters (AutomationLane& lane, const InsertChain& chain)
{
    return clampLaneTo (lane, listChannelAutomationParameters (chain));
}

bool clampAutomationLaneToPadParameters (AutomationLane& lane, const InsertChain& chain)
{
    return clampLaneTo (lane, listPadAutomationParameters (chain));
}

void pruneChannelAutomationLanes (AutomationLaneList& lanes, const InsertChain& chain)
{
    // Lanes with "pad." ids are not in this catalogue and would be removed, so a pad's list has to
    // go through prunePadAutomationLanes instead.
    pruneLanes (lanes, listChannelAutomationParameters (chain));
}

void prunePadAutomationLanes (AutomationLaneList& lanes, const InsertChain& chain)
{
    pruneLanes (lanes, listPadAutomationParameters (chain));
}

} // namespace qo::domain
