#pragma once

#include "desktop/effects/InsertEffectHardwareKnob.h"
#include "domain/InsertEffectCatalogue.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>

/*
    The knob row of an internal effect editor: up to five knobs, each with its
    parameter's name under it and its value text above it, laid out in equal
    columns. The seven effect modals (EffectModals.h) derive from it and
    supply each family's value texts. It knows no session: gestures, values
    and menu choices leave through the callbacks, by knob index, and
    `syncValues` never moves a knob in a gesture. Message thread.
*/
namespace qo::desktop::effects
{

class InsertEffectKnobPanel : public juce::Component
{
public:
    static constexpr int knobCount = domain::insertEffectParameterSlots;

    using Formatter = std::function<juce::String (domain::InsertEffectType type, int index, float value)>;

    std::function<void (int index, float value)> onValueChanged;
    std::function<void (int index)> onEditGestureStarted;
    std::function<void()> onEditGestureEnded;
    std::function<void (int index)> onEditAutomation;
    std::function<bool (int index)> isParameterAutomated;
    std::function<void (int index)> onRemoveAutomation;
    std::function<void (int index)> onMapMidi;
    std::function<bool()> isMidiMappingAvailable;

    explicit InsertEffectKnobPanel (ui::ThemeSettings& theme);
    ~InsertEffectKnobPanel() override;

    void setDropdownOverlay (ui::DropdownMenuOverlay* overlay);
    /** "GROUP A PAD 3 - Comp": knobs configured afterwards offer their menu under
        "<prefix> - <PARAMETER>"; empty offers none. */
    void setAutomationLabelPrefix (const juce::String& prefix) { automationLabelPrefix = prefix; }

    /** The values shown: the automated value where there is one, else the parameter's; knobs in
        a gesture keep theirs. */
    void syncValues (const std::array<float, knobCount>& values,
                     const std::array<std::optional<float>, knobCount>& automated);
    void refreshLabelColours();

    int getVisibleKnobCount() const noexcept { return visibleKnobCount; }
    InsertEffectHardwareKnob& getKnob (int index) { return *knobs[static_cast<std::size_t> (index)]; }
    juce::Label& getLabel (int index) { return labels[static_cast<std::size_t> (index)]; }

    void resized() override;

protected:
    void configureKnobs (domain::InsertEffectType type, const std::array<float, knobCount>& values,
                         const Formatter& formatter);

private:
    ui::ThemeSettings& theme;
    ui::DropdownMenuOverlay* dropdownOverlay = nullptr;
    juce::String automationLabelPrefix;
    int visibleKnobCount = 0;
    std::array<std::unique_ptr<InsertEffectHardwareKnob>, knobCount> knobs;
    std::array<juce::Label, knobCount> labels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InsertEffectKnobPanel)
};

/** Where knob and label `index` of `count` lie in a panel of `bounds` (hidden ones: empty). */
struct KnobPanelPlace
{
    juce::Rectangle<int> knob;
    juce::Rectangle<int> label;
};
KnobPanelPlace knobPanelPlace (juce::Rectangle<int> bounds, int count, int index);

} // namespace qo::desktop::effects
