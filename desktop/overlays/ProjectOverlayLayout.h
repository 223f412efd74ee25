#pragma once

#include <juce_graphics/juce_graphics.h>

/*
    Where the parts of the project overlays go: the unsaved-changes decision,
    the project name request, a row of the project library list and the delete
    confirmation. Pure arithmetic on the overlay's (or row's) local bounds;
    panels are centred with integer halves. Any thread.
*/
namespace qo::desktop
{

struct DecisionOverlayLayout
{
    juce::Rectangle<int> panel, cancel, discard, save;
    /** Where the title and the message are drawn. */
    juce::Rectangle<int> title, message;
};

/** Panel min(width - 36, 520) x 220; three buttons of min((content - 24) / 3, 132) x 40, 12 apart,
    centred in the content width at panel top + 156. */
DecisionOverlayLayout computeDecisionOverlayLayout (juce::Rectangle<int> bounds) noexcept;

struct NameOverlayLayout
{
    juce::Rectangle<int> panel, title, label, editor, cancel, save;
};

/** Panel min(width - 36, 460) x 206; the editor across the content, SAVE (at most 124) at its
    right end, CANCEL (at most 104) 10 to the left of SAVE. */
NameOverlayLayout computeNameOverlayLayout (juce::Rectangle<int> bounds) noexcept;

struct ProjectListRowLayout
{
    juce::Rectangle<int> load, remove, name, time;
};

/** REMOVE min(width - 16, 72) wide, 8 from the right and top; LOAD min(rest - 8, 62) wide, 8 to
    its left; the name and the time on the left. */
ProjectListRowLayout computeProjectListRowLayout (int width, int height) noexcept;

struct DeleteConfirmLayout
{
    juce::Rectangle<int> panel, title, message, cancel, deleteButton;
};

/** Panel min(width - 36, 420) x 178; CANCEL and DELETE share the inner width, 10 apart. */
DeleteConfirmLayout computeDeleteConfirmLayout (juce::Rectangle<int> bounds) noexcept;

/** The centred panel of a project overlay: width min(bounds width - 36, maximum) (never below 0). */
juce::Rectangle<int> centredOverlayPanel (juce::Rectangle<int> bounds, int maximumWidth, int height) noexcept;

} // namespace qo::desktop
