/*
 * Shows and edits the metronome settings in a floating window that works on its own copy, current.
 * Opening the window fills that copy through getSettings. Menu picks, grid clicks and
 * double-clicks go through commit, which applies and records in one go, while a knob drag applies
 * on every move and records once on release. Painting and hit testing compute the layout afresh
 * from the window's size, so what is drawn and what can be clicked agree. The callbacks and the
 * menu overlay are optional and tested before use.
 */
#include "desktop/metronome/DesktopMetronomeModal.h"

#include "desktop/metronome/MetronomeModalLayout.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include <algorithm>

namespace qo::desktop
{

namespace
{
    using Role = ui::ThemeColourRole;

    // Same order as the layout's grid segments: index j picks both the rectangle and the division,
    // so the second segment means 8.
    constexpr std::array<std::uint8_t, 3> gridDivisions{4, 8, 16};
    // Same order as the texts in showCountInMenu. A menu id minus one is the index here, so id 3
    // gives 0.
    constexpr std::array<int, 3> countInChoices{4, 8, 0};

    juce::Font metronomeFont (float height)
    {
        return ui::makeUiFont (height, juce::Font::bold);
    }

    /** Below the point unless there is no room, right edges aligned, 150..280 wide from the
        items, 2 px away, corners 6, 40 px rows. */
    ui::DropdownPlacementOptions metronomeMenuPlacement()
    {
        return {0, 1, 0, 150, 280, 2, 6.0f, 0};
    }

    // Ids are the index plus one, so a selectedId of 0 marks no item as selected.
    std::vector<ui::DropdownMenuItem> metronomeMenuItems (const std::vector<juce::String>& texts, int selectedId)
    {
        std::vector<ui::DropdownMenuItem> items;

        for (size_t i = 0; i < texts.size(); ++i)
        {
            ui::DropdownMenuItem item;
            item.id = static_cast<int> (i) + 1;
            item.text = texts[i];
            item.selected = item.id == selectedId;
            items.push_back (item);
        }

        return items;
    }
} // namespace

DesktopMetronomeModal::DesktopMetronomeModal (ui::ThemeSettings& themeToUse)
    : FloatingWindowFrame (themeToUse, "METRONOME")
{
    // Paired with removeListener in the destructor; the theme must therefore outlive this window.
    theme.addListener (this);
    // Needed for the grabKeyboardFocus calls in show and mouseDown to give the focus to this
    // component.
    setWantsKeyboardFocus (true);
    setVisible (false);
}

DesktopMetronomeModal::~DesktopMetronomeModal()
{
    theme.removeListener (this);
}

//==============================================================================
juce::String DesktopMetronomeModal::knobCaption (int knob)
{
    static const std::array<const char*, knobCount> captions{"1 BAR ACCENT", "1/4 ACCENT", "1/8 ACCENT", "1/16 ACCENT"};
    // An index outside the knobs gives an empty caption, whereas knobLevel and setKnobLevel treat
    // any index other than 0 to 2 as the 1/16 accent.
    return knob >= 0 && knob < knobCount ? juce::String (captions[static_cast<size_t> (knob)]) : juce::String();
}

// Knobs 0 to 3 stand for bar, 1/4, 1/8 and 1/16. setKnobLevel must keep the same order, or a drag
// would read one accent and write another.
float DesktopMetronomeModal::knobLevel (const DesktopMetronomeSettings& settings, int knob) noexcept
{
    switch (knob)
    {
    case 0:
        return settings.barAccent;
    case 1:
        return settings.quarterAccent;
    case 2:
        return settings.eighthAccent;
    default:
        return settings.sixteenthAccent;
    }
}

void DesktopMetronomeModal::setKnobLevel (DesktopMetronomeSettings& settings, int knob, float level) noexcept
{
    switch (knob)
    {
    case 0:
        settings.barAccent = level;
        break;
    case 1:
        settings.quarterAccent = level;
        break;
    case 2:
        settings.eighthAccent = level;
        break;
    default:
        settings.sixteenthAccent = level;
        break;
    }
}

// Takes the default from a freshly made settings object, so the reset values are kept in one place
// only.
float DesktopMetronomeModal::defaultKnobLevel (int knob) noexcept
{
    return knobLevel (DesktopMetronomeSettings{}, knob);
}

//==============================================================================
void DesktopMetronomeModal::show()
{
    placeInArea ({firstWidth, firstHeight});

    // Read before the window becomes visible, so it opens with the host's values. Without the
    // callback the last copy stays.
    if (getSettings != nullptr)
        current = getSettings();

    repaint();
    setVisible (true);
    toFront (true);
    // Comes after setVisible, because JUCE gives keyboard focus only to a component that is
    // showing.
    grabKeyboardFocus();
}

void DesktopMetronomeModal::hide()
{
    if (! isVisible())
        return;

    // Forgets a knob drag in progress, so a later mouseDrag or mouseUp finds no knob and returns.
    draggedKnob = -1;
    setVisible (false);
}

// Only this path calls onClose; an owner that calls hide() itself is not notified. The window is
// already hidden when the callback runs.
void DesktopMetronomeModal::closeFromHeader()
{
    hide();

    if (onClose != nullptr)
        onClose();
}

// Takes over values from outside. It neither applies nor records them, so the owner can call it
// without its own change coming back.
void DesktopMetronomeModal::showSettings (const DesktopMetronomeSettings& settings)
{
    current = settings;
    repaint();
}

//==============================================================================
void DesktopMetronomeModal::apply()
{
    if (applySettings != nullptr)
        applySettings (current);
}

// Drops steps that change nothing, such as picking the type already selected or ending a drag at
// the level where it began.
void DesktopMetronomeModal::recordIfChanged (const DesktopMetronomeSettings& before,
                                             const DesktopMetronomeSettings& after, const juce::String& stepName)
{
    if (! metronomeSettingsEqual (before, after) && recordSettingsChange != nullptr)
        recordSettingsChange (before, after, stepName);
}

// The single path for changes made in one click: keep the old copy, replace current, let the host
// hear it, repaint, then record. The old copy must be taken first, as it is the "before" of the
// undo step.
void DesktopMetronomeModal::commit (const DesktopMetronomeSettings& value, const juce::String& stepName)
{
    const auto old = current;
    current = value;
    apply();
    repaint();
    // Passes current and not value, so if applySettings led back into showSettings, the step would
    // hold what the window then shows.
    recordIfChanged (old, current, stepName);
}

void DesktopMetronomeModal::showTypeMenu()
{
    if (menuOverlay == nullptr)
        return;

    const auto anchor = computeMetronomeModalLayout (getWidth(), getHeight()).typeBox.getBottomRight();
    const auto texts = std::vector<juce::String>{metronomeTypeText (0), metronomeTypeText (1), metronomeTypeText (2),
                                                 metronomeTypeText (3)};
    // Types 0 to 3 become ids 1 to 4, so current.type 2 marks the third item.
    menuOverlay->showMenuAt (
        *this, anchor, metronomeMenuItems (texts, current.type + 1),
        [safe = juce::Component::SafePointer<DesktopMetronomeModal> (this)] (int id)
        {
            // The menu may answer after this window has been deleted; the SafePointer is then
            // null. Ids outside the list are ignored.
            if (safe == nullptr || id < 1 || id > 4)
                return;

            // Starts from the settings at the moment of the pick, not from when the menu opened,
            // so other fields changed in between are kept.
            auto next = safe->current;
            next.type = id - 1;
            safe->commit (next, "Change METRONOME TYPE to " + metronomeTypeText (next.type));
        },
        metronomeMenuPlacement());
}

void DesktopMetronomeModal::showCountInMenu()
{
    if (menuOverlay == nullptr)
        return;

    const auto anchor = computeMetronomeModalLayout (getWidth(), getHeight()).countInBox.getBottomRight();
    const auto shown = std::find (countInChoices.begin(), countInChoices.end(), current.countIn);
    // A count-in of 8 sits at index 1 and gives id 2. A value that is not among the choices gives
    // 0, so no item is marked.
    const auto selectedId = shown != countInChoices.end() ? static_cast<int> (shown - countInChoices.begin()) + 1 : 0;
    const auto texts =
        std::vector<juce::String>{metronomeCountInText (4), metronomeCountInText (8), metronomeCountInText (0)};
    menuOverlay->showMenuAt (
        *this, anchor, metronomeMenuItems (texts, selectedId),
        [safe = juce::Component::SafePointer<DesktopMetronomeModal> (this)] (int id)
        {
            if (safe == nullptr || id < 1 || id > 3)
                return;

            auto next = safe->current;
            // The id test above keeps the index within 0 to 2.
            next.countIn = countInChoices[static_cast<size_t> (id - 1)];
            safe->commit (next, "Change METRONOME COUNT IN to " + metronomeCountInText (next.countIn));
        },
        metronomeMenuPlacement());
}

//==============================================================================
int DesktopMetronomeModal::knobAt (juce::Point<int> point) const
{
    // The whole column counts as the knob, captions included, so the pointer need not hit the
    // circle. Outside every column the answer is -1.
    const auto layout = computeMetronomeModalLayout (getWidth(), getHeight());

    for (int i = 0; i < knobCount; ++i)
        if (layout.knobColumns[static_cast<size_t> (i)].contains (point))
            return i;

    return -1;
}

// Tries the header first, then the choice boxes, the grid and the knobs; the first hit ends the
// search. A press on a knob only notes where the drag starts and changes no setting.
void DesktopMetronomeModal::mouseDown (const juce::MouseEvent& event)
{
    grabKeyboardFocus();

    if (beginHeaderDrag (event))
        return;

    const auto point = event.getPosition();
    const auto layout = computeMetronomeModalLayout (getWidth(), getHeight());

    if (layout.typeBox.contains (point))
    {
        showTypeMenu();
        return;
    }

    if (layout.countInBox.contains (point))
    {
        showCountInMenu();
        return;
    }

    for (size_t j = 0; j < layout.gridSegments.size(); ++j)
    {
        if (layout.gridSegments[j].contains (point))
        {
            auto next = current;
            next.division = gridDivisions[j];
            commit (next, "Change METRONOME GRID to " + metronomeDivisionText (next.division));
            return;
        }
    }

    if (const auto knob = knobAt (point); knob >= 0)
    {
        draggedKnob = knob;
        dragStartY = point.y;
        dragStartLevel = knobLevel (current, knob);
        // Keeps the complete settings, since mouseUp needs them as the "before" of the undo step,
        // long after current has moved on.
        dragStart = current;
    }
}

void DesktopMetronomeModal::mouseDrag (const juce::MouseEvent& event)
{
    // A header drag moves the window and must not reach the knob code.
    if (isDraggingHeader())
    {
        continueHeaderDrag (event);
        return;
    }

    if (draggedKnob < 0)
        return;

    // Up raises the level; the engine hears every level the drag passes, the undo history
    // only the drag's end.
    const auto moved = static_cast<float> (dragStartY - event.getPosition().y) / knobDragSpan;
    // The level is worked out from the start of the drag, not from the previous event, so rounding
    // does not add up. Starting at 0.5, a move up by a quarter of knobDragSpan gives 0.75, and a
    // move up by a full span is held at 1.0.
    setKnobLevel (current, draggedKnob, std::clamp (dragStartLevel + moved, 0.0f, 1.0f));
    apply();
    repaint();
}

void DesktopMetronomeModal::mouseUp (const juce::MouseEvent&)
{
    // Must come before the knob test: during a header drag no knob is held, so the return below
    // would skip it.
    endHeaderDrag();

    if (draggedKnob < 0)
        return;

    // Clears the drag before the recording callback runs, while the local copy still names the
    // knob. The last level was already applied by mouseDrag, so only the recording is left.
    const auto knob = std::exchange (draggedKnob, -1);
    recordIfChanged (dragStart, current,
                     "Change " + knobCaption (knob) + " to " + metronomeAccentText (knobLevel (current, knob)) +
                         " for METRONOME");
}

void DesktopMetronomeModal::mouseDoubleClick (const juce::MouseEvent& event)
{
    const auto knob = knobAt (event.getPosition());

    if (knob < 0)
        return;

    // The clicks before it recorded nothing: the pointer did not move.
    auto next = current;
    // Changes a copy and leaves current to commit, which would otherwise find no difference to
    // record. A knob already at its default adds no undo step.
    setKnobLevel (next, knob, defaultKnobLevel (knob));
    commit (next, "Reset " + knobCaption (knob) + " for METRONOME");
}

//==============================================================================
void DesktopMetronomeModal::resized()
{
    // Only the header holds a stored layout; the boxes, grid and knobs are computed when painted
    // or clicked.
    layOutHeader();
}

void DesktopMetronomeModal::paint (juce::Graphics& g)
{
    paintFrame (g, Role::modalBackground, Role::modalBorder);

    const auto layout = computeMetronomeModalLayout (getWidth(), getHeight());
    paintChoiceBox (g, layout.typeBox, "TYPE", metronomeTypeText (current.type));
    paintChoiceBox (g, layout.countInBox, "COUNT IN", metronomeCountInText (current.countIn));
    paintGrid (g, layout.gridBox, layout.gridSegments);

    for (int i = 0; i < knobCount; ++i)
        paintKnob (g, layout.knobColumns[static_cast<size_t> (i)], i);
}

void DesktopMetronomeModal::paintChoiceBox (juce::Graphics& g, juce::Rectangle<int> box, const juce::String& caption,
                                            const juce::String& value)
{
    const auto parts = computeMetronomeChoiceBoxLayout (box);
    const auto selectedText = theme.getColour (Role::groupSelectorSelectedText);

    g.setColour (theme.getColour (Role::groupSelectorBackground));
    g.fillRect (box);
    g.setColour (selectedText.withAlpha (0.18f));
    g.fillRect (parts.bottomLine);
    g.fillRect (parts.divider);

    g.setColour (theme.getColour (Role::groupSelectorText));
    ui::drawSpacedTextLeft (g, caption, parts.caption, metronomeFont (10.5f), 1.0f);
    g.setColour (selectedText);
    ui::drawSpacedTextLeft (g, value, parts.value, metronomeFont (13.0f), 1.0f);
    ui::drawSpacedText (g, "^", parts.arrowCell, metronomeFont (13.0f), 0.0f);
}

// Borrows the choice box's layout for the caption and bottom line but draws no divider or arrow,
// as the grid opens no menu.
void DesktopMetronomeModal::paintGrid (juce::Graphics& g, juce::Rectangle<int> box,
                                       const std::array<juce::Rectangle<int>, 3>& segments)
{
    const auto parts = computeMetronomeChoiceBoxLayout (box);

    g.setColour (theme.getColour (Role::groupSelectorBackground));
    g.fillRect (box);
    g.setColour (theme.getColour (Role::groupSelectorSelectedText).withAlpha (0.18f));
    g.fillRect (parts.bottomLine);

    g.setColour (theme.getColour (Role::groupSelectorText));
    // The caption may run across the box less 28 px. The lower bound keeps the width from going
    // negative: a box 20 px wide would otherwise give -8.
    ui::drawSpacedTextLeft (g, "GRID", parts.caption.withWidth (std::max (0, box.getWidth() - 28)),
                            metronomeFont (10.5f), 1.0f);

    for (size_t j = 0; j < segments.size(); ++j)
    {
        const auto area = segments[j].toFloat();
        // A division other than 4, 8 or 16 leaves all three segments unlit.
        const auto selected = current.division == gridDivisions[j];
        g.setColour (theme.getColour (selected ? Role::selectedControlBackground : Role::inactiveControlBackground));
        g.fillRoundedRectangle (area, 4.0f);
        g.setColour (theme.getColour (selected ? Role::accent : Role::panelBorder));
        g.drawRoundedRectangle (
            area.translated (0.5f, 0.5f).withSizeKeepingCentre (area.getWidth() - 1.0f, area.getHeight() - 1.0f), 4.0f,
            1.0f);
        g.setColour (theme.getColour (selected ? Role::selectedControlText : Role::primaryText));
        ui::drawSpacedText (g, metronomeDivisionText (gridDivisions[j]), segments[j], metronomeFont (10.5f), 1.0f);
    }
}

void DesktopMetronomeModal::paintKnob (juce::Graphics& g, juce::Rectangle<int> column, int knob)
{
    const auto geometry = computeMetronomeKnobGeometry (column);
    const auto level = knobLevel (current, knob);

    g.setColour (theme.getColour (Role::primaryText));
    ui::drawSpacedText (g, metronomeAccentText (level), geometry.levelText, metronomeFont (9.5f), 1.0f);
    g.setColour (theme.getColour (Role::secondaryText));
    ui::drawSpacedText (g, knobCaption (knob), geometry.caption, metronomeFont (8.0f), 1.0f);

    const auto d = geometry.diameter;
    const auto centre = geometry.centre;

    // A column with no room for a knob still gets its level and caption, which are drawn above;
    // the circle, arc and pointer are left out.
    if (d <= 0.0f)
        return;

    const auto body = juce::Rectangle<float> (d, d).withCentre (centre);
    // The body colour lies 40 percent of the way from the timeline background to the modal
    // background.
    g.setColour (
        theme.getColour (Role::timelineBackground).interpolatedWith (theme.getColour (Role::modalBackground), 0.4f));
    g.fillEllipse (body);
    g.setColour (theme.getColour (Role::panelBorder).withAlpha (0.96f));
    g.drawEllipse (body, geometry.ringThickness);

    const auto points = metronomeKnobArcPoints (centre, geometry.arcRadius, level);
    juce::Path arc;
    // front() needs at least one element, so metronomeKnobArcPoints has to return a point for
    // every level, 0 included.
    arc.startNewSubPath (points.front());

    for (size_t i = 1; i < points.size(); ++i)
        arc.lineTo (points[i]);

    const auto accent = theme.getColour (Role::accent);
    g.setColour (accent);
    g.strokePath (
        arc, juce::PathStrokeType (geometry.arcThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // Uses the same level as the arc, and the accent colour set for the arc still applies to this
    // line.
    const auto angle = metronomeKnobAngle (level);
    g.drawLine ({metronomeKnobPoint (centre, geometry.pointerInner, angle),
                 metronomeKnobPoint (centre, geometry.pointerOuter, angle)},
                geometry.pointerThickness);

    g.setColour (theme.getColour (Role::panelBorder).withAlpha (0.92f));
    // Drawn last, so the hub lies over whatever reaches the centre. It stays 6 px wide whatever
    // the knob's diameter.
    g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (centre));
}

} // namespace qo::desktop
