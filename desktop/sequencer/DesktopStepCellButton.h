#pragma once

#include "ui/theme/ThemeListener.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/widgets/UiClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qo::desktop
{

/**
    One step cell of the STEPS page grid, named "Step row.column" (1-based).
    A click (a press and release in place, no more than 6 px of travel) calls
    `onStepClicked`; a press held for 500 ms asks `onLongPress` whether a
    step move starts, and while it runs the drags and the release go to
    `onLongPressDrag` and `onLongPressEnd`. A held press that was refused is
    neither a click nor a move.

    The hold is measured on the cell's clock by a 30 Hz tick that runs only
    while the button is held, so tests move the clock by hand. The page
    writes the state flags on every refresh. Message thread only.
*/
class DesktopStepCellButton final : public juce::Button, private ui::ThemeListener
{
public:
    static constexpr double longPressMs = 500.0;
    static constexpr int tickMs = 33;
    static constexpr int clickTravel = 6;

    /** What the page's cell refresh writes. */
    struct State
    {
        bool active = false;
        bool selected = false;
        bool playhead = false;
        bool padRowSelected = false;
        bool inPattern = true;
        bool moveSource = false;
        bool moveTarget = false;
        float velocity = 1.0f;

        /** Velocities closer than 0.001 count as the same. */
        bool sameAs (const State& other) const noexcept;
    };

    DesktopStepCellButton (ui::ThemeSettings& theme, int row, int column, ui::UiClockFactory clocks = {});
    ~DesktopStepCellButton() override;

    std::function<void()> onStepClicked;
    std::function<bool()> onLongPress;
    std::function<void (const juce::MouseEvent&)> onLongPressDrag;
    std::function<void (const juce::MouseEvent&)> onLongPressEnd;
    std::function<void()> onLongPressCancel;

    int getRow() const noexcept { return row; }
    int getColumn() const noexcept { return column; }

    /** Repaints only when the state changed; true then. */
    bool setState (const State& newState);
    const State& getState() const noexcept { return state; }
    bool isLongPressActive() const noexcept { return longPressActive; }
    bool isHeld() const noexcept { return pressed; }
    bool isPressTimerRunning() const noexcept { return tickRunning; }

    /** One tick of the 30 Hz hold timer. */
    void pressTick();

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
    void themeChanged() override { repaint(); }
    void startTicks();
    void stopTicks();
    void scheduleTick();

    ui::ThemeSettings& theme;
    const int row;
    const int column;
    std::unique_ptr<ui::UiClock> clock;
    State state;

    bool pressed = false;
    bool longPressActive = false;
    bool moved = false;
    double pressTimeMs = 0.0;
    bool tickRunning = false;
    // Shared with the scheduled ticks: a tick runs only while it still holds its start's
    // number, and sees 0 once the cell is gone.
    std::shared_ptr<unsigned> tickGeneration = std::make_shared<unsigned> (1);

    JUCE_DECLARE_NON_COPYABLE (DesktopStepCellButton)
};

} // namespace qo::desktop
