/*
 * Lets the user set up a song render and hands the outcome to `onRender` as one request.
 * `openWithSetup` copies the project's facts into `context` and builds a fresh `request`; menus,
 * stem rows and the destination chooser then edit that request in place, and `updateButtonTexts`
 * or `updateStemToggleStates` brings the controls back in line with it. The name is the exception:
 * edits to it stay in the text editor until `makeRequest` reads them. Stem rows refer to groups,
 * pads and tracks by position in the request, so those lists must keep their size and order until
 * `rebuildStemRows` runs again.
 */
#include "desktop/render/SettingsRenderModal.h"

#include "desktop/render/SettingsRenderModalLayout.h"
#include "desktop/settings/SettingsText.h"
#include "ui/text/UiFont.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/widgets/DropdownMenuOverlay.h"
#include "ui/widgets/SpacedMenuItem.h"

#include <algorithm>

namespace qo::desktop
{

namespace
{
    constexpr int padRowHeight = 28;
    constexpr int otherRowHeight = 32;
    // An indent above 0 also gives a row the lighter pad font in `paintButton`.
    constexpr int padRowIndent = 18;
} // namespace

//==============================================================================
SettingsRenderModal::StemToggleRow::StemToggleRow (ui::ThemeSettings& themeToUse, juce::String labelText,
                                                   juce::String detailText, int indentPixels)
    : juce::Button (labelText)
    , theme (themeToUse)
    , label (std::move (labelText))
    , detail (std::move (detailText))
    , indent (indentPixels)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    theme.addListener (this);
}

SettingsRenderModal::StemToggleRow::~StemToggleRow()
{
    theme.removeListener (this);
}

// The tick is the row's own flag, not the button's toggle state: a click changes the request
// first, and `updateStemToggleStates` then sets this from it.
void SettingsRenderModal::StemToggleRow::setSelected (bool shouldBeSelected)
{
    selected = shouldBeSelected;
    repaint();
}

// Lays the row out from left to right: indent, an 18 wide column with the 14 pixel box, a gap of
// up to 8, the label, the detail. A pad row 300 wide has 284 inside its margins, its box at 28,
// text from 52 and 240 for text, of which a detail takes 88. Each part is limited to what the
// parts before it leave, so a narrow row squeezes the text to a width of 0 instead of a negative
// one.
void SettingsRenderModal::StemToggleRow::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto innerWidth = std::max (0, w - 16);
    const auto indentWidth = std::min (indent, innerWidth);
    const auto boxColumn = std::min (innerWidth - indentWidth, 18);
    const auto boxLeft = indentWidth + 8 + (boxColumn - 14) / 2;
    const auto rest = innerWidth - indentWidth - boxColumn;
    const auto textLeft = indentWidth + 8 + boxColumn + std::min (rest, 8);
    const auto textWidth = rest - std::min (rest, 8);
    const auto textHeight = std::max (0, h - 6);

    const auto selectedText = theme.getColour (ui::ThemeColourRole::groupSelectorSelectedText);
    auto background = theme.getColour (ui::ThemeColourRole::groupSelectorBackground);

    if (highlighted || down)
        background = background.interpolatedWith (selectedText, 0.08f);

    // A pressed row gets both mixes, which add up to about 21 % of the selected text colour.
    if (down)
        background = background.interpolatedWith (selectedText, 0.14f);

    g.setColour (background);
    g.fillRect (juce::Rectangle<int> (3, 1, std::max (0, w - 6), std::max (0, h - 2)));

    const auto box = juce::Rectangle<int> (boxLeft, (textHeight - 14) / 2 + 3, 14, 14);
    g.setColour (selectedText.withAlpha (selected ? 0.9f : 0.25f));
    g.drawRect (box, 1);

    if (selected)
        g.fillRect (box.reduced (3));

    const auto detailWidth = detail.isEmpty() ? 0 : std::min (88, textWidth);
    g.setColour (theme.getColour (ui::ThemeColourRole::groupSelectorText));
    drawSettingsTextLeft (g, label, {textLeft, 3, std::max (0, textWidth - detailWidth), textHeight},
                          indent > 0 ? ui::makeUiFont (10.5f) : ui::makeUiFont (11.0f, juce::Font::bold));

    if (detailWidth > 0)
    {
        g.setColour (theme.getColour (ui::ThemeColourRole::secondaryText));
        drawSettingsTextRight (g, detail, {innerWidth - detailWidth + 8, 3, detailWidth, textHeight},
                               ui::makeUiFont (9.5f));
    }
}

// Half a pixel of inset keeps the 1 pixel outline inside the component's bounds, where it is not
// cut off. `empty` is set by `rebuildStemRows`.
void SettingsRenderModal::StemListContent::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (theme.getColour (ui::ThemeColourRole::inactiveControlBackground).withAlpha (0.42f));
    g.fillRoundedRectangle (area, 5.0f);
    g.setColour (theme.getColour (ui::ThemeColourRole::inactiveControlBorder));
    g.drawRoundedRectangle (area, 5.0f, 1.0f);

    if (empty)
    {
        g.setColour (theme.getColour (ui::ThemeColourRole::secondaryText));
        drawSettingsText (g, "NO STEM SOURCES", getLocalBounds().reduced (10),
                          ui::makeUiFont (11.0f, juce::Font::bold));
    }
}

//==============================================================================
SettingsRenderModal::SettingsRenderModal (ui::ThemeSettings& themeToUse)
    : theme (themeToUse)
    , closeButton (themeToUse)
    , rangeButton (themeToUse, "RANGE")
    , typeButton (themeToUse, "TYPE")
    , destinationButton (themeToUse, "DESTINATION")
    , fileTypeButton (themeToUse, "FILE TYPE")
    , sampleRateButton (themeToUse, "SAMPLE RATE")
    , bitRateButton (themeToUse, "BIT RATE")
    , cancelButton (themeToUse, "CANCEL")
    , renderButton (themeToUse, "RENDER")
    , scrollBarLook (themeToUse)
    , stemContent (themeToUse)
{
    nameEditor.setInputRestrictions (nameLimit);
    nameEditor.setJustification (juce::Justification::centredLeft);
    nameEditor.setFont (ui::makeUiFont (13.0f, juce::Font::bold));
    // Gives the editor its colours now; the listener added further down hears of later changes.
    themeChanged();

    for (auto* dropdown :
         {&rangeButton, &typeButton, &destinationButton, &fileTypeButton, &sampleRateButton, &bitRateButton})
    {
        dropdown->setTracking (1.0f);
        addAndMakeVisible (dropdown);
    }

    cancelButton.setTracking (1.0f);
    renderButton.setTracking (1.0f);
    renderButton.setActive (true);

    addAndMakeVisible (closeButton);
    addAndMakeVisible (nameEditor);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (renderButton);

    // False leaves ownership of the content with this class, so the viewport does not delete a
    // member.
    stemViewport.setViewedComponent (&stemContent, false);
    stemViewport.setScrollBarsShown (true, false);
    stemViewport.setScrollBarThickness (8);
    stemViewport.getVerticalScrollBar().setLookAndFeel (&scrollBarLook);
    // Added hidden: `resized` shows the list when the type is STEMS.
    addChildComponent (stemViewport);

    closeButton.onClick = [this] { hideDialog(); };
    cancelButton.onClick = [this] { hideDialog(); };
    renderButton.onClick = [this]
    {
        if (onRender != nullptr)
            onRender (makeRequest());
    };
    rangeButton.onClick = [this] { showRangeMenu(); };
    typeButton.onClick = [this] { showTypeMenu(); };
    fileTypeButton.onClick = [this] { showFileTypeMenu(); };
    sampleRateButton.onClick = [this] { showSampleRateMenu(); };
    bitRateButton.onClick = [this] { showBitDepthMenu(); };
    destinationButton.onClick = [this] { chooseDestination(); };

    setWantsKeyboardFocus (true);
    theme.addListener (this);
    setVisible (false);
}

SettingsRenderModal::~SettingsRenderModal()
{
    theme.removeListener (this);
    // The scroll bar must let go of `scrollBarLook` before that member is destroyed.
    stemViewport.getVerticalScrollBar().setLookAndFeel (nullptr);
}

//==============================================================================
void SettingsRenderModal::openWithSetup (const DesktopRenderSetup& setup)
{
    context = setup;

    // Starting from a default request drops the type, format and destination data chosen at an
    // earlier opening.
    request = {};
    // With the song loop off the range starts as ALL (1), otherwise as LOOP (0).
    request.range = context.songLoopOff ? 1 : 0;
    request.destinationDirectory = context.projectLibraryPath;
    request.destinationLabel = context.projectLibraryPath;
    request.name = context.projectName.isNotEmpty() ? context.projectName : juce::String (defaultName);
    request.groups = context.groups;
    request.audioTracks = context.audioTracks;

    // Everything starts selected; a group without pads is set back to unselected by
    // `updateStemToggleStates`, reached through `rebuildStemRows`.
    for (auto& group : request.groups)
    {
        group.selected = true;

        for (auto& pad : group.pads)
            pad.selected = true;
    }

    for (auto& track : request.audioTracks)
        track.selected = true;

    nameEditor.setText (request.name, false);
    // Rows come first: `updateButtonTexts` calls `resized`, which then places them for the type
    // now set.
    rebuildStemRows();
    updateButtonTexts();
    stemViewport.setViewPosition (0, 0);
    setVisible (true);
    toFront (false);

    if (isShowing())
        grabKeyboardFocus();
}

void SettingsRenderModal::closePanel()
{
    dismissMenu();
    setVisible (false);
}

void SettingsRenderModal::hideDialog()
{
    closePanel();
}

// Works on a copy, so `request.name` keeps the name from the opening. "  Demo " goes out as
// "Demo"; a blank field falls back to the project's name, or to `defaultName` when that is empty
// too.
SettingsRenderRequest SettingsRenderModal::makeRequest() const
{
    auto made = request;
    made.name = nameEditor.getText().trim();

    if (made.name.isEmpty())
        made.name = context.projectName.isNotEmpty() ? context.projectName : juce::String (defaultName);

    return made;
}

//==============================================================================
void SettingsRenderModal::updateButtonTexts()
{
    rangeButton.setValue (renderRangeText (request.range));
    typeButton.setValue (renderTypeText (request.type));
    destinationButton.setValue (request.destinationLabel.isNotEmpty() ? request.destinationLabel
                                                                      : request.destinationDirectory);
    fileTypeButton.setValue (renderFileTypeText (request.fileType));
    sampleRateButton.setValue (renderSampleRateText (request.sampleRateIndex));
    // One button serves both file types, so its caption changes along with its value.
    bitRateButton.setLabel (renderBitRateCaption (request.fileType));
    bitRateButton.setValue (renderBitRateText (request.fileType, request.bitDepthIndex, request.mp3BitRateIndex));
    // Called directly because a change of type moves the controls although the dialog's own size
    // stays the same.
    resized();
    repaint();
}

// Kind 0 is a group, 1 a pad and 2 an audio track; -1 stands where a position does not apply. One
// group with two pads and one track gives (0, 0, -1), (1, 0, 0), (1, 0, 1), (2, -1, 0). Clearing
// destroys the row components, so this must not run from a row's own click.
void SettingsRenderModal::rebuildStemRows()
{
    stemRows.clear();
    stemContent.removeAllChildren();

    const auto addRow =
        [this] (int kind, int groupPosition, int itemPosition, juce::String label, juce::String detail, int indent)
    {
        auto row = std::make_unique<StemToggleRow> (theme, std::move (label), std::move (detail), indent);
        row->onClick = [this, kind, groupPosition, itemPosition] { flipStemRow (kind, groupPosition, itemPosition); };
        stemContent.addAndMakeVisible (*row);
        stemRows.push_back ({kind, groupPosition, itemPosition, std::move (row)});
    };

    for (int i = 0; i < static_cast<int> (request.groups.size()); ++i)
    {
        const auto& group = request.groups[static_cast<std::size_t> (i)];
        addRow (0, i, -1, renderGroupRowLabel (group.groupName, group.groupNumber),
                juce::String (group.pads.size()) + " PADS", 0);

        for (int j = 0; j < static_cast<int> (group.pads.size()); ++j)
        {
            const auto& pad = group.pads[static_cast<std::size_t> (j)];
            addRow (1, i, j, renderPadRowLabel (pad.padNumber, pad.padName), renderPadRowDetail (pad.muteGroup),
                    padRowIndent);
        }
    }

    for (int k = 0; k < static_cast<int> (request.audioTracks.size()); ++k)
    {
        const auto& track = request.audioTracks[static_cast<std::size_t> (k)];
        addRow (2, -1, k, renderTrackRowLabel (track.trackName, track.trackId), "AUDIO", 0);
    }

    stemContent.empty = stemRows.empty();
    stemContent.repaint();
    updateStemToggleStates();
    layoutStemRows();
}

// Changes flags in the request and leaves the rows in place, so the row that was clicked survives
// its callback. A position outside the lists is ignored.
void SettingsRenderModal::flipStemRow (int kind, int groupPosition, int itemPosition)
{
    const auto groupCount = static_cast<int> (request.groups.size());

    if (kind == 2)
    {
        if (itemPosition < 0 || itemPosition >= static_cast<int> (request.audioTracks.size()))
            return;

        auto& track = request.audioTracks[static_cast<std::size_t> (itemPosition)];
        track.selected = ! track.selected;
    }
    else
    {
        if (groupPosition < 0 || groupPosition >= groupCount)
            return;

        auto& group = request.groups[static_cast<std::size_t> (groupPosition)];

        if (kind == 0)
        {
            // The group's flag was last derived from its pads, so a partly selected group counts
            // as unselected: with one pad on and one off, the first click turns both on and the
            // second both off.
            group.selected = ! group.selected;

            for (auto& pad : group.pads)
                pad.selected = group.selected;
        }
        else
        {
            if (itemPosition < 0 || itemPosition >= static_cast<int> (group.pads.size()))
                return;

            auto& pad = group.pads[static_cast<std::size_t> (itemPosition)];
            pad.selected = ! pad.selected;
        }
    }

    // Refreshes the whole list, since a pad click can change its group's row and a group click its
    // pads' rows.
    updateStemToggleStates();
}

// Writes as well as reads: each group's flag in the request is recomputed here and goes out with
// `makeRequest`. A partly selected group therefore carries false while its pads keep their own
// flags. The positions are valid because the rows were built from these same lists.
void SettingsRenderModal::updateStemToggleStates()
{
    for (auto& entry : stemRows)
    {
        if (entry.kind == 2)
        {
            entry.row->setSelected (request.audioTracks[static_cast<std::size_t> (entry.itemPosition)].selected);
            continue;
        }

        auto& group = request.groups[static_cast<std::size_t> (entry.groupPosition)];

        if (entry.kind == 1)
        {
            entry.row->setSelected (group.pads[static_cast<std::size_t> (entry.itemPosition)].selected);
            continue;
        }

        // A group shows selected only while it has pads and every one of them is.
        group.selected = ! group.pads.empty() && std::all_of (group.pads.begin(), group.pads.end(),
                                                              [] (const auto& pad) { return pad.selected; });
        entry.row->setSelected (group.selected);
    }
}

void SettingsRenderModal::layoutStemRows()
{
    // A hidden list is skipped; `resized` makes it visible first and then comes here.
    if (! stemViewport.isVisible())
        return;

    std::vector<int> heights;

    for (const auto& entry : stemRows)
        heights.push_back (entry.kind == 1 ? padRowHeight : otherRowHeight);

    // The visible width leaves out the vertical scroll bar while it is shown, so rows do not run
    // under it.
    const auto rows =
        computeSettingsRenderStemRows (heights, stemViewport.getMaximumVisibleWidth(), stemViewport.getHeight());
    stemContent.setBounds (rows.content);

    for (std::size_t index = 0; index < stemRows.size(); ++index)
        stemRows[index].row->setBounds (rows.rows[index]);
}

//==============================================================================
void SettingsRenderModal::showMenu (SettingsDropdownButton& button, std::vector<ui::DropdownMenuItem> items,
                                    std::function<void (int)> onChoice)
{
    if (menuOverlay == nullptr)
        return;

    ui::DropdownPlacementOptions placement;
    // Minimum, maximum and preferred are equal, which fixes the menu's width to the one worked out
    // from the button's size.
    placement.preferredWidth = settingsRenderMenuWidth (button.getWidth(), button.getHeight());
    placement.minWidth = placement.preferredWidth;
    placement.maxWidth = placement.preferredWidth;

    button.menuOpened();
    // The choice callbacks passed in capture a bare `this`, so they run after the safe pointer is
    // checked: a choice may arrive once the dialog is gone. The button texts are refreshed last,
    // from the request as the choice left it.
    menuOverlay->showSimpleMenu (
        button, std::move (items),
        [safe = juce::Component::SafePointer<SettingsRenderModal> (this), onChoice = std::move (onChoice)] (int id)
        {
            if (safe == nullptr)
                return;

            onChoice (id);
            safe->updateButtonTexts();
        },
        placement, SettingsDropdownButton::makeMenuDismissCallback (button));
}

// Item ids start at 1 while the request's values start at 0: id 2 sets 1 (ALL) and any other id 0
// (LOOP). The type, file type and sample rate menus map the same way.
void SettingsRenderModal::showRangeMenu()
{
    showMenu (
        rangeButton,
        {ui::makeSpacedMenuItem (1, "LOOP", request.range == 0), ui::makeSpacedMenuItem (2, "ALL", request.range != 0)},
        [this] (int id) { request.range = id == 2 ? 1 : 0; });
}

void SettingsRenderModal::showTypeMenu()
{
    showMenu (typeButton,
              {ui::makeSpacedMenuItem (1, "MASTER", request.type == 0),
               ui::makeSpacedMenuItem (2, "STEMS", request.type != 0)},
              [this] (int id) { request.type = id == 2 ? 1 : 0; });
}

void SettingsRenderModal::showFileTypeMenu()
{
    showMenu (fileTypeButton,
              {ui::makeSpacedMenuItem (1, "WAV", request.fileType == 0),
               ui::makeSpacedMenuItem (2, "MP3", request.fileType != 0)},
              [this] (int id) { request.fileType = id == 2 ? 1 : 0; });
}

void SettingsRenderModal::showSampleRateMenu()
{
    showMenu (sampleRateButton,
              {ui::makeSpacedMenuItem (1, "44100 HZ", request.sampleRateIndex == 0),
               ui::makeSpacedMenuItem (2, "48000 HZ", request.sampleRateIndex != 0)},
              [this] (int id) { request.sampleRateIndex = id == 2 ? 1 : 0; });
}

// Offers bit depths for WAV and bit rates for MP3. The two choices are kept in separate indexes,
// so switching the file type and back finds the earlier one again.
void SettingsRenderModal::showBitDepthMenu()
{
    std::vector<ui::DropdownMenuItem> items;

    if (request.fileType == 0)
    {
        for (int index = 0; index < 3; ++index)
            items.push_back (
                ui::makeSpacedMenuItem (index + 1, renderBitRateText (0, index, 0), request.bitDepthIndex == index));

        // Ids 1, 2, 3 give indexes 0, 1, 2, which `renderFileBitDepth` reads as 16, 24 and 32; an
        // unknown id falls to 1, the 24 bit choice.
        showMenu (bitRateButton, std::move (items),
                  [this] (int id) { request.bitDepthIndex = id == 1 ? 0 : (id == 3 ? 2 : 1); });
        return;
    }

    for (int index = 0; index < 4; ++index)
        items.push_back (
            ui::makeSpacedMenuItem (index + 1, renderBitRateText (1, 0, index), request.mp3BitRateIndex == index));

    // Id 4 and any other id outside 1 to 3 give index 3, which `mp3BitRateKbps` reads as 320; id 2
    // gives index 1, 192.
    showMenu (bitRateButton, std::move (items),
              [this] (int id) { request.mp3BitRateIndex = id >= 1 && id <= 3 ? id - 1 : 3; });
}

void SettingsRenderModal::chooseDestination()
{
    if (onChooseDestination == nullptr)
        return;

    // The answer can arrive after the dialog is deleted, hence the safe pointer. An empty folder
    // keeps the earlier directory, while the label and data are replaced each time.
    onChooseDestination (
        [safe = juce::Component::SafePointer<SettingsRenderModal> (this)] (juce::File folder, juce::String label,
                                                                           juce::String data)
        {
            if (safe == nullptr)
                return;

            auto& chosen = safe->request;

            if (folder.getFullPathName().isNotEmpty())
                chosen.destinationDirectory = folder.getFullPathName();

            // An empty label falls back to the directory just settled, so an old label does not
            // stay beside a new folder.
            chosen.destinationLabel = label.isNotEmpty() ? label : chosen.destinationDirectory;
            chosen.destinationData = data;
            safe->updateButtonTexts();
        });
}

void SettingsRenderModal::dismissMenu()
{
    if (menuOverlay != nullptr && menuOverlay->isShowingMenu())
        menuOverlay->dismiss();
}

//==============================================================================
void SettingsRenderModal::paint (juce::Graphics& g)
{
    g.fillAll (theme.getColour (ui::ThemeColourRole::appBackground).withAlpha (0.68f));

    const auto panel = juce::Rectangle<int> (34, 28, std::max (0, getWidth() - 68), std::max (0, getHeight() - 56));
    g.setColour (theme.getColour (ui::ThemeColourRole::modalBackground));
    g.fillRoundedRectangle (panel.toFloat(), 8.0f);
    g.setColour (theme.getColour (ui::ThemeColourRole::modalBorder));
    g.drawRoundedRectangle (panel.toFloat(), 8.0f, 1.0f);

    g.setColour (theme.getColour (ui::ThemeColourRole::primaryText));
    drawSettingsTextLeft (g, "RENDER", titleArea, ui::makeUiFont (18.0f, juce::Font::bold));

    // Tests the same condition as `stems` in `resized`, so the caption appears together with the
    // list.
    if (request.type != 0)
        drawSettingsTextLeft (g, "STEMS", stemsCaptionArea, ui::makeUiFont (11.0f, juce::Font::bold));
}

void SettingsRenderModal::resized()
{
    const auto stems = request.type != 0;
    const auto layout = computeSettingsRenderModalLayout (getLocalBounds(), stems);
    closeButton.setBounds (layout.closeButton);
    titleArea = layout.title;
    rangeButton.setBounds (layout.range);
    typeButton.setBounds (layout.type);
    stemsCaptionArea = layout.stemsCaption;
    stemViewport.setBounds (layout.stemList);
    destinationButton.setBounds (layout.destination);
    nameEditor.setBounds (layout.nameEditor);
    fileTypeButton.setBounds (layout.fileType);
    sampleRateButton.setBounds (layout.sampleRate);
    bitRateButton.setBounds (layout.bitRate);
    cancelButton.setBounds (layout.cancel);
    renderButton.setBounds (layout.render);
    // Bounds and visibility are set before the rows are laid out: `layoutStemRows` returns at once
    // for a hidden viewport and takes its width and height from it.
    stemViewport.setVisible (stems);
    layoutStemRows();
}

bool SettingsRenderModal::keyPressed (const juce::KeyPress& key)
{
    // False lets the key travel on to the parent component.
    if (key != juce::KeyPress::escapeKey)
        return false;

    hideDialog();
    return true;
}

void SettingsRenderModal::themeChanged()
{
    nameEditor.setColour (juce::TextEditor::backgroundColourId,
                          theme.getColour (ui::ThemeColourRole::groupSelectorBackground));
    const auto text = theme.getColour (ui::ThemeColourRole::groupSelectorSelectedText);
    nameEditor.setColour (juce::TextEditor::textColourId, text);
    // The text colour set above applies to text entered later; what is already in the editor has
    // to be recoloured.
    nameEditor.applyColourToAllText (text);
    nameEditor.setColour (juce::TextEditor::highlightColourId,
                          theme.getColour (ui::ThemeColourRole::accent).withAlpha (0.35f));
    nameEditor.setColour (juce::TextEditor::outlineColourId, text.withAlpha (0.22f));
    nameEditor.setColour (juce::TextEditor::focusedOutlineColourId, text.withAlpha (0.55f));
    repaint();
    stemContent.repaint();

    for (auto& entry : stemRows)
        entry.row->repaint();
}

} // namespace qo::desktop
