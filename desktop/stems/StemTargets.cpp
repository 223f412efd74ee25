/*
 * Maps stem targets to labels and service ids, and sorts out what a separation returned. The table
 * is indexed by the target's enum value, so its order must match the enum. The track functions
 * build on one another: isBackTrackName rules out the remainder, isRequestedStemTrack recognises
 * the stem among what is left, and both the import order and the result names rest on that answer.
 */
#include "desktop/stems/StemTargets.h"

#include <algorithm>
#include <array>

namespace qo::desktop
{

namespace
{
    struct StemTargetNames
    {
        const char* label;
        const char* serviceId;
    };

    // In target order; the service mixes plural and singular ids and says "synthesizer" for SYNTH.
    constexpr std::array<StemTargetNames, 9> stemTargetNames{{{"VOCAL", "vocals"},
                                                              {"DRUMS", "drum"},
                                                              {"BASS", "bass"},
                                                              {"PIANO", "piano"},
                                                              {"ELECTRIC GUITAR", "electric_guitar"},
                                                              {"ACOUSTIC GUITAR", "acoustic_guitar"},
                                                              {"SYNTH", "synthesizer"},
                                                              {"STRINGS", "strings"},
                                                              {"WIND", "wind"}}};

    // The value is checked as an int before it indexes the table, so one outside it gives null,
    // which the callers turn into an empty string.
    const StemTargetNames* namesOf (ui::StemSeparationTarget target)
    {
        const auto index = static_cast<int> (target);
        return index >= 0 && index < static_cast<int> (stemTargetNames.size())
                   ? &stemTargetNames[static_cast<std::size_t> (index)]
                   : nullptr;
    }

    juce::String trimmedLowerCase (const juce::String& text)
    {
        return text.trim().toLowerCase();
    }
} // namespace

juce::String stemSeparationTargetLabel (ui::StemSeparationTarget target)
{
    const auto* names = namesOf (target);
    return names != nullptr ? juce::String (names->label) : juce::String();
}

juce::String lalalStemIdForTarget (ui::StemSeparationTarget target)
{
    const auto* names = namesOf (target);
    return names != nullptr ? juce::String (names->serviceId) : juce::String();
}

std::optional<ui::StemSeparationTarget> stemSeparationTargetFromLalalStemId (const juce::String& id)
{
    const auto wanted = trimmedLowerCase (id);

    // The match is exact: "Drum " finds DRUMS after trimming and lower-casing, but "drums" finds
    // nothing because the service id is "drum".
    for (std::size_t index = 0; index < stemTargetNames.size(); ++index)
        if (wanted == stemTargetNames[index].serviceId)
            return static_cast<ui::StemSeparationTarget> (index);

    return std::nullopt;
}

bool isBackTrackName (const juce::String& name)
{
    const auto text = trimmedLowerCase (name);

    if (text.isEmpty())
        return false;

    if (text == "back" || text == "instrumental" || text == "no_stem")
        return true;

    // The separator is part of each prefix, so a name such as "nocturne" is not taken for a
    // remainder.
    if (text.startsWith ("no_") || text.startsWith ("no-") || text.startsWith ("no "))
        return true;

    // Catches the same marks further in, as in "song_no_vocals". The words "without" and "minus"
    // count wherever they occur.
    return text.contains ("_no_") || text.contains ("-no-") || text.contains ("without") || text.contains ("minus");
}

bool isRequestedStemTrack (ui::StemSeparationTarget target, const runtime::LalalAiStemSeparationService::Track& track)
{
    const auto type = trimmedLowerCase (track.type);
    const auto label = trimmedLowerCase (track.label);

    // Must come before the matches below: "no_vocals" contains "vocals" and would otherwise pass
    // as the stem itself.
    if (isBackTrackName (type) || isBackTrackName (label))
        return false;

    const auto id = lalalStemIdForTarget (target).toLowerCase();
    const auto targetLabel = stemSeparationTargetLabel (target).toLowerCase();

    // A plain "stem" is accepted for whichever target was asked for, since it names no instrument.
    for (const auto& text : {type, label})
        if (text == "stem" || text == id || text == targetLabel)
            return true;

    // Looser match for longer names, such as "lead vocals". The empty test matters because every
    // text contains the empty string, and a target outside the table has an empty id.
    return id.isNotEmpty() && (type.contains (id) || label.contains (id));
}

std::vector<const runtime::LalalAiStemSeparationService::Track*>
orderStemResultTracks (ui::StemSeparationTarget target,
                       const std::vector<runtime::LalalAiStemSeparationService::Track>& tracks)
{
    // These pointers lead into the caller's vector, which must outlive the result and not be
    // resized meanwhile.
    std::vector<const runtime::LalalAiStemSeparationService::Track*> ordered;

    for (const auto& track : tracks)
        ordered.push_back (&track);

    // Stems sort before the rest and equal kinds keep their order: for VOCAL, "no_vocals",
    // "vocals" becomes "vocals", "no_vocals".
    std::stable_sort (ordered.begin(), ordered.end(),
                      [target] (const auto* a, const auto* b)
                      { return isRequestedStemTrack (target, *a) && ! isRequestedStemTrack (target, *b); });
    return ordered;
}

juce::String makeStemResultName (const juce::String& baseName, ui::StemSeparationTarget target,
                                 const runtime::LalalAiStemSeparationService::Track& track)
{
    const auto trimmed = baseName.trim();
    const auto base = trimmed.isNotEmpty() ? trimmed : juce::String ("AUDIO");
    const auto label = stemSeparationTargetLabel (target).toUpperCase();
    // With base "LOOP" and target DRUMS this gives "LOOP DRUMS" for the stem and "LOOP NO DRUMS"
    // for any other track.
    return isRequestedStemTrack (target, track) ? base + " " + label : base + " NO " + label;
}

juce::String stemSeparationFailureMessage (const runtime::LalalAiStemSeparationService::Result& result,
                                           const juce::String& label)
{
    // The first matching reason wins, so a cancelled run reads as cancelled even if it also
    // carries an error. The specific reasons come before the service's free text.
    if (result.cancelled)
        return "LALAL.AI separation cancelled.";

    if (result.rateLimited)
        return "LALAL.AI rate limit reached. Try again in a moment.";

    if (result.insufficientMinutes)
        return "Not enough LALAL.AI minutes for this selection.";

    if (result.notDetected)
        return "LALAL.AI did not detect " + label + " in this audio.";

    if (result.error.isNotEmpty())
        return result.error;

    return "LALAL.AI stem separation failed.";
}

} // namespace qo::desktop
