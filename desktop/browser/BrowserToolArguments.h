#pragma once

#include "desktop/browser/BrowserEntry.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/*
    How the AI browser commands read their arguments. None of these readers refuses: a missing
    or mistyped argument falls back to its default and the command then decides. Pure functions
    of their arguments; message thread in practice.
*/
namespace qo::desktop
{

/** The named property; missing (void) when the arguments are no object. */
juce::var browserArgument (const juce::var& arguments, const juce::Identifier& name);

/** The value when it is a string, else `fallback`. */
juce::String browserStringArgument (const juce::var& arguments, const juce::Identifier& name,
                                    const juce::String& fallback = {});

/** The string elements of an array, in order; anything else gives an empty list. */
juce::StringArray browserStringArrayArgument (const juce::var& arguments, const juce::Identifier& name);

/** A number (a fraction cut toward zero), else `fallback`; booleans and numeric texts count as
    missing. */
juce::int64 browserIntArgument (const juce::var& arguments, const juce::Identifier& name, juce::int64 fallback);

/** The file a command names: "path" trimmed when not empty, which must then start at the root
    ("/"; anything else names no file: the program has no working folder a client could know);
    else the visible row at "index" when that is in range; else none. */
std::optional<juce::File> resolveBrowserFileArgument (const juce::var& arguments,
                                                      const std::vector<BrowserEntry>& rows);

/** "slotIndex" as a slot button number 3..10, else none ("slotIndex must be 3-10"). */
std::optional<int> readBrowserSlotIndex (const juce::var& arguments);

/** The tags to assign from "tags": each entry trimmed and upper-cased, empty ones skipped, each
    kept once, at most two (later entries are not looked at); one that is not among `available`
    (ignoring case) before two were found makes the whole list empty. */
juce::StringArray readBrowserTagList (const juce::var& arguments, const juce::StringArray& available);

/** The tags "tags" names that are among `available` (ignoring case): each entry trimmed and
    upper-cased, each kept once, in order; empty and unknown ones skipped. */
juce::StringArray readAvailableBrowserTags (const juce::var& arguments, const juce::StringArray& available);

} // namespace qo::desktop
