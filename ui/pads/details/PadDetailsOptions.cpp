/*
 * Builds the option menus for sample, empty and instrument pads, and turns the status of a
 * finished operation into a result to show. Entries are told apart by id, not by place in the
 * list, because SEPARATE STEMS can be left out and the rows after it move up. The sample menu and
 * the wide layout's action buttons work out their enabled states from the same
 * PadSampleOptionState in two separate functions, so a rule changed in one has to be checked in
 * the other.
 */
#include "ui/pads/details/PadDetailsOptions.h"

namespace qo::ui
{
namespace
{
    DropdownMenuItem item (int id, const char* text, bool enabled, bool submenu = false)
    {
        DropdownMenuItem entry;
        entry.id = id;
        entry.text = text;
        entry.enabled = enabled;
        entry.hasSubmenu = submenu;
        return entry;
    }
} // namespace

// In chop mode only RENAME, ANALYZE and CLEAR PAD can stay enabled, and ANALYZE still needs a
// sample and a pad that is not busy.
std::vector<DropdownMenuItem> makeSampleOptionItems (const PadSampleOptionState& s)
{
    const auto free = ! s.busy && s.hasSample;
    std::vector<DropdownMenuItem> items{
        item (browseOption, "BROWSE", ! s.chopMode),
        item (renameOption, "RENAME", true),
        item (analyzeOption, "ANALYZE", free),
        item (truncateOption, "TRUNCATE", free && ! s.chopMode),
        item (normalizeOption, "NORMALIZE", free && ! s.chopMode),
    };

    if (s.stemsOffered && s.hasSample)
        items.push_back (item (separateStemsOption, "SEPARATE STEMS", ! s.busy && ! s.chopMode, true));

    items.push_back (item (chopOption, "CHOP", ! s.chopMode));
    items.push_back (item (resampleOption, "RESAMPLE", free && s.hasEngine && ! s.chopMode));
    items.push_back (item (removeOption, "REMOVE", free && ! s.chopMode));
    items.push_back (item (clearPadOption, "CLEAR PAD", true));
    return items;
}

// Does not read hasSample, as the caller asks only for a pad that has one. Ids without a case,
// such as RENAME and CLEAR PAD, count as enabled.
bool isSampleActionEnabled (int optionId, const PadSampleOptionState& s)
{
    switch (optionId)
    {
    case browseOption:
        return ! s.chopMode;
    case analyzeOption:
        return ! s.busy;
    case truncateOption:
    case normalizeOption:
    case removeOption:
        return ! s.busy && ! s.chopMode;
    case separateStemsOption:
        return ! s.busy && s.stemsOffered && ! s.chopMode;
    case chopOption:
        return ! s.chopMode;
    case resampleOption:
        return ! s.busy && s.hasEngine && ! s.chopMode;
    default:
        return true;
    }
}

std::vector<DropdownMenuItem> makeInstrumentOptionItems (bool completePlugin)
{
    return {item (instrumentRenameOption, "RENAME", true),
            item (instrumentRemoveOption, "REMOVE INSTRUMENT", completePlugin),
            item (instrumentClearPadOption, "CLEAR PAD", true)};
}

// The flag is true for success only. A new status stays silent until it gets a case here.
std::optional<std::pair<bool, juce::String>> padOperationResult (const PadOperationTexts& texts, int status,
                                                                 const juce::String& message)
{
    switch (status)
    {
    case 0:
        return std::pair<bool, juce::String> (true, texts.success);
    case 1:
        return std::pair<bool, juce::String> (false, message.isNotEmpty() ? message : juce::String (texts.failure));
    case 2:
        return std::pair<bool, juce::String> (false, texts.cancelled);
    default:
        return std::nullopt;
    }
}

std::vector<DropdownMenuItem> makeStemSeparationItems()
{
    // The order is tied to the ids: index 4 gives 7004 for ELECTRIC GUITAR. The loop's bound must
    // equal the number of names.
    static const char* const names[]{"VOCAL",           "DRUMS", "BASS",    "PIANO", "ELECTRIC GUITAR",
                                     "ACOUSTIC GUITAR", "SYNTH", "STRINGS", "WIND"};
    std::vector<DropdownMenuItem> items;

    for (int t = 0; t < 9; ++t)
        items.push_back (item (stemOptionBase + t, names[t], true));

    return items;
}

} // namespace qo::ui
