#pragma once

#include "desktop/mixer/DesktopChannelStripComponent.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace qo::ui
{
class ThemeSettings;
}

namespace qo::desktop
{

/**
    The fixed panel at the right of the mixer page holding the send A, send B
    and master strips. It knows nothing of the session: every strip callback
    becomes one of its own, with the send index (0 A, 1 B) first for the send
    strips, and the page sets the strips' values. The output strips have no
    sends, solo, automation lanes or renaming, so those callbacks stay unset.
    Message thread only.
*/
class DesktopMixerOutputSection final : public juce::Component, private ui::ThemeListener
{
public:
    using EditKind = ChannelStripEditKind;

    explicit DesktopMixerOutputSection (ui::ThemeSettings& theme);
    ~DesktopMixerOutputSection() override;

    std::function<void (float)> onMasterPanChanged;
    std::function<void (float)> onMasterLevelChanged;
    std::function<void (bool)> onMasterMuteChanged;
    std::function<void (int, float)> onSendPanChanged;
    std::function<void (int, float)> onSendLevelChanged;
    std::function<void (int, bool)> onSendMuteChanged;
    std::function<void (int, EditKind)> onSendEditGestureStarted;
    std::function<void (EditKind)> onMasterEditGestureStarted;
    std::function<void()> onEditGestureEnded;
    std::function<void (int)> onSendAddInsert;
    std::function<void (int, int)> onSendOpenInsert;
    std::function<void (int, int)> onSendToggleInsertBypass;
    std::function<void (int, int)> onSendRemoveInsert;
    std::function<void (int, int)> onSendChangeInsert;
    std::function<void (int, int, int)> onSendMoveInsert;
    std::function<void (int, InsertDragPayload, int)> onSendInsertDropped;
    std::function<void (int, EditKind)> onSendMapMidi;
    std::function<void()> onMasterAddInsert;
    std::function<void (int)> onMasterOpenInsert;
    std::function<void (int)> onMasterToggleInsertBypass;
    std::function<void (int)> onMasterRemoveInsert;
    std::function<void (int)> onMasterChangeInsert;
    std::function<void (int, int)> onMasterMoveInsert;
    std::function<void (InsertDragPayload, int)> onMasterInsertDropped;
    std::function<void (EditKind)> onMasterMapMidi;

    DesktopChannelStripComponent& getSendAStrip() noexcept { return *sendAStrip; }
    DesktopChannelStripComponent& getSendBStrip() noexcept { return *sendBStrip; }
    DesktopChannelStripComponent& getMasterStrip() noexcept { return *masterStrip; }

    /** Index 0 to send A, 1 to send B; any other index drops the list. */
    void setSendInsertSlots (int sendIndex, std::vector<InsertSlotView> slots);

    /** A strip's start values: kind, name (also its automation target), four slot names,
        sends, pan, level and meters; neither selected, muted nor soloed. */
    static void configureStrip (DesktopChannelStripComponent& strip, const juce::String& name, ChannelStripKind kind,
                                const std::array<juce::String, 4>& slotNames, float sendA, float sendB, float pan,
                                float levelDecibels, float meterLeft, float meterRight);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void themeChanged() override;
    void configureSendInsertCallbacks (DesktopChannelStripComponent& strip, bool isSendA);
    void configureMasterCallbacks();

    ui::ThemeSettings& theme;
    std::unique_ptr<DesktopChannelStripComponent> sendAStrip, sendBStrip, masterStrip;

    JUCE_DECLARE_NON_COPYABLE (DesktopMixerOutputSection)
};

} // namespace qo::desktop
