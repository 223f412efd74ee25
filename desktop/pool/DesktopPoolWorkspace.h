#pragma once

#include "desktop/pool/PoolPageLayout.h"
#include "runtime/ProjectSessionListener.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace qo::audio
{
class PadAuditionEngine;
}

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::sequencer
{
struct Sequence;
}

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{

/**
    The POOL page: every pattern of the project as a card in its group's
    column under "PATTERN POOL", and every sequence that is no longer a fresh
    default one as a row under "SEQUENCE POOL". The page edits nothing; it is
    where patterns and sequences are dragged from to the song.

    A press on a card or row shows a ghost of it under the pointer; once the
    pointer has moved more than 4 px the window's drag-and-drop container
    takes over with the item's drag description and an image of the item,
    inside this window only. Drags on empty list space and the wheel scroll
    the lists. Cards and rows are rebuilt from the engine's stores before
    every press, so a drag always starts from what the stores hold.

    Message thread only; the theme and the session outlive the page.
*/
class DesktopPoolWorkspace final : public juce::Component,
                                   private ui::ThemeListener,
                                   private runtime::ProjectSessionListener
{
public:
    struct PatternCard
    {
        std::uint64_t patternId = 0;
        int groupIndex = 0;
        juce::Rectangle<int> bounds;
    };

    struct SequenceRow
    {
        std::uint8_t sequenceNumber = 0;
        juce::Rectangle<int> bounds;
    };

    /** Starts the system drag in the window's container: the description, the item's image,
        the image's offset from the pointer and the event whose input source drags. The default
        (`startSystemDrag`) needs a real pointer; tests install a recorder. */
    using DragStarter =
        std::function<void (juce::DragAndDropContainer& container, const juce::var& description,
                            const juce::Image& image, juce::Point<int> imageOffset, const juce::MouseEvent& event)>;

    DesktopPoolWorkspace (ui::ThemeSettings& theme, runtime::ProjectSession& session);
    ~DesktopPoolWorkspace() override;

    void setAuditionEngine (audio::PadAuditionEngine* engine);
    audio::PadAuditionEngine* getAuditionEngine() const noexcept { return engine; }

    /** Rebuilds cards and rows from the stores and repaints. */
    void refresh();

    void setDragStarter (DragStarter starter);
    /** `startDragging` with the image at scale 1.0, not to other windows, driven by the event's
        input source. */
    void startSystemDrag (juce::DragAndDropContainer& container, const juce::var& description, const juce::Image& image,
                          juce::Point<int> imageOffset, const juce::MouseEvent& event);

    //==============================================================================
    /** A sequence the pool leaves out: still as a new one starts. */
    static bool isDefaultSequence (const sequencer::Sequence& sequence);

    juce::var createPatternDragDescription (std::uint64_t patternId) const;
    juce::var createSequenceDragDescription (std::uint8_t sequenceNumber) const;
    juce::String patternDisplayName (std::uint64_t patternId) const;
    juce::String sequenceDisplayName (std::uint8_t sequenceNumber) const;
    int sequenceBarCount (std::uint8_t sequenceNumber) const;

    void rebuildPatternCards();
    void rebuildSequenceRows();

    int maxGroupScroll (int group) const;
    int sequenceListContentHeight() const;
    int maxSequenceScroll() const;
    /** Held in 0..maximum; rebuilds and repaints. */
    void setGroupScroll (int group, int scroll);
    void setSequenceScroll (int scroll);
    int getGroupScroll (int group) const;
    int getSequenceScroll() const noexcept { return sequenceScroll; }

    //==============================================================================
    // For tests and the benchmark.
    const PoolPageLayout& getLayout() const noexcept { return layout; }
    const std::vector<PatternCard>& getPatternCards() const noexcept { return cards; }
    const std::vector<SequenceRow>& getSequenceRows() const noexcept { return rows; }
    std::uint64_t getPressedPatternId() const noexcept { return press.patternId; }
    std::uint8_t getPressedSequenceNumber() const noexcept { return press.sequenceNumber; }
    bool isSystemDragStarted() const noexcept { return press.systemDragStarted; }
    /** Where the in-page ghost is drawn, empty when none is. */
    juce::Rectangle<int> getGhostBounds() const;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void visibilityChanged() override;

private:
    void themeChanged() override { repaint(); }
    void projectChanged (runtime::ProjectSession&) override { refresh(); }
    void sequencerStateChanged (runtime::ProjectSession&) override { refresh(); }

    void rebuildAll();
    void startDragOfPressedItem (const juce::MouseEvent& event);
    void drawGroupColumn (juce::Graphics& g, int group);
    void drawSequenceList (juce::Graphics& g);
    int patternCountInGroup (int group) const;

    ui::ThemeSettings& theme;
    runtime::ProjectSession& session;
    audio::PadAuditionEngine* engine = nullptr;
    DragStarter dragStarter;

    PoolPageLayout layout;
    std::array<int, 8> groupScrolls{};
    int sequenceScroll = 0;
    std::vector<PatternCard> cards;
    std::vector<SequenceRow> rows;

    struct PressState
    {
        int scrollColumn = -1;
        bool scrollingSequences = false;
        int pressY = 0;
        int scrollAtPress = 0;
        std::uint64_t patternId = 0;
        int patternGroup = -1;
        std::uint8_t sequenceNumber = 0;
        juce::Rectangle<int> itemBounds;
        juce::Point<int> pressPoint;
        juce::Point<int> pointer;
        bool systemDragStarted = false;
    };

    PressState press;

    JUCE_DECLARE_NON_COPYABLE (DesktopPoolWorkspace)
};

} // namespace qo::desktop
