/*
 * Builds the display names of groups, pads and sequencer steps; describePad looks up the group and
 * pad in the session and passes the group's name through formatGroupShortName, which falls back to
 * the group number when no text is left.
 */
#include "desktop/undo/UndoStepNames.h"

#include "runtime/ProjectSession.h"

namespace qo::desktop
{

juce::String formatGroupShortName (const juce::String& name, int groupNumber)
{
    auto shortName = name.trim();

    if (shortName.startsWithIgnoreCase ("GROUP "))
        shortName = shortName.substring (6).trim();

    shortName = shortName.toUpperCase();

    if (shortName.isNotEmpty())
        return shortName;

    // Group 1 gives 'A' + 0 = "A" and group 26 gives "Z"; 27 comes out as "27".
    if (groupNumber >= 1 && groupNumber <= 26)
        return juce::String::charToString (static_cast<juce::juce_wchar> ('A' + groupNumber - 1));

    return juce::String (groupNumber);
}

juce::String describePad (const runtime::ProjectSession& session, const domain::PadTrackId& pad)
{
    const auto* group = session.findGroup (pad.group());
    const auto* track = session.findPadTrack (pad);
    // An unknown group becomes an empty name and is labelled by number: group 2, pad 5, neither
    // found, gives "GROUP B PAD 05".
    const auto groupName = group != nullptr ? juce::String (group->name()) : juce::String();
    const auto padNumber = track != nullptr ? static_cast<int> (track->index()) : static_cast<int> (pad.pad());

    return "GROUP " + formatGroupShortName (groupName, pad.group()) + " PAD " +
           juce::String (padNumber).paddedLeft ('0', 2);
}

juce::String defaultSequencerStepName (Page page)
{
    if (page == Page::piano)
        return "Edit piano roll";

    if (page == Page::sequence)
        return "Edit sequence";

    return "Edit steps";
}

} // namespace qo::desktop
