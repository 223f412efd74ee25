/*
 * Holds the slots and the mix as the state that both the pads and the engine are brought in line
 * with. A gesture on a pad arrives through a callback, is written to its slot and then pushed; a
 * change from the chooser goes into the slot first, then to the pad and the engine. Since the page
 * keeps its own copy, it works without an engine and hands everything over when one is set. A
 * single chooser is reused for all pads and moved to whichever component covers the window
 * content.
 */
#include "desktop/live/DesktopLiveWorkspace.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/live/CommandButton.h"
#include "desktop/live/EffectSelectionModal.h"
#include "desktop/live/LivePad.h"
#include "desktop/live/MixKnob.h"
#include "ui/text/FittedText.h"
#include "ui/text/UiFont.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace qo::desktop
{

using audio::live::LiveEffectType;
using ui::ThemeColourRole;

namespace
{
    // Guards indices that arrive through callbacks or public calls before they reach the arrays,
    // which are not range checked.
    bool isPadIndex (int index) noexcept
    {
        return index >= 0 && index < livePadCount;
    }
} // namespace

DesktopLiveWorkspace::DesktopLiveWorkspace (ui::ThemeSettings& themeToUse)
    : theme (themeToUse)
{
    setName ("Live workspace");
    theme.addListener (this);

    for (int i = 0; i < livePadCount; ++i)
    {
        // TAPE STOP, FILTER, COMPRESSOR, BEAT REPEAT, ISOLATOR.
        slots[static_cast<size_t> (i)].effectType = audio::live::toLiveEffectType (i + 1);
        pads[static_cast<size_t> (i)] = std::make_unique<LivePad> (i, theme);
        addAndMakeVisible (*pads[static_cast<size_t> (i)]);
        // Gives the new pad its labels and starting values; the engine is still null here and gets
        // the slots in setAuditionEngine.
        refreshPad (i);
    }

    mixKnob = std::make_unique<MixKnob> (theme);
    latchButton = std::make_unique<CommandButton> ("LATCH", theme);
    resetButton = std::make_unique<CommandButton> ("RESET", theme);
    addAndMakeVisible (*mixKnob);
    addAndMakeVisible (*latchButton);
    addAndMakeVisible (*resetButton);

    modal = std::make_unique<EffectSelectionModal> (theme);
    // Comes last because it reaches through the pointers of all the children made above.
    wireCallbacks();
}

DesktopLiveWorkspace::~DesktopLiveWorkspace()
{
    // Done before the children go, because themeChanged uses their pointers without a check.
    theme.removeListener (this);

    // The chooser may be shown on the window content: deleting it takes it off there.
    modal.reset();
    resetButton.reset();
    latchButton.reset();
    mixKnob.reset();

    for (auto& pad : pads)
        pad.reset();
}

void DesktopLiveWorkspace::wireCallbacks()
{
    for (auto& pad : pads)
    {
        pad->onParametersChanged = [this] (int i, float x, float y)
        {
            if (! isPadIndex (i))
                return;

            auto& slot = slots[static_cast<size_t> (i)];
            slot.parameterA = x;
            slot.parameterB = y;
            // The whole slot is pushed even though only the parameters changed, so the kind and
            // the switch are simply sent again.
            pushSlot (i);
        };

        pad->onEnabledChanged = [this] (int i, bool on)
        {
            if (! isPadIndex (i))
                return;

            slots[static_cast<size_t> (i)].enabled = on;
            pushSlot (i);
        };

        pad->onEffectButtonClicked = [this] (int i) { showEffectSelection (i); };
    }

    mixKnob->onValueChange = [this] (float value)
    {
        // Stored even without an engine, so one set later starts with this mix.
        mix = value;

        if (engine != nullptr)
            engine->setLiveEffectMix (mix);
    };

    latchButton->onClick = [this] { toggleLatch(); };
    resetButton->onClick = [this] { resetLiveEffects(); };
    modal->onEffectSelected = [this] (int i, LiveEffectType type) { selectEffect (i, type); };
}

void DesktopLiveWorkspace::setAuditionEngine (audio::PadAuditionEngine* newEngine)
{
    engine = newEngine;

    // Null only detaches: the slots and the mix stay here for the next engine.
    if (engine == nullptr)
        return;

    for (int i = 0; i < livePadCount; ++i)
        pushSlot (i);

    engine->setLiveEffectMix (mix);

    // The rack has more slots than the page has pads: the rest stay silent.
    for (int i = livePadCount; i < audio::live::liveEffectSlotCount; ++i)
    {
        engine->setLiveEffectSlotType (i, LiveEffectType::none);
        engine->setLiveEffectSlotEnabled (i, false);
    }
}

const DesktopLiveWorkspace::LiveSlot& DesktopLiveWorkspace::getSlot (int index) const noexcept
{
    // An index of -1 gives slot 0 and 9 gives slot 4.
    return slots[static_cast<size_t> (std::clamp (index, 0, livePadCount - 1))];
}

DesktopLiveWorkspace::LivePad& DesktopLiveWorkspace::getPad (int index) noexcept
{
    return *pads[static_cast<size_t> (std::clamp (index, 0, livePadCount - 1))];
}

// Does not clamp as getSlot does: the index must come from a loop over the pads or have passed
// isPadIndex.
void DesktopLiveWorkspace::pushSlot (int index)
{
    if (engine != nullptr)
        pushSlot (*engine, index, slots[static_cast<size_t> (index)]);
}

void DesktopLiveWorkspace::refreshPad (int index)
{
    auto& pad = *pads[static_cast<size_t> (index)];

    // A held pad follows its pointer, not the page.
    if (pad.isPressed())
        return;

    const auto& slot = slots[static_cast<size_t> (index)];
    // The axis labels come with the effect's name, so changing the kind renames X and Y as well.
    const auto& entry = liveEffectEntry (static_cast<int> (slot.effectType));
    pad.setTexts (entry.name, entry.xLabel, entry.yLabel);
    pad.setValues (slot.parameterA, slot.parameterB);
    pad.setEffectEnabled (slot.enabled);
}

void DesktopLiveWorkspace::resetLiveEffects()
{
    for (int i = 0; i < livePadCount; ++i)
    {
        // A pad under a finger keeps its effect running as it shows it; its release ends it.
        if (pads[static_cast<size_t> (i)]->isPressed())
            continue;

        auto& slot = slots[static_cast<size_t> (i)];
        slot.parameterA = 0.5f;
        slot.parameterB = 0.5f;
        slot.enabled = false;
        refreshPad (i);
    }

    // Set here as well as on the knob, so the page's value does not depend on the knob calling
    // back.
    mix = 1.0f;
    mixKnob->setValue (1.0f);

    if (engine == nullptr)
        return;

    // The rack reset has to come before the mix and the held pads are sent, or it would undo them.
    engine->resetLiveEffects();
    engine->setLiveEffectMix (1.0f);

    // The rack reset switched the held pads' slots off too: give them back.
    for (int i = 0; i < livePadCount; ++i)
        if (pads[static_cast<size_t> (i)]->isPressed())
            pushSlot (i);
}

void DesktopLiveWorkspace::toggleLatch()
{
    latch = ! latch;
    latchButton->setActive (latch);

    // The pads learn of the latch before the reset below, so one that is held through it already
    // follows the new rule when it is released.
    for (auto& pad : pads)
        pad->setLatched (latch);

    // Turning the latch on changes no slot; turning it off ends the effects it had kept running.
    if (! latch)
        resetLiveEffects();
}

void DesktopLiveWorkspace::selectEffect (int padIndex, LiveEffectType type)
{
    if (! isPadIndex (padIndex))
        return;

    // The old X and Y belonged to another effect's parameters, so the new one starts in the middle
    // of both and switched off.
    slots[static_cast<size_t> (padIndex)] = {type, 0.5f, 0.5f, false};
    refreshPad (padIndex);
    pushSlot (padIndex);
}

juce::Component& DesktopLiveWorkspace::modalHost()
{
    // The child of the top-level window that holds this page: the chooser covers the whole
    // window content, not only the lower pane.
    auto* top = getTopLevelComponent();
    juce::Component* child = this;

    // Climbs until the parent is the top-level window. With page, pane, content and window nested
    // in that order, it moves from the page to the pane to the content and stops there.
    while (child->getParentComponent() != nullptr && child->getParentComponent() != top)
        child = child->getParentComponent();

    if (child != this)
        return *child;

    // Reached when the page sits directly in the top-level component, which is then the host, or
    // has no parent at all and hosts the chooser itself.
    return getParentComponent() != nullptr ? *getParentComponent() : *this;
}

void DesktopLiveWorkspace::showEffectSelection (int padIndex)
{
    if (modal == nullptr || ! isPadIndex (padIndex))
        return;

    auto& host = modalHost();

    // The page may have moved to another window since the chooser was last open, so the host is
    // compared each time.
    if (modal->getParentComponent() != &host)
    {
        if (auto* parent = modal->getParentComponent())
            parent->removeChildComponent (modal.get());

        host.addAndMakeVisible (*modal);
    }

    modal->setBounds (host.getLocalBounds());
    modal->setSelection (padIndex, static_cast<int> (slots[static_cast<size_t> (padIndex)].effectType));
    modal->rebuildRows();
    modal->setVisible (true);
    // False raises the chooser without giving it the keyboard focus.
    modal->toFront (false);
    // The rows were rebuilt: lay them out even when the bounds did not change.
    modal->resized();
    // Has to follow the layout, since the rows have their positions only then.
    modal->scrollToSelection();
}

void DesktopLiveWorkspace::themeChanged()
{
    repaint();

    for (auto& pad : pads)
        pad->repaint();

    mixKnob->repaint();
    latchButton->repaint();
    resetButton->repaint();
    // Repainted by itself because the chooser usually has another parent than this page, whose own
    // repaint would not cover it.
    modal->repaint();
}

void DesktopLiveWorkspace::resized()
{
    const auto layout = computeLivePageLayout (getLocalBounds());

    for (size_t i = 0; i < pads.size(); ++i)
        pads[i]->setBounds (layout.pads[i]);

    mixLabelBounds = layout.mixLabel;
    mixKnob->setBounds (layout.knob);
    latchButton->setBounds (layout.latchButton);
    resetButton->setBounds (layout.resetButton);

    // While the chooser sits on a host it fills that host, not the page. Without a parent it takes
    // the page's size until showEffectSelection sets the real one.
    if (auto* parent = modal->getParentComponent())
        modal->setBounds (parent->getLocalBounds());
    else
        modal->setBounds (getLocalBounds());
}

void DesktopLiveWorkspace::paint (juce::Graphics& g)
{
    g.fillAll (theme.getColour (ThemeColourRole::desktopLowerWorkspaceBackground));

    // Skips the text when the layout left no room for it or the area being redrawn, such as a
    // single pad's, does not touch it.
    if (! mixLabelBounds.isEmpty() && g.clipRegionIntersects (mixLabelBounds))
    {
        g.setColour (theme.getColour (ThemeColourRole::desktopWorkspaceSectionHeading));
        ui::drawFittedTextCentred (g, "MIX", mixLabelBounds, ui::makeUiFont (10.0f, juce::Font::bold), 0.82f);
    }
}

} // namespace qo::desktop
