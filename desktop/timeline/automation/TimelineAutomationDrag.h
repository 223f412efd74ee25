#pragma once

#include "desktop/timeline/automation/TimelineAutomationRules.h"
#include "domain/AutomationLane.h"

#include <juce_graphics/juce_graphics.h>

#include <string>

namespace qo::desktop
{

/** What a press on an automation lane found or made: the channel and its labels, the
    parameter, the point's index in the working copy of the lane, and the lane's rectangle. */
struct AutomationPointHit
{
    AutomationTarget target;
    juce::String targetLabel;
    juce::String parameterLabel;
    std::string parameterId;
    int pointIndex = -1;
    juce::Rectangle<int> laneArea;
    domain::AutomationLane lane;
};

/**
    A point drag on an automation lane: it changes only the working copy in
    `hit` until the release stores it as one project step, opened when the
    drag began (`stepOpen` until it is committed or cancelled). `changed`
    says whether there is anything to store: set by a drag that moved the
    point and by a press that added one. Message thread.
*/
struct TimelineAutomationDragState
{
    bool active = false;
    bool changed = false;
    bool stepOpen = false;
    AutomationPointHit hit;
    /** Where the point was on the screen when the drag began, and where the press was. */
    juce::Point<int> pointStart;
    juce::Point<int> press;
};

} // namespace qo::desktop
