#pragma once

#include "desktop/workspace/Page.h"
#include "domain/PadTrackId.h"

#include <juce_core/juce_core.h>

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::desktop
{

/**
    Names of things as undo steps and menus show them. Pure functions of the
    message thread (they read the session).
*/

/** The name trimmed, a leading "GROUP " (any case) dropped, trimmed again and upper-cased;
    when that is empty, the letter "A" to "Z" for group numbers 1 to 26, else the number. */
juce::String formatGroupShortName (const juce::String& name, int groupNumber);

/** "GROUP " + the group's short name + " PAD " + the pad's two-digit number: the pad's own
    index when the session finds it, else the number in the id ("GROUP DRUMS PAD 03"). */
juce::String describePad (const runtime::ProjectSession& session, const domain::PadTrackId& pad);

/** The name of a sequencer step that was given none: "Edit piano roll" on PIANO, "Edit
    sequence" on SEQUENCE, "Edit steps" on every other page. */
juce::String defaultSequencerStepName (Page page);

} // namespace qo::desktop
