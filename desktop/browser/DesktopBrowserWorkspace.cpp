/*
 * Builds the page, passes requests from the embedded pads column to the host, and places and
 * paints the parts. Tab clicks, typed searches and opened folders change the mode, search text or
 * current folder, then call rebuildEntries, which reads that state to fill the list. The
 * constructor wires everything before its first listing, and the destructor undoes the links in a
 * fixed order because several parts point at each other. Being shown depends on both the host's
 * choice and real visibility, and visibilityChanged is where the two meet.
 */
#include "desktop/browser/DesktopBrowserWorkspace.h"

#include "desktop/browser/BrowserAddTagChip.h"
#include "desktop/browser/BrowserAudioTagPanel.h"
#include "desktop/browser/BrowserFileListContent.h"
#include "desktop/browser/BrowserRowButton.h"
#include "desktop/browser/BrowserTagChip.h"
#include "desktop/browser/DesktopBrowserSamplePreviewPanel.h"
#include "ui/text/UiFont.h"
#include "ui/text/UiText.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/widgets/DropdownMenuOverlay.h"

// The BROWSER page's construction, its share of the host's wiring, its tabs and its layout and
// painting. Message thread.
namespace qo::desktop
{

namespace
{
    const char* const fixedTabNames[] = {"FILES", "INSTRUMENTS"};

    void configureViewport (juce::Viewport& viewport, juce::LookAndFeel& look)
    {
        // The vertical bar may show and the horizontal one may not; the third argument keeps wheel
        // scrolling working vertically even while no bar is visible.
        viewport.setScrollBarsShown (true, false, true, false);
        viewport.setScrollBarThickness (8);
        // The scroll bar does not own the look, so the destructor has to clear it again.
        viewport.getVerticalScrollBar().setLookAndFeel (&look);
    }
} // namespace

DesktopBrowserWorkspace::DesktopBrowserWorkspace (ui::ThemeSettings& themeToUse, runtime::ProjectSession& session,
                                                  ui::UiClockFactory clocks)
    : theme (themeToUse)
    , pads (themeToUse, session, ui::PadsWorkspaceComponent::LayoutMode::desktop, false, clocks)
    , listContent (std::make_unique<FileListContent> (*this))
    , folderDragPreview (themeToUse)
    , samplePreview (std::make_unique<DesktopBrowserSamplePreviewPanel> (themeToUse, clocks))
    , scrollBarLook (themeToUse)
    , addTagChip (std::make_unique<AddTagChip> (themeToUse))
    , audioTagPanel (std::make_unique<AudioTagDropdownPanel> (*this, themeToUse))
{
    setName ("BROWSER");

    // Only the pads page's pad column shows, through the clipping window.
    padsClip.setInterceptsMouseClicks (false, true);
    padsClip.addAndMakeVisible (pads);
    addAndMakeVisible (padsClip);
    wirePadsPage();

    for (int i = 0; i < browserTabCount; ++i)
    {
        // The first two tabs have fixed names; the folder slots start as EMPTY.
        auto tab = std::make_unique<SettingsUnderlineButton> (theme, i < 2 ? fixedTabNames[i] : "EMPTY");
        // The callbacks copy the index, since the loop variable is gone by the time of a click.
        tab->onClick = [this, i] { handleTabClick (i); };
        tab->onRightClick = [this, i] (const juce::MouseEvent&) { showFolderSlotOptionsMenu (i); };
        addAndMakeVisible (*tab);
        slotTabs[static_cast<std::size_t> (i)] = std::move (tab);
    }

    // Matches the initial browserMode, which is set without going through setBrowserMode.
    slotTabs[0]->setActive (true);

    configureViewport (listViewport, scrollBarLook);
    configureViewport (tagViewport, scrollBarLook);
    // With false the viewport does not delete the content; listContent stays owned by its
    // unique_ptr.
    listViewport.setViewedComponent (listContent.get(), false);
    // Rows exist only near the visible area, so scrolling or resizing the viewport has to bring
    // them up to date.
    listViewport.onVisibleAreaChanged = [this] { listContent->updateVisibleRows(); };
    tagViewport.setViewedComponent (&tagContent, false);
    addAndMakeVisible (listViewport);
    addAndMakeVisible (tagViewport);

    addAndMakeVisible (*samplePreview);
    tagContent.addAndMakeVisible (*addTagChip);
    addTagChip->onAddTag = [this] (juce::String tag) { addBrowserTag (std::move (tag)); };
    // The add chip's layout depends on whether it is being edited, so the tag bar is laid out
    // again when that changes.
    addTagChip->onEditingChanged = [this]
    {
        resized();
        repaint();
    };

    configureSearchEditor();
    addAndMakeVisible (searchEditor);

    // Added hidden, unlike the other children.
    addChildComponent (folderDragPreview);
    theme.addListener (this);
    setWantsKeyboardFocus (true);

    currentFolder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // Without a usable home folder the first listing starts in the documents folder.
    if (! currentFolder.isDirectory())
        currentFolder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    // Comes last because listing needs the viewports, the tag parts and the current folder set up
    // above.
    rebuildEntries();
}

// Teardown runs from outside work inwards: background analysis, open menu, borrowed look and theme
// listener, then the rows, all while the page's members still exist.
DesktopBrowserWorkspace::~DesktopBrowserWorkspace()
{
    // The flag is shared, so a holder of a copy can still read it after the page is gone. It is
    // cleared before the wait for the pool, which lasts at most one second.
    alive->store (false);

    // A running analysis is asked to stop and watches for it during its walk.
    if (analysisPool != nullptr)
        analysisPool->removeAllJobs (true, 1000);

    if (dropdownOverlay != nullptr)
        dropdownOverlay->dismiss();

    // scrollBarLook is declared after both viewports and is therefore destroyed before them, so
    // their bars must let go of it here.
    listViewport.getVerticalScrollBar().setLookAndFeel (nullptr);
    tagViewport.getVerticalScrollBar().setLookAndFeel (nullptr);
    theme.removeListener (this);
    // The list's rows ask the page while they go: they go first.
    listViewport.setViewedComponent (nullptr, false);
    // Safe to free only after the viewport has dropped its pointer to it on the line before.
    listContent.reset();
}

// The lambdas look up the page's callbacks when they run, not when they are wired. The constructor
// can therefore call this before connectToHost has filled them, and a later connectToHost takes
// effect without wiring again.
void DesktopBrowserWorkspace::wirePadsPage()
{
    // The pads column behaves like the PADS page: its requests reach the host through the
    // page's own callbacks, each skipped while unset.
    pads.onPadContextRequest = [this] (const ui::PadContextRequest& request)
    {
        if (onPadContextRequest)
            onPadContextRequest (request);
    };
    pads.onPadAuditionRequest = [this] (const ui::PadAuditionRequest& request)
    {
        if (onPadAuditionRequest)
            onPadAuditionRequest (request);
    };
    pads.onPadChopSliceTrigger = [this] (const ui::PadChopSliceTriggerRequest& request)
    {
        if (onPadChopSliceTrigger)
            onPadChopSliceTrigger (request);
    };
    pads.onLoadPadSampleRequest = [this] (domain::PadTrackId pad)
    {
        if (onLoadPadSampleRequest)
            onLoadPadSampleRequest (std::move (pad));
    };
    pads.onOpenPadInstrumentEditor = [this] (domain::PadTrackId pad)
    {
        if (onOpenPadInstrumentEditor)
            onOpenPadInstrumentEditor (std::move (pad));
    };
    // This one returns an answer: without a host callback the pad is told false, meaning the
    // plug-in was not set.
    pads.setPadInstrumentPlugin = [this] (domain::PadTrackId pad, domain::ExternalPluginInsertState plugin)
    { return setPadInstrumentPlugin ? setPadInstrumentPlugin (std::move (pad), std::move (plugin)) : false; };
    pads.onAudioImportFailed = [this] (juce::String message)
    {
        if (onAudioImportFailed)
            onAudioImportFailed (std::move (message));
    };
}

void DesktopBrowserWorkspace::configureSearchEditor()
{
    searchEditor.setMultiLine (false);
    searchEditor.setReturnKeyStartsNewLine (false);
    searchEditor.setSelectAllWhenFocused (true);
    searchEditor.setJustification (juce::Justification::centredLeft);
    searchEditor.setFont (ui::makeUiFont (9.2f, juce::Font::bold));
    // Each edit lists again from the top, because a scroll position in the old results means
    // nothing in the new ones.
    searchEditor.onTextChange = [this]
    {
        scrollListToTop();
        rebuildEntries();
    };
    // Passing true sends the change notification, so clearing the box also runs onTextChange and
    // brings the unfiltered list back.
    searchEditor.onEscapeKey = [this] { searchEditor.setText ({}, true); };
    applySearchEditorColours();
}

// The editor stores its own copies of these colours, so themeChanged has to call this again; a
// repaint alone would keep the old theme.
void DesktopBrowserWorkspace::applySearchEditorColours()
{
    searchEditor.setColour (juce::TextEditor::backgroundColourId,
                            theme.getColour (ui::ThemeColourRole::inactiveControlBackground).withAlpha (0.86f));
    searchEditor.setColour (juce::TextEditor::outlineColourId,
                            theme.getColour (ui::ThemeColourRole::panelBorder).withAlpha (0.82f));
    searchEditor.setColour (juce::TextEditor::focusedOutlineColourId,
                            theme.getColour (ui::ThemeColourRole::accent).withAlpha (0.92f));
    searchEditor.setColour (juce::TextEditor::textColourId, theme.getColour (ui::ThemeColourRole::primaryText));
    searchEditor.setColour (juce::TextEditor::highlightColourId,
                            theme.getColour (ui::ThemeColourRole::accent).withAlpha (0.34f));
    searchEditor.setColour (juce::TextEditor::highlightedTextColourId,
                            theme.getColour (ui::ThemeColourRole::selectedControlText));
    searchEditor.setTextToShowWhenEmpty ("SEARCH",
                                         theme.getColour (ui::ThemeColourRole::secondaryText).withAlpha (0.64f));
    // The editor keeps the colours its text was typed in.
    searchEditor.applyColourToAllText (theme.getColour (ui::ThemeColourRole::primaryText), true);
}

//==============================================================================
void DesktopBrowserWorkspace::connectToHost (const DesktopWorkspaceHostCallbacks& host)
{
    // Copies of the host's callbacks replace the earlier ones, empty ones included. Changes to
    // host afterwards do not reach the page until this is called again.
    // instrumentPluginChoicesProvider is not among them and is set separately.
    onPadContextRequest = host.onPadContextRequest;
    onPadAuditionRequest = host.onPadAuditionRequest;
    onPadChopSliceTrigger = host.onPadChopSliceTrigger;
    onLoadPadSampleRequest = host.onLoadPadSampleRequest;
    onOpenPadInstrumentEditor = host.onOpenPadInstrumentEditor;
    setPadInstrumentPlugin = host.setPadInstrumentPlugin;
    onAudioImportFailed = host.onAudioImportFailed;
    performUndoableAction = host.performUndoableAction;

    // What the pads column asks beyond the page's own callbacks goes to the host as the PADS
    // page's does.
    pads.replacePadSample = host.replacePadSample;
    pads.onPadWaveformEditBegin = host.onPadWaveformEditBegin;
    pads.onPadWaveformEditEnd = host.onPadWaveformEditEnd;
    pads.beginProjectEdit = host.beginProjectEdit;
    pads.commitProjectEdit = host.commitProjectEdit;
    pads.cancelProjectEdit = host.cancelProjectEdit;
}

// The pads column and the sample preview both use the engine, so a new or withdrawn engine has to
// reach both.
void DesktopBrowserWorkspace::setAuditionEngine (audio::PadAuditionEngine* engine)
{
    pads.setAuditionEngine (engine);
    samplePreview->setAuditionEngine (engine);
}

void DesktopBrowserWorkspace::setDropdownMenuOverlay (ui::DropdownMenuOverlay* overlay)
{
    // A menu open on the old layer is closed before the pointer is replaced, since the page could
    // not reach it afterwards. Handing over the same layer again leaves its menu open.
    if (dropdownOverlay != nullptr && dropdownOverlay != overlay)
        dropdownOverlay->dismiss();

    dropdownOverlay = overlay;
    pads.setDropdownMenuOverlay (overlay);
}

void DesktopBrowserWorkspace::setAudioAssetResolver (const AudioAssetResolver& resolver)
{
    pads.setAudioAssetResolver (resolver);
}

void DesktopBrowserWorkspace::setPageActive (bool active)
{
    pageActive = active;
    // Setting pageActive triggers no component callback, so the check is run by hand.
    visibilityChanged();
}

//==============================================================================
void DesktopBrowserWorkspace::setBrowserMode (int mode)
{
    // Slot indices 2 to 9 are no modes: a folder slot opens its folder in FILES, so a slot tab is
    // never the active one.
    if (mode != filesMode && mode != instrumentsMode)
        return;

    // Only the mode and the tabs change here. The caller lists again, as handleTabClick does;
    // until then the rows still belong to the old mode.
    browserMode = mode;

    for (int i = 0; i < browserTabCount; ++i)
        slotTabs[static_cast<std::size_t> (i)]->setActive (i == mode);
}

void DesktopBrowserWorkspace::handleTabClick (int index)
{
    if (index == filesMode || index == instrumentsMode)
    {
        const auto changed = index != browserMode;
        setBrowserMode (index);

        // A click on the tab already active does not list again.
        if (changed)
            rebuildEntries();

        return;
    }

    // The disk is asked at the click: an empty slot, or one whose folder has gone, leaves mode and
    // list as they were.
    if (const auto& folder = getFolderSlot (index); folder.isDirectory())
    {
        // The mode comes first because openFolder lists at once, and from INSTRUMENTS it would
        // otherwise list plug-ins again.
        setBrowserMode (filesMode);
        openFolder (folder);
    }
}

// Leaves the mode alone, so a caller that may be in INSTRUMENTS has to switch to FILES first.
void DesktopBrowserWorkspace::openFolder (const juce::File& folder)
{
    currentFolder = folder;
    scrollListToTop();
    rebuildEntries();
}

void DesktopBrowserWorkspace::scrollListToTop()
{
    listViewport.setViewPosition (listViewport.getViewPositionX(), 0);
}

//==============================================================================
void DesktopBrowserWorkspace::mouseDown (const juce::MouseEvent&)
{
    // Focus is what brings the arrow keys to keyPressed. A component not on screen cannot take it,
    // hence the check.
    if (isShowing())
        grabKeyboardFocus();
}

bool DesktopBrowserWorkspace::keyPressed (const juce::KeyPress& key)
{
    return handleBrowserKey (key);
}

void DesktopBrowserWorkspace::visibilityChanged()
{
    // Both must hold: a page the host has chosen inside a hidden window counts as not shown, and
    // so does a visible page the host has not chosen.
    const auto shown = pageActive && isShowing();
    // The preview doubles as the memory of the last state, so it is read before setPageShown
    // overwrites it. Repeated calls with no change then neither notify the preview nor list again.
    const auto wasShown = samplePreview->isPageShown();
    pads.setWorkspaceVisible (shown);

    if (shown != wasShown)
        samplePreview->setPageShown (shown);

    // Files may have come and gone while another page showed: the folder is listed again
    // (from the kept listing when its modification time still holds).
    if (shown && ! wasShown)
        requestBrowserEntriesRefresh();
}

void DesktopBrowserWorkspace::themeChanged()
{
    // The rest of the page's own painting reads the theme afresh in paint, so the repaint is
    // enough for it.
    applySearchEditorColours();
    repaint();
}

void DesktopBrowserWorkspace::resized()
{
    // Kept as a member because paint draws the header from it.
    layout = computeBrowserWorkspaceLayout (getLocalBounds());

    padsClip.setBounds (layout.padsColumn);
    pads.setBounds (layout.padsPage);

    for (int i = 0; i < browserTabCount; ++i)
        slotTabs[static_cast<std::size_t> (i)]->setBounds (layout.tabs[static_cast<std::size_t> (i)]);

    searchEditor.setBounds (layout.searchBox);
    listViewport.setBounds (layout.list);
    // Needs the viewport's new bounds from the line above, as both width and height are taken from
    // it. The height also follows the number of entries, so a changed list needs this layout
    // again.
    listContent->setSize (listViewport.getMaximumVisibleWidth(),
                          browserListContentHeight (static_cast<int> (entryList.size()), listViewport.getHeight()));
    samplePreview->setBounds (layout.previewPanel);
    tagViewport.setBounds (layout.tagViewport);

    // The first layout makes the chips if nothing has yet; later ones just place them.
    if (tagChips.empty())
        rebuildTagChips();

    layoutTagBar();
}

void DesktopBrowserWorkspace::layoutTagBar()
{
    juce::StringArray tags;

    for (const auto& chip : tagChips)
        tags.add (chip->getButtonText());

    // Works from the chip texts alone and gives positions in the same order, so bar.chips[i]
    // belongs to tagChips[i]. Chips and tags must therefore not be reordered in between.
    const auto bar = layoutBrowserTagBar (tags, addTagChip->isEditing(), tagViewport.getMaximumVisibleWidth(),
                                          tagViewport.getHeight());

    for (std::size_t i = 0; i < tagChips.size(); ++i)
        tagChips[i]->setBounds (bar.chips[i]);

    addTagChip->setBounds (bar.addChip);
    // The content's size against the viewport's decides whether the tag bar scrolls.
    tagContent.setSize (bar.width, bar.height);
}

void DesktopBrowserWorkspace::paint (juce::Graphics& g)
{
    g.fillAll (theme.getColour (ui::ThemeColourRole::desktopLowerWorkspaceBackground));

    g.setColour (theme.getColour (ui::ThemeColourRole::desktopWorkspacePrimaryText));
    // The heading follows browserMode and currentFolder, neither of which repaints when set; it
    // changes with the repaint that comes with rebuildEntries.
    ui::drawSpacedTextLeft (
        g, browserMode == instrumentsMode ? juce::String ("VST INSTRUMENTS") : currentFolder.getFullPathName(),
        layout.header, ui::makeUiFont (12.0f, juce::Font::bold), 1.0f);
}

} // namespace qo::desktop
