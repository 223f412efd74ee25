#pragma once

#include "ui/pads/StemSeparationTarget.h"
#include "ui/widgets/DropdownMenuItem.h"

#include <optional>
#include <utility>
#include <vector>

namespace qo::ui
{

/** The options of a sample or empty pad; the numbers are the menu item ids. */
enum PadSampleOptionId : int
{
    browseOption = 0,
    renameOption = 1,
    analyzeOption = 2,
    truncateOption = 3,
    normalizeOption = 4,
    separateStemsOption = 7,
    chopOption = 8,
    resampleOption = 9,
    removeOption = 10,
    clearPadOption = 11,
    stemOptionBase = 7000
};

/** The options of an instrument plug-in or MIDI instrument pad. */
enum PadInstrumentOptionId : int
{
    instrumentRenameOption = 201,
    instrumentRemoveOption = 202,
    instrumentClearPadOption = 203
};

/** What decides which sample options are enabled. */
struct PadSampleOptionState
{
    bool busy = false;
    bool hasSample = false;
    bool chopMode = false;
    bool stemsOffered = false;
    bool hasEngine = false;
};

/** The options menu of a sample or empty pad, in order; SEPARATE STEMS only with stems offered
    and a sample. */
std::vector<DropdownMenuItem> makeSampleOptionItems (const PadSampleOptionState& state);

/** Whether the wide layout's action button of the option is enabled (the pad has a sample). */
bool isSampleActionEnabled (int optionId, const PadSampleOptionState& state);

/** RENAME, REMOVE INSTRUMENT (only with a complete plug-in description) and CLEAR PAD. */
std::vector<DropdownMenuItem> makeInstrumentOptionItems (bool completePlugin);

/** The texts of a sample operation's end: success, failure without a message, cancel. */
struct PadOperationTexts
{
    const char* success;
    const char* failure;
    const char* cancelled;
};

/** How a completion's status shows: 0 the success text, 1 the message or else the failure
    text, 2 the cancel text (both failed); nothing for another status. */
std::optional<std::pair<bool, juce::String>> padOperationResult (const PadOperationTexts& texts, int status,
                                                                 const juce::String& message);

/** The nine stems, ids 7000 + target. */
std::vector<DropdownMenuItem> makeStemSeparationItems();

} // namespace qo::ui
