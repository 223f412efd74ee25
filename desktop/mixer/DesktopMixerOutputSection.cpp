/*
 * Holds the two send strips and the master strip and passes what the user does on them to the
 * section's own callbacks. The constructor makes the strips, gives them start values and insert
 * targets, and connects their callbacks. From then on an action runs from the strip through a
 * forwarding lambda to the section's callback, with the send's index put in front for a send. In
 * the other direction, setSendInsertSlots() hands insert views down to a strip. The section also
 * listens to the theme and repaints when it changes.
 */
#include "desktop/mixer/DesktopMixerOutputSection.h"

#include "desktop/mixer/MixerChannelOperations.h"
#include "desktop/mixer/MixerPageLayout.h"
#include "ui/theme/ThemeSettings.h"

namespace qo::desktop
{

using ui::ThemeColourRole;

DesktopMixerOutputSection::DesktopMixerOutputSection (ui::ThemeSettings& themeToUse)
    : theme (themeToUse)
{
    // Paired with removeListener() in the destructor, so the theme has to outlive the section.
    theme.addListener (this);
    setOpaque (true);

    // The strips are made before anything else touches them, since the steps below dereference all
    // three. The section owns them, and the raw pointers in the loops are only borrowed.
    sendAStrip = std::make_unique<DesktopChannelStripComponent> (theme);
    sendBStrip = std::make_unique<DesktopChannelStripComponent> (theme);
    masterStrip = std::make_unique<DesktopChannelStripComponent> (theme);

    for (auto* strip : {sendAStrip.get(), sendBStrip.get(), masterStrip.get()})
        addAndMakeVisible (*strip);

    // Start values only: the page's first refresh shows the project's.
    configureStrip (*sendAStrip, "SEND A", ChannelStripKind::send, {}, 0.0f, 0.0f, 0.0f, -3.0f, 0.0f, 0.0f);
    // Both sends start at -3 dB and the master at 0 dB. The empty braces stand for four empty slot
    // names.
    configureStrip (*sendBStrip, "SEND B", ChannelStripKind::send, {}, 0.0f, 0.0f, 0.0f, -3.0f, 0.0f, 0.0f);
    configureStrip (*masterStrip, "MASTER", ChannelStripKind::master, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);

    for (auto* strip : {sendAStrip.get(), sendBStrip.get(), masterStrip.get()})
        strip->setInsertsEditable (true);

    // The sends are told apart by index, 0 for A and 1 for B, the same numbers their callbacks
    // report; the master takes a default-made target.
    sendAStrip->setInsertTarget (sendInsertTarget (0));
    sendBStrip->setInsertTarget (sendInsertTarget (1));
    masterStrip->setInsertTarget (runtime::MixerInsertTarget());

    sendAStrip->setShowsRightDivider (true);
    sendBStrip->setShowsRightDivider (true);
    masterStrip->setShowsRightDivider (false);

    configureMasterCallbacks();
    configureSendInsertCallbacks (*sendAStrip, true);
    configureSendInsertCallbacks (*sendBStrip, false);
}

DesktopMixerOutputSection::~DesktopMixerOutputSection()
{
    // Without this the theme would be left with a listener that no longer exists.
    theme.removeListener (this);
}

// Puts one strip into a complete starting state, unselected, unmuted and not soloed. The name
// serves both as the title and as the automation target's name. The constructor calls this before
// it connects the callbacks, so a start value cannot be passed on as a user's edit.
void DesktopMixerOutputSection::configureStrip (DesktopChannelStripComponent& strip, const juce::String& name,
                                                ChannelStripKind kind, const std::array<juce::String, 4>& slotNames,
                                                float sendA, float sendB, float pan, float levelDecibels,
                                                float meterLeft, float meterRight)
{
    strip.setStripKind (kind);
    strip.setStripName (name);
    strip.setAutomationTargetName (name);
    strip.setInsertSlotNames (slotNames);
    strip.setSendLevels (sendA, sendB);
    strip.setPan (pan);
    strip.setLevel (levelDecibels);
    strip.setMeterLevels (meterLeft, meterRight);
    strip.setSelected (false);
    strip.setMuteSolo (false, false);
}

// Each forwarder reads the section's callback when called, so callbacks set later are reached.
void DesktopMixerOutputSection::configureMasterCallbacks()
{
    // The lambdas may hold this because the strip belongs to the section and goes with it.
    auto& strip = *masterStrip;
    strip.onPanChanged = [this] (float value)
    {
        // A callback may be left unset; the action then ends here.
        if (onMasterPanChanged != nullptr)
            onMasterPanChanged (value);
    };
    strip.onLevelChanged = [this] (float value)
    {
        if (onMasterLevelChanged != nullptr)
            onMasterLevelChanged (value);
    };
    strip.onMuteChanged = [this] (bool muted)
    {
        if (onMasterMuteChanged != nullptr)
            onMasterMuteChanged (muted);
    };
    strip.onEditGestureStarted = [this] (EditKind kind)
    {
        if (onMasterEditGestureStarted != nullptr)
            onMasterEditGestureStarted (kind);
    };
    // The end of a gesture carries neither a kind nor a strip: the master and both sends share
    // this one callback, so its receiver has to match it with the start it was given before.
    strip.onEditGestureEnded = [this]
    {
        if (onEditGestureEnded != nullptr)
            onEditGestureEnded();
    };
    strip.onAddInsert = [this]
    {
        if (onMasterAddInsert != nullptr)
            onMasterAddInsert();
    };
    strip.onOpenInsert = [this] (int slot)
    {
        if (onMasterOpenInsert != nullptr)
            onMasterOpenInsert (slot);
    };
    strip.onToggleInsertBypass = [this] (int slot)
    {
        if (onMasterToggleInsertBypass != nullptr)
            onMasterToggleInsertBypass (slot);
    };
    strip.onRemoveInsert = [this] (int slot)
    {
        if (onMasterRemoveInsert != nullptr)
            onMasterRemoveInsert (slot);
    };
    strip.onChangeInsert = [this] (int slot)
    {
        if (onMasterChangeInsert != nullptr)
            onMasterChangeInsert (slot);
    };
    strip.onMoveInsert = [this] (int from, int to)
    {
        if (onMasterMoveInsert != nullptr)
            onMasterMoveInsert (from, to);
    };
    // The payload arrives by value and is moved on, so it must not be used here after the call.
    strip.onInsertDropped = [this] (InsertDragPayload payload, int position)
    {
        if (onMasterInsertDropped != nullptr)
            onMasterInsertDropped (std::move (payload), position);
    };
    strip.onMapMidi = [this] (EditKind kind)
    {
        if (onMasterMapMidi != nullptr)
            onMasterMapMidi (kind);
    };
}

// Connects one send strip, with the same set of forwarders as the master. The index is captured by
// value, so each strip keeps its own after this method returns: a level change on SEND B arrives
// as onSendLevelChanged (1, value).
void DesktopMixerOutputSection::configureSendInsertCallbacks (DesktopChannelStripComponent& strip, bool isSendA)
{
    const auto send = isSendA ? 0 : 1;
    strip.onPanChanged = [this, send] (float value)
    {
        if (onSendPanChanged != nullptr)
            onSendPanChanged (send, value);
    };
    strip.onLevelChanged = [this, send] (float value)
    {
        if (onSendLevelChanged != nullptr)
            onSendLevelChanged (send, value);
    };
    strip.onMuteChanged = [this, send] (bool muted)
    {
        if (onSendMuteChanged != nullptr)
            onSendMuteChanged (send, muted);
    };
    strip.onEditGestureStarted = [this, send] (EditKind kind)
    {
        if (onSendEditGestureStarted != nullptr)
            onSendEditGestureStarted (send, kind);
    };
    // The one forwarder here that leaves out the send index, as it goes to the callback shared
    // with the master.
    strip.onEditGestureEnded = [this]
    {
        if (onEditGestureEnded != nullptr)
            onEditGestureEnded();
    };
    strip.onAddInsert = [this, send]
    {
        if (onSendAddInsert != nullptr)
            onSendAddInsert (send);
    };
    strip.onOpenInsert = [this, send] (int slot)
    {
        if (onSendOpenInsert != nullptr)
            onSendOpenInsert (send, slot);
    };
    strip.onToggleInsertBypass = [this, send] (int slot)
    {
        if (onSendToggleInsertBypass != nullptr)
            onSendToggleInsertBypass (send, slot);
    };
    strip.onRemoveInsert = [this, send] (int slot)
    {
        if (onSendRemoveInsert != nullptr)
            onSendRemoveInsert (send, slot);
    };
    strip.onChangeInsert = [this, send] (int slot)
    {
        if (onSendChangeInsert != nullptr)
            onSendChangeInsert (send, slot);
    };
    strip.onMoveInsert = [this, send] (int from, int to)
    {
        if (onSendMoveInsert != nullptr)
            onSendMoveInsert (send, from, to);
    };
    // The send index goes ahead of the payload and the position, which pass through unchanged.
    strip.onInsertDropped = [this, send] (InsertDragPayload payload, int position)
    {
        if (onSendInsertDropped != nullptr)
            onSendInsertDropped (send, std::move (payload), position);
    };
    strip.onMapMidi = [this, send] (EditKind kind)
    {
        if (onSendMapMidi != nullptr)
            onSendMapMidi (send, kind);
    };
}

// Index 0 fills SEND A and 1 fills SEND B. For any other index both strips keep their slots and
// the given ones are dropped.
void DesktopMixerOutputSection::setSendInsertSlots (int sendIndex, std::vector<InsertSlotView> slots)
{
    if (sendIndex == 0)
        sendAStrip->setInsertSlots (std::move (slots));
    else if (sendIndex == 1)
        sendBStrip->setInsertSlots (std::move (slots));
}

void DesktopMixerOutputSection::resized()
{
    // All the geometry comes from the layout function, so the strips' places are changed there and
    // not here.
    const auto layout = layoutMixerOutputSection (getLocalBounds());
    sendAStrip->setBounds (layout.sendA);
    sendBStrip->setBounds (layout.sendB);
    masterStrip->setBounds (layout.master);
}

void DesktopMixerOutputSection::paint (juce::Graphics& g)
{
    // The whole area is filled first because the section is opaque, while the panel over it has
    // rounded corners and an alpha of 0.95, so this colour shows at the corners and faintly
    // through the panel.
    g.fillAll (theme.getColour (ThemeColourRole::desktopLowerWorkspaceBackground));
    // The second mix also thins the first: 0.76 x 0.82 leaves about 62% panel colour, 0.24 x 0.82
    // about 20% timeline colour, and 18% is the elevated panel colour.
    const auto panel = theme.getColour (ThemeColourRole::panelBackground)
                           .interpolatedWith (theme.getColour (ThemeColourRole::timelineBackground), 0.24f)
                           .interpolatedWith (theme.getColour (ThemeColourRole::elevatedPanelBackground), 0.18f);
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (panel.withAlpha (0.95f));
    g.fillRoundedRectangle (bounds, 5.0f);
    g.setColour (theme.getColour (ThemeColourRole::panelBorder).withAlpha (0.86f));
    // A stroke is centred on its path, so the inset of half a pixel keeps the outline of width 1
    // inside the bounds.
    g.drawRoundedRectangle (bounds.reduced (0.5f), 5.0f, 1.0f);
}

void DesktopMixerOutputSection::themeChanged()
{
    // Enough for the section itself, since paint() looks its colours up each time and none are
    // stored.
    repaint();
}

} // namespace qo::desktop
