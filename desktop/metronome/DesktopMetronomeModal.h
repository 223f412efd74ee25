#pragma once

#include "desktop/floating/FloatingWindowFrame.h"
#include "desktop/settings/DesktopMetronomeSettings.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace qo::ui
{
class DropdownMenuOverlay;
class ThemeSettings;
} // namespace qo::ui

namespace qo::desktop
{

/**
    METRONOME: a small window floating over the player in which the user
    sets the metronome's seven settings: TYPE (when it sounds) and COUNT IN
    as choice boxes with menus, the GRID as three segments, and the four
    accent levels as knobs dragged up and down (140 px span the whole range)
    and reset by a double click.

    It holds no settings of its own beyond what it shows: every change is
    applied at once through `applySettings` and then recorded through
    `recordSettingsChange` as one undo step ("Change METRONOME GRID to
    1/8", "Change 1/4 ACCENT to 100% for METRONOME" ...). A knob drag applies
    every level it passes and records once, at release; a change to the value
    already shown is applied but not recorded. The owner answers
    `getSettings` and writes back what undo and redo put back
    (`showSettings`).

    Its header, Close and the keeping inside the owner's area are the
    floating windows' (`FloatingWindowFrame`). Menus go through the window's
    dropdown overlay and hold the window by a safe pointer; without the
    overlay TYPE and COUNT IN do nothing. Message thread only; the theme and
    the overlay outlive it.
*/
class DesktopMetronomeModal final : public FloatingWindowFrame, private ui::ThemeListener
{
public:
    static constexpr int firstWidth = 498;
    static constexpr int firstHeight = 356;
    /** The pixels of vertical drag that span a knob's whole range. */
    static constexpr float knobDragSpan = 140.0f;
    static constexpr int knobCount = 4;

    explicit DesktopMetronomeModal (ui::ThemeSettings& theme);
    ~DesktopMetronomeModal() override;

    std::function<DesktopMetronomeSettings()> getSettings;
    std::function<void (const DesktopMetronomeSettings&)> applySettings;
    std::function<void (const DesktopMetronomeSettings& before, const DesktopMetronomeSettings& after,
                        juce::String stepName)>
        recordSettingsChange;
    std::function<void()> onClose;

    /** The window's dropdown overlay, or null (then TYPE and COUNT IN open nothing). */
    void setMenuOverlay (ui::DropdownMenuOverlay* overlay) noexcept { menuOverlay = overlay; }

    //==============================================================================
    // The owner's operations (besides `setArea` and `keepWithinArea`)

    /** 498 x 356 centred when it has no size yet, the owner's settings shown, kept inside,
        visible and in front with the keyboard focus. */
    void show();
    /** Only when visible: a knob drag forgotten (what it applied stays, nothing is recorded),
        hidden. */
    void hide();
    /** Shows these settings (after an undo or redo) and repaints. */
    void showSettings (const DesktopMetronomeSettings& settings);

    //==============================================================================
    /** The TYPE and COUNT IN menus, at the bottom-right corner of their boxes. */
    void showTypeMenu();
    void showCountInMenu();
    /** Shows and applies `value`; records it under `stepName` when it differs from what was
        shown. */
    void commit (const DesktopMetronomeSettings& value, const juce::String& stepName);

    const DesktopMetronomeSettings& getShownSettings() const noexcept { return current; }
    /** The knob being dragged (0..3), -1 for none. */
    int getDraggedKnob() const noexcept { return draggedKnob; }

    /** "1 BAR ACCENT", "1/4 ACCENT", "1/8 ACCENT", "1/16 ACCENT"; empty outside 0..3. */
    static juce::String knobCaption (int knob);
    /** The level of knob 0..3 in `settings` (bar, quarter, eighth, sixteenth). */
    static float knobLevel (const DesktopMetronomeSettings& settings, int knob) noexcept;
    static void setKnobLevel (DesktopMetronomeSettings& settings, int knob, float level) noexcept;
    /** The default level of knob 0..3: 1.0, 0.82, 0.64, 0.5. */
    static float defaultKnobLevel (int knob) noexcept;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void themeChanged() override { repaint(); }
    /** Close: as the owner's hide, then `onClose`. */
    void closeFromHeader() override;
    void apply();
    void recordIfChanged (const DesktopMetronomeSettings& before, const DesktopMetronomeSettings& after,
                          const juce::String& stepName);
    int knobAt (juce::Point<int> point) const;
    void paintChoiceBox (juce::Graphics& g, juce::Rectangle<int> box, const juce::String& caption,
                         const juce::String& value);
    void paintGrid (juce::Graphics& g, juce::Rectangle<int> box, const std::array<juce::Rectangle<int>, 3>& segments);
    void paintKnob (juce::Graphics& g, juce::Rectangle<int> column, int knob);

    ui::DropdownMenuOverlay* menuOverlay = nullptr;
    DesktopMetronomeSettings current, dragStart;
    int draggedKnob = -1;
    int dragStartY = 0;
    float dragStartLevel = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (DesktopMetronomeModal)
};

} // namespace qo::desktop
