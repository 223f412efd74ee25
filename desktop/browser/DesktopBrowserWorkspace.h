#pragma once

#include "desktop/browser/BrowserEntry.h"
#include "desktop/browser/BrowserFolderListing.h"
#include "desktop/browser/BrowserListViewport.h"
#include "desktop/browser/BrowserSamplePreview.h"
#include "desktop/browser/BrowserTagState.h"
#include "desktop/browser/BrowserWorkspaceLayout.h"
#include "desktop/browser/DesktopBrowserFolderDragPreview.h"
#include "desktop/settings/SettingsUnderlineButton.h"
#include "desktop/workspace/DesktopWorkspacePage.h"
#include "ui/pads/PadsWorkspaceComponent.h"
#include "ui/theme/ThemeListener.h"
#include "ui/widgets/SettingsScrollBarLookAndFeel.h"
#include "ui/widgets/UiClock.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qo::desktop
{

/**
    The BROWSER page of the lower workspace: the pads column of an embedded
    pads page, a middle column with ten tabs (FILES, INSTRUMENTS and eight
    folder slots), the folder's path, a search box and the list, and a right
    column with the sample preview.

    FILES lists the current folder's subfolders and audio files (from the
    home folder at start); INSTRUMENTS the instrument plug-ins the host's
    provider lists. The search box narrows both, tag filters narrow files.
    A click opens a folder or selects and previews a file; the arrow keys
    walk the rows. Rows drag out: an audio file onto any pads page or the
    song page's track area (and, past the window's edge, to other programs),
    a folder onto an empty folder slot tab, an instrument onto a pad. Folder
    slots are stored in the settings and each change is an undo step.

    The host installs the page (`installBrowserPage`), hands it the settings,
    the instrument provider, the engine and the menu layer, loads its slots
    and tags, and says when it is the shown page (`setPageActive`).

    Listing is synchronous and cheap: a folder is read in one pass and kept
    while it does not change, no audio file is opened to list, search or
    paint, and only the rows in view (and a margin) exist. Only
    `previewAudioFile` reads a file's header.

    Message thread only. What it posts to itself holds a safe pointer; its undo
    steps hold a safe pointer and fail once the page is gone.
*/
class DesktopBrowserWorkspace : public DesktopWorkspacePage, private ui::ThemeListener
{
public:
    using BrowserFolderSlotState = desktop::BrowserFolderSlotState;
    using BrowserTagState = desktop::BrowserTagState;
    using TagAssignment = desktop::TagAssignment;

    class FileListContent;
    class BrowserRowButton;
    class TagChip;
    class AddTagChip;
    class AudioTagDropdownPanel;
    class AnalyzeTagsJob;

    static constexpr int filesMode = 0;
    static constexpr int instrumentsMode = 1;
    static constexpr int firstFolderSlot = 2;
    static constexpr int lastFolderSlot = 9;
    /** Rows kept beyond the visible ones, above and below, in pixels. */
    static constexpr int rowMargin = 4 * browserRowPitch;
    /** A press that moves this far starts a row's drag. */
    static constexpr int dragThreshold = 5;

    static constexpr const char* folderSlotKeyPrefix = "desktopBrowser.folderSlot.";

    /** `clocks` time the pads column and the sample preview (double clicks, the playhead). */
    DesktopBrowserWorkspace (ui::ThemeSettings& theme, runtime::ProjectSession& session,
                             ui::UiClockFactory clocks = {});
    ~DesktopBrowserWorkspace() override;

    //==============================================================================
    // What the host wires (each may stay empty; an unset one is skipped)

    std::function<void (const ui::PadContextRequest&)> onPadContextRequest;
    std::function<void (const ui::PadAuditionRequest&)> onPadAuditionRequest;
    std::function<void (const ui::PadChopSliceTriggerRequest&)> onPadChopSliceTrigger;
    std::function<void (domain::PadTrackId)> onLoadPadSampleRequest;
    std::function<void (domain::PadTrackId)> onOpenPadInstrumentEditor;
    std::function<bool (domain::PadTrackId, domain::ExternalPluginInsertState)> setPadInstrumentPlugin;
    std::function<void (juce::String)> onAudioImportFailed;
    std::function<void (std::unique_ptr<juce::UndoableAction>, juce::String)> performUndoableAction;
    std::function<std::vector<domain::ExternalPluginInsertState>()> instrumentPluginChoicesProvider;

    /** Starts a drag through the window's container; tests replace it to see what a drag
        carries (a real drag needs a pointer the window system reports dragging). */
    std::function<void (juce::DragAndDropContainer& container, const juce::var& description, juce::Component* source,
                        const juce::Image& image, juce::Point<int> imageOffset, bool toOtherWindows,
                        const juce::MouseEvent& event)>
        dragStarter;
    /** A drag's image is held this far from the pointer (12 px left of and above it). */
    static constexpr int dragImageOffset = -12;

    /** The settings file of folder slots and tags; null (the default) keeps them in memory. */
    void setSettings (juce::ApplicationProperties* settingsToUse) noexcept { settings = settingsToUse; }
    juce::ApplicationProperties* getSettings() const noexcept { return settings; }

    //==============================================================================
    // DesktopWorkspacePage
    void connectToHost (const DesktopWorkspaceHostCallbacks& host) override;
    void setAuditionEngine (audio::PadAuditionEngine* engine) override;
    void setDropdownMenuOverlay (ui::DropdownMenuOverlay* overlay) override;
    void setAudioAssetResolver (const AudioAssetResolver& resolver) override;
    /** The host's choice of shown page; followed by `visibilityChanged`. */
    void setPageActive (bool active) override;

    //==============================================================================
    // Listing (DesktopBrowserWorkspaceListing.cpp)

    /** Lists the current folder or the instruments again, keeps the selection, rebuilds the rows,
        lays out and repaints. */
    void rebuildEntries();
    const std::vector<BrowserEntry>& entries() const noexcept { return entryList; }
    /** -1 when nothing is selected. */
    int getSelectedIndex() const noexcept { return selectedIndex; }
    /** The tags a listed file row shows (empty for other rows and out of range). */
    const juce::StringArray& getEntryTags (int index) const;

    /** FILES (0) or INSTRUMENTS (1); other values are ignored. Makes exactly that tab active. */
    void setBrowserMode (int mode);
    int getBrowserMode() const noexcept { return browserMode; }

    const juce::File& getCurrentFolder() const noexcept { return currentFolder; }
    /** FILES lists `folder` from the top (a click on a folder row, a slot tab, the AI tools). */
    void openFolder (const juce::File& folder);

    /** Selects the row, scrolls it into view and, with `preview`, previews an audio file. */
    void selectEntry (int index, bool preview);
    /** Reads the file's header and hands file and facts to the preview, which plays it; a file
        no reader opens changes nothing. The facts read (`valid` false on failure). */
    project::AudioFileInfo previewAudioFile (const juce::File& file);
    const juce::File& getPreviewFile() const noexcept { return previewFile; }
    /** Stops the sample preview's playback (the AI tools' stop). */
    void stopSamplePreview();

    /** Whether a row of this path shows as selected: the selected entry's, or without a
        selection the previewed file's. */
    bool isEntryHighlighted (const juce::String& path, bool isParent) const;

    /** Up and Down move the selection (previewing audio files); other keys are not used. */
    bool handleBrowserKey (const juce::KeyPress& key);

    /** The filter of a tag on or off; the list follows once per message-loop turn. */
    void toggleTagFilter (juce::String tag);
    const juce::StringArray& getActiveTagFilters() const noexcept { return activeTagFilters; }
    /** One listing for any number of requests before the posted call runs. */
    void requestBrowserEntriesRefresh();

    /** The provider's list, or empty without one. */
    std::vector<domain::ExternalPluginInsertState> getInstrumentPluginChoices() const;

    void applySearchEditorColours();

    //==============================================================================
    // Folder slots and undo (DesktopBrowserWorkspaceFolderSlots.cpp)

    void loadFolderSlots();
    void storeFolderSlot (int index);
    BrowserFolderSlotState getFolderSlotPaths() const;
    void setFolderSlot (int index, const juce::File& folder);
    void setFolderSlotWithUndo (int index, const juce::File& folder, const juce::String& stepName);
    bool applyFolderSlotState (BrowserFolderSlotState state);
    void recordBrowserFolderSlotUndo (const BrowserFolderSlotState& before, const BrowserFolderSlotState& after,
                                      const juce::String& stepName);
    void recordBrowserTagUndo (const BrowserTagState& before, const BrowserTagState& after,
                               const juce::String& stepName);
    /** The right-click menu of slot tab `index`: only on a slot holding an existing folder. */
    void showFolderSlotOptionsMenu (int index);
    const juce::File& getFolderSlot (int index) const;

    //==============================================================================
    // Tags (DesktopBrowserWorkspaceTags.cpp)

    /** The three loaders, in the order the host calls them after the folder slots. */
    void loadRemovedDefaultTags();
    void loadCustomTags();
    void loadAudioTagAssignments();

    /** A new custom tag (one undo step), unless it is empty, holds a comma, tab or line break,
        or is available already. */
    void addBrowserTag (juce::String tag);
    /** Takes an available tag away: its filter, its chip and every file's use of it (one undo
        step). */
    void removeBrowserTag (juce::String tag);
    /** The tag on or off for an existing file (no undo step); a third tag changes nothing. */
    void toggleFileTag (const juce::String& path, juce::String tag);

    juce::StringArray getAvailableAudioTags() const;
    /** A copy of the file's tags; empty when it has none. */
    juce::StringArray getTagsForFile (const juce::String& path) const;
    const TagAssignment* findTagAssignment (const juce::String& path) const;
    /** Keeps only available tags on every file; true (and stored) when anything changed. */
    bool pruneTagAssignments();
    BrowserTagState getTagState() const;
    /** Takes the state over, stores it and lists again; true. */
    bool applyTagState (BrowserTagState state);
    /** Writes one key each (nothing without settings). */
    void storeCustomTags();
    void storeAudioTagAssignments();
    /** Writes custom tags, removed defaults and assignments, the settings file once. */
    void storeTagState();
    /** The tag bar's chips made again for the available tags. */
    void rebuildTagChips();
    const std::vector<std::unique_ptr<TagChip>>& getTagChips() const noexcept { return tagChips; }
    AddTagChip& getAddTagChip() noexcept { return *addTagChip; }
    AudioTagDropdownPanel& getAudioTagPanel() noexcept { return *audioTagPanel; }

    //==============================================================================
    // Tag analysis (DesktopBrowserWorkspaceAnalysis.cpp)

    /** Tags the audio files under an existing folder from their names, in the background; one
        analysis at a time. */
    void startTagAnalysis (const juce::File& folder);
    bool isTagAnalysisRunning() const noexcept { return analysisRunning; }
    /** The walk is still on the worker (its result not posted yet). */
    bool hasAnalysisJob() const { return analysisPool != nullptr && analysisPool->getNumJobs() > 0; }
    /** What an analysis found, merged into the assignments as one undo step. */
    void applyAnalyzedTags (std::vector<TagAssignment> found);

    //==============================================================================
    // Row menus and drags (DesktopBrowserWorkspaceDrags.cpp)

    /** The right-click menu of a folder row; nothing while it would offer nothing. */
    void showFolderEntryOptionsMenu (juce::Component& anchor, const juce::File& folder);
    /** The per-file tag panel of a file row; nothing while there is no panel. */
    void showAudioTagPanel (juce::Component& anchor, const juce::File& file);

    /** Starts the drag of instrument row `index` through the enclosing drag container. */
    void startInstrumentDrag (int index, juce::Component* sourceRow, const juce::MouseEvent& event);
    /** Starts the drag of an existing audio file through the enclosing drag container; false
        when there is none. */
    bool startAudioFileDrag (const juce::File& file, juce::Component* sourceRow, const juce::MouseEvent& event);
    void beginFolderDrag (const juce::String& label, juce::Point<int> screenPosition);
    void updateFolderDrag (juce::Point<int> screenPosition);
    /** A folder row released at a screen position: an empty slot tab there takes the folder. */
    void dropFolderAt (const juce::File& folder, juce::Point<int> screenPosition);
    void endFolderDrag();
    void setFolderDropHighlight (int tabIndex);
    int getFolderDropHighlight() const noexcept { return dropHighlightTab; }
    /** The slot tab (2..9) under a screen position, or -1. */
    int folderSlotTabAt (juce::Point<int> screenPosition) const;

    //==============================================================================
    // AI tools (DesktopBrowserWorkspaceMcp.cpp)

    /** One AI browser command ("get_state", "open_folder", "find_samples" …) with its arguments
        object: its answer, or {"ok": false, "error"} when refused ("Unknown browser MCP tool: "
        + the word for another word). Answers on the page whether it shows or not. */
    juce::var handleMcpTool (const juce::String& command, const juce::var& arguments);

    /** The audio files of a folder (the current one when "folderPath" is empty), its sub-folders
        too when "recursive" is true, by "query" and "tags", at most "limit" of them; the page's
        search, filters and rows stay as they are. The walk stops after `maxEntries` entries
        (files and folders alike) so that no tree holds the message thread for long; the answer
        then says "truncated". */
    juce::var findSamples (const juce::var& arguments, int maxEntries = maxFindSamplesEntries) const;
    static constexpr int maxFindSamplesEntries = 100000;

    /** The commands that change tag filters, tags, tag assignments and folder slots, or start a
        tag analysis (DesktopBrowserWorkspaceMcpChanges.cpp); nothing for another word. Each change
        is the browser undo step a user's change would be. */
    std::optional<juce::var> handleMcpChange (const juce::String& command, const juce::var& arguments);

    /** The search box's text as it stands, untrimmed. */
    juce::String getSearchText() const { return searchEditor.getText(); }

    //==============================================================================
    // Parts (tests and the host)

    ui::PadsWorkspaceComponent& getPads() noexcept { return pads; }
    SettingsUnderlineButton& getTab (int index) { return *slotTabs.at (static_cast<std::size_t> (index)); }
    juce::TextEditor& getSearchEditor() noexcept { return searchEditor; }
    juce::Viewport& getListViewport() noexcept { return listViewport; }
    FileListContent& getListContent() noexcept { return *listContent; }
    BrowserSamplePreview& getSamplePreview() noexcept { return *samplePreview; }
    DesktopBrowserFolderDragPreview& getFolderDragPreview() noexcept { return folderDragPreview; }
    const BrowserWorkspaceLayout& getLayout() const noexcept { return layout; }
    ui::DropdownMenuOverlay* getDropdownOverlay() const noexcept { return dropdownOverlay; }
    /** Folder reads from disk so far (tests and benchmarks). */
    int getFolderReads() const noexcept { return folderLister.getFolderReads(); }

    //==============================================================================
    void mouseDown (const juce::MouseEvent& event) override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

private:
    void themeChanged() override;

    void wirePadsPage();
    void configureSearchEditor();
    void handleTabClick (int index);
    void rebuildFileEntries (const juce::String& rememberedPath, bool rememberedParent);
    void rebuildInstrumentEntries (const juce::String& rememberedKey);
    void restoreFileSelection (const juce::String& path, bool isParent);
    void restoreInstrumentSelection (const juce::String& key);
    void finishListing();
    void scrollListToTop();
    void repaintRows();
    void repaintTagChips();
    void showSlotFolder (int index, const juce::File& folder);
    void layoutTagBar();
    void startDraggingThroughContainer (juce::DragAndDropContainer& container, const juce::var& description,
                                        juce::Component* source, const juce::Image& image, bool toOtherWindows,
                                        const juce::MouseEvent& event);

    ui::ThemeSettings& theme;
    juce::Component padsClip;
    ui::PadsWorkspaceComponent pads;
    std::array<std::unique_ptr<SettingsUnderlineButton>, browserTabCount> slotTabs;
    std::array<juce::File, browserTabCount> folderSlots;
    BrowserListViewport listViewport;
    juce::Viewport tagViewport;
    juce::Component tagContent;
    juce::TextEditor searchEditor;
    std::unique_ptr<FileListContent> listContent;
    DesktopBrowserFolderDragPreview folderDragPreview;
    std::unique_ptr<BrowserSamplePreview> samplePreview;
    ui::SettingsScrollBarLookAndFeel scrollBarLook;

    std::vector<BrowserEntry> entryList;
    /** Per entry: the tags its row shows, as the listing found them. */
    std::vector<juce::StringArray> entryTags;

    std::vector<std::unique_ptr<TagChip>> tagChips;
    std::unique_ptr<AddTagChip> addTagChip;
    std::unique_ptr<AudioTagDropdownPanel> audioTagPanel;
    std::vector<juce::String> customTags;
    juce::StringArray removedDefaultTags;
    juce::StringArray activeTagFilters;
    std::vector<TagAssignment> tagAssignments;

    juce::File currentFolder;
    juce::File previewFile;
    juce::ApplicationProperties* settings = nullptr;
    ui::DropdownMenuOverlay* dropdownOverlay = nullptr;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    /** Made with the first analysis: a page never analysing keeps no thread. */
    std::unique_ptr<juce::ThreadPool> analysisPool;
    BrowserFolderLister folderLister;

    juce::String folderDragLabel;
    int browserMode = filesMode;
    int selectedIndex = -1;
    int dropHighlightTab = -1;
    bool pageActive = false;
    bool analysisRunning = false;
    bool refreshPending = false;

    BrowserWorkspaceLayout layout;

    JUCE_DECLARE_NON_COPYABLE (DesktopBrowserWorkspace)
};

} // namespace qo::desktop
