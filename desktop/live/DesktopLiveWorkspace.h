#pragma once

#include "audio/live/LiveEffectTypes.h"
#include "desktop/live/LivePageLayout.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace qo::audio
{
class PadAuditionEngine;
}

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{
class OverlayCloseButton;

/**
    The LIVE page: a performance surface for the engine's live effect rack.
    Five pads side by side drive rack slots 0..4; pressing a pad switches its
    effect on and steers its two parameters with the pointer (X and Y),
    releasing switches it off again unless LATCH is on. The gear of a pad
    opens the effect chooser over the whole window content. At the right the
    MIX knob sets the rack's mix, LATCH keeps released pads on, RESET switches
    every pad off.

    The page keeps the five slots and the mix itself and pushes every change
    to the engine (nothing while it has none; `setAuditionEngine` brings the
    whole rack in line). A pad held down keeps its slot through RESET and
    LATCH off: it stays on as it is shown and is pushed again after the rack
    was reset.

    The page owns the chooser wherever it is shown; destroying the page
    removes it from the window. Message thread only; the theme outlives the
    page.
*/
class DesktopLiveWorkspace final : public juce::Component, private ui::ThemeListener
{
public:
    /** What the page holds for one rack slot. */
    struct LiveSlot
    {
        audio::live::LiveEffectType effectType = audio::live::LiveEffectType::none;
        float parameterA = 0.5f; // X
        float parameterB = 0.5f; // Y
        bool enabled = false;

        bool operator== (const LiveSlot&) const = default;
    };

    class LivePad;
    class MixKnob;
    class CommandButton;
    class EffectSelectionModal;
    /** The chooser's "X": the modals' shared close button. */
    using ModalCloseButton = OverlayCloseButton;

    explicit DesktopLiveWorkspace (ui::ThemeSettings& theme);
    ~DesktopLiveWorkspace() override;

    /** Stores the engine; with one, pushes slots 0..4, the mix, then clears slots 5..7. */
    void setAuditionEngine (audio::PadAuditionEngine* engine);
    audio::PadAuditionEngine* getAuditionEngine() const noexcept { return engine; }

    /** Opens the effect chooser for pad 0..4 over the window content; other indices do
        nothing. */
    void showEffectSelection (int padIndex);

    /** Every pad not held down off with its parameters at 0.5, the mix at 1.0, the engine's rack
        reset; effect kinds and LATCH stay. */
    void resetLiveEffects();

    /** Slot 0..4 (clamped). */
    const LiveSlot& getSlot (int index) const noexcept;
    float getMix() const noexcept { return mix; }
    bool isLatched() const noexcept { return latch; }

    LivePad& getPad (int index) noexcept;
    MixKnob& getMixKnob() noexcept { return *mixKnob; }
    CommandButton& getLatchButton() noexcept { return *latchButton; }
    CommandButton& getResetButton() noexcept { return *resetButton; }
    EffectSelectionModal& getEffectSelectionModal() noexcept { return *modal; }
    juce::Rectangle<int> getMixLabelBounds() const noexcept { return mixLabelBounds; }

    /**
        Pushes one slot to a rack in the order the audio thread relies on: the kind, then both
        parameters, then the switch, so a slot never runs switched on with another slot's kind
        or stale values. `Rack` is the engine (tests give a recorder).
    */
    template <typename Rack> static void pushSlot (Rack& rack, int index, const LiveSlot& slot)
    {
        rack.setLiveEffectSlotType (index, slot.effectType);
        rack.setLiveEffectSlotParameters (index, slot.parameterA, slot.parameterB);
        rack.setLiveEffectSlotEnabled (index, slot.enabled);
    }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void themeChanged() override;
    void wireCallbacks();
    void pushSlot (int index);
    void refreshPad (int index);
    void toggleLatch();
    void selectEffect (int padIndex, audio::live::LiveEffectType type);
    juce::Component& modalHost();

    ui::ThemeSettings& theme;
    audio::PadAuditionEngine* engine = nullptr;
    std::array<LiveSlot, livePadCount> slots;
    float mix = 1.0f;
    bool latch = false;

    std::array<std::unique_ptr<LivePad>, livePadCount> pads;
    std::unique_ptr<MixKnob> mixKnob;
    std::unique_ptr<CommandButton> latchButton;
    std::unique_ptr<CommandButton> resetButton;
    std::unique_ptr<EffectSelectionModal> modal;
    juce::Rectangle<int> mixLabelBounds;

    JUCE_DECLARE_NON_COPYABLE (DesktopLiveWorkspace)
};

} // namespace qo::desktop
