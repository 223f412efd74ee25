#pragma once

#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace qo::ui::sequencer
{

/** One note as the velocity lane sees it. */
struct PianoRollVelocityItem
{
    std::uint64_t id = 0;
    std::int64_t tick = 0;
    int velocity = 100;
};

/** One stem: the notes starting on one tick (ids ascending) and their integer average
    velocity, or the value being dragged. */
struct PianoRollVelocityGroup
{
    std::int64_t tick = 0;
    std::vector<std::uint64_t> ids;
    int velocity = 1;
};

/** The lane's geometry in its local bounds: 8 px margins above velocity 127 and below 1. */
struct PianoRollVelocityLaneGeometry
{
    juce::Rectangle<int> bounds;
    int leftInset = 44;
    int rightInset = 26;

    juce::Rectangle<int> labelColumn() const;
    juce::Rectangle<int> lane() const;
    int usableHeight() const noexcept;
    /** The pointer height's velocity: 127 at the top margin, 1 at the bottom, clamped beyond. */
    int velocityFromY (int y) const noexcept;
    int yForVelocity (int velocity) const noexcept;
};

/**
    The strip under a piano roll that shows one stem per distinct note start
    and lets the user drag a stem to give every note starting there one
    velocity. It has no time axis of its own: the owner copies the roll's
    view in with `setView` after every roll change, then the notes with
    `setItems`, and turns `onVelocitiesChanged` into model edits, bracketing
    the gesture (`onEditStarted` .. `onEditFinished`) as one undo step. A
    stem is selected only while the mouse is held. Message thread only.
*/
class PianoRollVelocityEditor final : public juce::Component, private ThemeListener
{
public:
    static constexpr int stemPickDistance = 8;

    explicit PianoRollVelocityEditor (ThemeSettings& theme);
    ~PianoRollVelocityEditor() override;

    std::function<void (const std::uint64_t* ids, int count, int velocity)> onVelocitiesChanged;
    std::function<void()> onEditStarted;
    std::function<void()> onEditFinished;

    /** Rebuilds the stems; a held stem stays selected (same ids, else same tick) and keeps
        its dragged velocity. */
    void setItems (std::vector<PianoRollVelocityItem> items);
    /** The roll's horizontal view; repaints only when something changed. */
    void setView (std::int64_t lengthTicks, std::int64_t snapTicks, std::int64_t ticksPerBar, std::int64_t scrollTick,
                  double pixelsPerTick);
    /** Sets the held stem's velocity from a pointer height. */
    void setVelocityFromY (int y);

    const std::vector<PianoRollVelocityGroup>& getGroups() const noexcept { return groups; }
    int getSelectedGroup() const noexcept { return selectedGroup; }
    /** The x of a stem's tick in local coordinates. */
    int xForTick (std::int64_t tick) const noexcept;
    /** 2 px for one note, 3 px for several. */
    static int stemThickness (const PianoRollVelocityGroup& group) noexcept;
    PianoRollVelocityLaneGeometry geometry() const;

    std::int64_t getLengthTicks() const noexcept { return lengthTicks; }
    std::int64_t getSnapTicks() const noexcept { return snapTicks; }
    std::int64_t getTicksPerBar() const noexcept { return ticksPerBar; }
    std::int64_t getScrollTick() const noexcept { return scrollTick; }
    double getPixelsPerTick() const noexcept { return pixelsPerTick; }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    void themeChanged() override { repaint(); }
    int stemNearest (int x) const;
    void paintGrid (juce::Graphics& g, juce::Rectangle<int> lane) const;

    ThemeSettings& theme;
    std::int64_t lengthTicks = 384;
    std::int64_t snapTicks = 24;
    std::int64_t ticksPerBar = 384;
    std::int64_t scrollTick = 0;
    double pixelsPerTick = 1.0;
    int leftInset = 44;
    int rightInset = 26;
    std::vector<PianoRollVelocityGroup> groups;
    int selectedGroup = -1;
    int startVelocity = 0;
    bool dragging = false;
    bool changed = false;

    JUCE_DECLARE_NON_COPYABLE (PianoRollVelocityEditor)
};

/** The chevron in the roll's bottom-right corner that shows or hides the lane; the owner
    sets `expanded` to the lane's visibility. Message thread only. */
class PianoRollVelocityToggleButton final : public juce::Button, private ThemeListener
{
public:
    explicit PianoRollVelocityToggleButton (ThemeSettings& theme);
    ~PianoRollVelocityToggleButton() override;

    void setExpanded (bool shouldBeExpanded);
    bool isExpanded() const noexcept { return expanded; }

private:
    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
    void themeChanged() override { repaint(); }

    ThemeSettings& theme;
    bool expanded = false;

    JUCE_DECLARE_NON_COPYABLE (PianoRollVelocityToggleButton)
};

} // namespace qo::ui::sequencer
