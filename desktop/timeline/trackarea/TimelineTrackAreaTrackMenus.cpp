/*
 * Opens the track list's menus and carries out what is chosen in them, along with the inline
 * renaming of tracks. A menu method checks the row or point, places menuAnchor there and hands
 * menuOverlay a callback that translates item ids into calls of the edit methods or the host's
 * callbacks. Project changes go through the session, while recording inputs are kept in
 * trackInputSources unless the host takes over that choice. The colour getters look at
 * colourPreview before the project, so a colour can be shown without being stored.
 */
#include "desktop/timeline/trackarea/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/timeline/painting/TimelineColours.h"
#include "desktop/timeline/rows/TimelineRowBuilder.h"
#include "desktop/timeline/rows/TimelineRowMenus.h"
#include "runtime/ProjectSession.h"
#include "ui/text/UiFont.h"
#include "ui/theme/GroupPalette.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include <algorithm>

namespace qo::desktop
{

// Track menus and operations: the track list's context, add, input and instrument menus, and
// the edits behind them (add, colour, duplicate, delete, rename, inputs). Each edit of the
// project is one project step of the host, committed when the session accepted it and
// cancelled when it refused; a menu's choice works on the copies taken when it opened. The new
// rows come with the session's projectChanged. Message thread.

namespace
{
    // Track names may hold characters beyond ASCII, which a juce::String built straight from a
    // char pointer does not decode.
    juce::String fromUtf8 (const std::string& text)
    {
        return juce::String::fromUTF8 (text.c_str());
    }
} // namespace

// Menus are attached to a component, so this one is moved to where the menu should open; a mouse
// position becomes a rectangle of one pixel. Passing false brings it to the front without taking
// the keyboard focus.
void TimelineTrackArea::placeMenuAnchor (juce::Rectangle<int> area)
{
    menuAnchor.setBounds (area);
    menuAnchor.toFront (false);
}

//==============================================================================
// Adding tracks

void TimelineTrackArea::addAudioTrack (domain::AudioTrackChannelMode mode)
{
    if (engine == nullptr)
        return;

    const auto mono = mode == domain::AudioTrackChannelMode::mono;

    if (onBeginProjectEdit != nullptr)
        onBeginProjectEdit (mono ? "Add mono audio track" : "Add stereo audio track");

    std::uint64_t trackId = 0;

    // A mode other than mono is passed on as stereo, which matches the label chosen above.
    if (session.appendAudioTrack (*engine, trackId,
                                  mono ? domain::AudioTrackChannelMode::mono : domain::AudioTrackChannelMode::stereo))
    {
        if (onCommitProjectEdit != nullptr)
            onCommitProjectEdit();

        // Comes after the host's commit, and is left out when the session refused the track.
        notifyTimelineViewChanged();
    }
    else if (onCancelProjectEdit != nullptr)
    {
        onCancelProjectEdit();
    }
}

void TimelineTrackArea::addInstrumentTrack()
{
    if (engine == nullptr)
        return;

    if (onBeginProjectEdit != nullptr)
        onBeginProjectEdit ("Add instrument track");

    std::uint64_t trackId = 0;

    if (session.addInstrumentTrack (*engine, trackId))
    {
        if (onCommitProjectEdit != nullptr)
            onCommitProjectEdit();

        notifyTimelineViewChanged();
    }
    else if (onCancelProjectEdit != nullptr)
    {
        onCancelProjectEdit();
    }
}

bool TimelineTrackArea::showEmptyTrackListAddMenu (juce::Point<int> point)
{
    // Only the empty part of the header column qualifies: left of trackHeaderWidth, below the band
    // and on no row. The false result lets the caller treat the click in another way.
    if (menuOverlay == nullptr || point.x < 0 || point.x >= trackHeaderWidth || point.y < timelineBandHeight ||
        findHeaderRowAt (point).has_value())
        return false;

    placeMenuAnchor ({point.x, point.y, 1, 1});
    // The callback can run after this component is gone, so it holds a SafePointer, which turns
    // null on deletion, instead of a bare this.
    menuOverlay->showSimpleMenu (
        menuAnchor, timelineAddTrackMenuItems(),
        [safe = juce::Component::SafePointer<TimelineTrackArea> (this)] (int id)
        {
            if (auto* area = safe.getComponent())
            {
                // Id 1 adds a stereo track, 2 a mono track and 3 an instrument track. Other ids do
                // nothing.
                if (id == 1 || id == 2)
                    area->addAudioTrack (id == 2 ? domain::AudioTrackChannelMode::mono
                                                 : domain::AudioTrackChannelMode::stereo);
                else if (id == 3)
                    area->addInstrumentTrack();
            }
        },
        timelineAddTrackMenuPlacement());
    return true;
}

//==============================================================================
// Colours

std::optional<juce::Colour> TimelineTrackArea::previewColourFor (const TimelineRowTarget& target) const
{
    // A preview counts for its own target only, so the other rows keep the colours of the project.
    if (colourPreview.has_value() && colourPreview->target.sameAs (target))
        return colourPreview->colour;

    return std::nullopt;
}

juce::Colour TimelineTrackArea::getAudioTrackColour (std::uint64_t trackId) const
{
    // The first value is the target's kind, with the same meaning as in setRowColour: 0 for a
    // group, 1 for a pad track and 2 for a track found by its id.
    if (const auto preview = previewColourFor ({2, 0, {}, trackId}))
        return *preview;

    return timelineTrackColour (session.getProject(), trackId, theme.getColour (ui::ThemeColourRole::accent));
}

juce::Colour TimelineTrackArea::getPadTrackColour (const domain::PadTrackId& pad) const
{
    if (const auto preview = previewColourFor ({1, 0, pad, 0}))
        return *preview;

    // A pad without a colour of its own shows its group's, previewed or not.
    if (const auto* track = session.findPadTrack (pad); track != nullptr && ! track->trackColour().custom)
        if (const auto* group = session.findGroupOfPadTrack (pad))
            return getGroupColour (group->id());

    return timelinePadColour (session.getProject(), pad);
}

juce::Colour TimelineTrackArea::getGroupColour (std::uint16_t groupId) const
{
    if (const auto preview = previewColourFor ({0, groupId, {}, 0}))
        return *preview;

    return timelineGroupColour (session.getProject(), groupId);
}

void TimelineTrackArea::previewRowColour (const TimelineRowTarget& target, juce::Colour colour)
{
    // Stored colours have no alpha channel, so the preview is made opaque too and looks like the
    // colour that setRowColour would store.
    const auto opaque = colour.withAlpha (1.0f);

    // Staying on the same swatch causes no further repaint.
    if (colourPreview.has_value() && colourPreview->target.sameAs (target) && colourPreview->colour == opaque)
        return;

    colourPreview = ColourPreview{target, opaque};
    repaint();
}

// Shows the project's colours again. Nothing has to be restored, because the preview was never
// written to the project.
void TimelineTrackArea::endColourPreview()
{
    if (! colourPreview.has_value())
        return;

    colourPreview.reset();
    repaint();
}

bool TimelineTrackArea::setRowColour (const TimelineRowTarget& target, juce::Colour colour, const juce::String& label)
{
    if (onBeginProjectEdit != nullptr)
        onBeginProjectEdit ("Change COLOR for " + label);

    const auto opaque = colour.withAlpha (1.0f);
    // The leading true marks the colour as the row's own. For a pad track this is the flag
    // getPadTrackColour tests, so the pad stops following its group's colour.
    const domain::TrackColour stored{true, opaque.getRed(), opaque.getGreen(), opaque.getBlue()};
    auto accepted = false;

    switch (target.kind)
    {
    case 0:
        accepted = session.setGroupColour (target.groupId, stored);
        break;
    case 1:
        accepted = session.setPadTrackColour (target.padTrackId, stored);
        break;
    case 2:
        accepted = session.setAudioTrackColour (target.trackId, stored);
        break;
    // An unknown kind leaves accepted false, so the step that was opened is cancelled below.
    default:
        break;
    }

    if (! accepted)
    {
        if (onCancelProjectEdit != nullptr)
            onCancelProjectEdit();

        return false;
    }

    if (onCommitProjectEdit != nullptr)
        onCommitProjectEdit();

    repaint();

    // The ruler is repainted through the host, since the repaint above covers this component only.
    if (onRulerRepaintRequest != nullptr)
        onRulerRepaintRequest();

    return true;
}

//==============================================================================
// The context menu

bool TimelineTrackArea::showTrackListContextMenu (juce::Point<int> point)
{
    if (menuOverlay == nullptr || engine == nullptr)
        return false;

    const auto hit = findHeaderRowAt (point);

    if (! hit.has_value())
        return false;

    // This is a copy and not a reference, because the menu's callback keeps the row while the row
    // list may be rebuilt.
    const auto row = rows[static_cast<std::size_t> (hit->index)];
    const auto target = rowModelTarget (session, row);

    if (! target.has_value())
        return false;

    const auto label = getRowLabel (row);
    // Works out the colour the row shows now, for the swatch items. A target that is neither a
    // group nor a pad falls back to the accent colour unless its row is a track.
    const auto current = [this, &row, &target]
    {
        switch (target->kind)
        {
        case 0:
            return getGroupColour (target->groupId);
        case 1:
            return getPadTrackColour (target->padTrackId);
        default:
            return row.isTrack() ? getAudioTrackColour (target->trackId)
                                 : theme.getColour (ui::ThemeColourRole::accent);
        }
    }();
    const auto swatches = timelineTrackColourMenuItems (theme, current);
    const auto palette = timelineTrackColourPalette (theme);

    placeMenuAnchor ({point.x, point.y, 1, 1});
    const auto safe = juce::Component::SafePointer<TimelineTrackArea> (this);
    // Id 51 opens the swatches as a submenu, and every other id has none. The ids 700 to 715 stand
    // for the sixteen palette colours, and chooseTrackListItem handles the rest.
    menuOverlay->showMenu (
        menuAnchor, timelineTrackListContextItems (row.isTrack()),
        [swatches] (int id) { return id == 51 ? swatches : std::vector<ui::DropdownMenuItem>{}; },
        [safe, row, target = *target, label] (int id)
        {
            if (auto* area = safe.getComponent())
                area->chooseTrackListItem (row, target, label, id);
        },
        ui::DropdownPlacementOptions{0, 0, 0, 136, 230, 6, 6.0f},
        [safe]
        {
            // Drops the previewed colour, so the row goes back to what the project holds.
            if (auto* area = safe.getComponent())
                area->endColourPreview();
        },
        [safe, target = *target, palette] (int id)
        {
            // The range check keeps the palette index within 0 to 15: id 700 is colour 0 and id
            // 715 is colour 15. A palette with fewer than sixteen colours would break this here
            // and in chooseTrackListItem.
            if (auto* area = safe.getComponent(); area != nullptr && id >= 700 && id < 716)
                area->previewRowColour (target, palette[static_cast<std::size_t> (id - 700)]);
        });
    return true;
}

void TimelineTrackArea::chooseTrackListItem (const TimelineRow& row, const TimelineRowTarget& target,
                                             const juce::String& label, int itemId)
{
    // Colours are handled before the track test below, because groups and pads can be coloured
    // too, whereas duplicating and deleting apply to tracks alone.
    if (itemId >= 700 && itemId < 716)
    {
        setRowColour (target, timelineTrackColourPalette (theme)[static_cast<std::size_t> (itemId - 700)], label);
        return;
    }

    if (! row.isTrack())
        return;

    if (itemId == 801)
        duplicateTrack (row.trackId);
    else if (itemId == 802)
        deleteTrack (row.trackId);
}

//==============================================================================
// Track operations

bool TimelineTrackArea::duplicateTrack (std::uint64_t trackId)
{
    if (engine == nullptr)
        return false;

    const auto* source = session.findAudioTrack (trackId);
    // The kind is read into a bool before the session duplicates the track, so the source pointer
    // is not needed once the track list has changed.
    const auto sourceIsAudio = source != nullptr && ! source->isInstrument();
    const auto input = getTrackInputSource (trackId).value_or (defaultInputSourceId());

    if (onBeginProjectEdit != nullptr)
        onBeginProjectEdit ("Duplicate " + getTrackDisplayName (session.getProject(), trackId));

    const auto result = session.duplicateAudioTrack (*engine, trackId);

    if (! result.success)
    {
        if (onCancelProjectEdit != nullptr)
            onCancelProjectEdit();

        return false;
    }

    // The input choice lives in this component's map, not in the session's copy of the track, so
    // the new track has to be given it here. Instrument tracks are left out, as their input field
    // selects a plugin.
    if (sourceIsAudio)
        setTrackInputSourceLocal (result.audioTrackId, input);

    // The old selection is dropped and the song schedule refreshed before the host commits the
    // step.
    clearSelection();
    refreshSongSchedule();

    if (onCommitProjectEdit != nullptr)
        onCommitProjectEdit();

    notifyTimelineViewChanged();
    return true;
}

bool TimelineTrackArea::deleteTrack (std::uint64_t trackId)
{
    if (engine == nullptr)
        return false;

    // The selection is cleared ahead of the removal so that it cannot refer to clips of a track
    // that is gone. It stays cleared when the session refuses.
    clearSelection();

    if (onBeginProjectEdit != nullptr)
        onBeginProjectEdit ("Delete " + getTrackDisplayName (session.getProject(), trackId));

    if (! session.removeAudioTrack (*engine, trackId))
    {
        if (onCancelProjectEdit != nullptr)
            onCancelProjectEdit();

        return false;
    }

    // The row rebuild the removal announced has dropped the track from the armed tracks.
    if (onCommitProjectEdit != nullptr)
        onCommitProjectEdit();

    notifyTimelineViewChanged();
    return true;
}

void TimelineTrackArea::ensureSongPlaybackTarget()
{
    if (engine == nullptr)
        return;

    // The target is set before the refresh, so that the schedule is refreshed with the song as the
    // active target.
    session.setActivePlaybackTarget (domain::PlaybackTarget::song());
    refreshSongSchedule();
}

//==============================================================================
// Inputs

void TimelineTrackArea::setTrackInputSourceLocal (std::uint64_t trackId, const juce::String& sourceId)
{
    if (trackId == 0)
        return;

    // An empty id is replaced by the default of this moment. The entry then keeps that value and
    // does not follow later changes of the default.
    trackInputSources[trackId] = sourceId.isNotEmpty() ? sourceId : defaultInputSourceId();
    repaint();
}

std::optional<juce::String> TimelineTrackArea::getTrackInputSource (std::uint64_t trackId) const
{
    // No entry means that no input was chosen for the track here. The callers in these menus then
    // fall back to defaultInputSourceId.
    if (const auto found = trackInputSources.find (trackId); found != trackInputSources.end())
        return found->second;

    return std::nullopt;
}

juce::String TimelineTrackArea::defaultInputSourceId() const
{
    // An empty answer from the host counts as no answer, so the result is never empty.
    if (getDefaultInputSourceId != nullptr)
        if (auto source = getDefaultInputSourceId(); source.isNotEmpty())
            return source;

    return "device:0";
}

bool TimelineTrackArea::showTrackInputSelectorMenu (const TimelineRow& row, juce::Rectangle<int> header)
{
    if (menuOverlay == nullptr || row.trackId == 0)
        return false;

    // On an instrument track the same field picks the plugin instead of a recording input.
    if (row.kind == TimelineRowKind::instrumentTrack)
        return showInstrumentTrackInputSelectorMenu (row, header);

    // The list is fetched anew each time the menu opens. The callback gets its own copy, so its
    // ids still match the menu shown if the member is replaced meanwhile.
    inputChoices = getRecordingInputChoices != nullptr ? getRecordingInputChoices()
                                                       : std::vector<audio::RecordingInputSourceChoice>{};
    const auto current = getTrackInputSource (row.trackId).value_or (defaultInputSourceId());

    placeMenuAnchor (getTrackControlBounds (header).input);
    menuOverlay->showSimpleMenu (
        menuAnchor, timelineInputSourceMenuItems (inputChoices, current),
        [safe = juce::Component::SafePointer<TimelineTrackArea> (this), trackId = row.trackId,
         choices = inputChoices] (int id)
        {
            auto* area = safe.getComponent();

            // Ids count from 1, so with four choices 1 to 4 are accepted and map to the indices 0
            // to 3.
            if (area == nullptr || id < 1 || id > static_cast<int> (choices.size()))
                return;

            const auto& source = choices[static_cast<std::size_t> (id - 1)].sourceId;

            // When the host handles the choice, this method leaves the local map alone. Without a
            // host callback the choice is stored here directly.
            if (area->onSetTrackInputSource != nullptr)
                area->onSetTrackInputSource (trackId, source);
            else
                area->setTrackInputSourceLocal (trackId, source);
        },
        timelineInputSourceMenuPlacement (inputChoices.size()));
    return true;
}

bool TimelineTrackArea::showInstrumentTrackInputSelectorMenu (const TimelineRow& row, juce::Rectangle<int> header)
{
    const auto* track = session.findAudioTrack (row.trackId);

    // The kind is checked on the session's track and not just on the row, which guards the plugin
    // lookup below.
    if (menuOverlay == nullptr || track == nullptr || ! track->isInstrument())
        return false;

    const auto instances = getInstrumentPluginChoices != nullptr ? getInstrumentPluginChoices()
                                                                 : std::vector<domain::ExternalPluginInsertState>{};
    const auto plugin = track->instrumentPlugin();
    // A track without a plugin gets an empty key. It can match no choice in the callback, since
    // choices with an empty key are dropped there.
    const auto currentKey = plugin.has_value() ? timelineInstrumentKey (*plugin) : juce::String();

    placeMenuAnchor (getTrackControlBounds (header).input);
    menuOverlay->showSimpleMenu (
        menuAnchor, timelineInstrumentMenuItems (instances, currentKey),
        [safe = juce::Component::SafePointer<TimelineTrackArea> (this), trackId = row.trackId, instances,
         currentKey] (int id)
        {
            auto* area = safe.getComponent();

            if (area == nullptr)
                return;

            // Id 1 names no instance from the list; it asks the host to select an instrument for
            // the track.
            if (id == 1)
            {
                if (area->onSelectTrackInstrument != nullptr)
                    area->onSelectTrackInstrument (trackId);

                return;
            }

            // The instances start at id 2, so three of them take the ids 2 to 4 and map to the
            // indices 0 to 2.
            if (id < 2 || id > static_cast<int> (instances.size()) + 1)
                return;

            const auto key = timelineInstrumentKey (instances[static_cast<std::size_t> (id - 2)]);

            if (key.isEmpty())
                return;

            // The instrument already on the track opens its editor where one can be opened;
            // otherwise the choice gives the track that instrument.
            if (key == currentKey && area->onOpenInstrumentTrackEditor != nullptr)
                area->onOpenInstrumentTrackEditor (trackId);
            else if (area->onSetTrackInstrument != nullptr)
                area->onSetTrackInstrument (trackId, key);
        },
        ui::DropdownPlacementOptions{0, 1, 0, 170, 280, 6, 6.0f});
    return true;
}

bool TimelineTrackArea::showInstrumentTrackArmInputMenuAt (juce::Point<int> point)
{
    if (menuOverlay == nullptr)
        return false;

    const auto hit = findHeaderRowAt (point);

    if (! hit.has_value())
        return false;

    // A reference is enough here because the callback copies only the track id, unlike the context
    // menu, which keeps the whole row.
    const auto& row = rows[static_cast<std::size_t> (hit->index)];
    const auto arm = getTrackControlBounds (hit->bounds).arm;

    // Only a click on the arm button of an instrument track opens this menu; any other point is
    // left to the caller.
    if (row.kind != TimelineRowKind::instrumentTrack || row.trackId == 0 || ! arm.contains (point))
        return false;

    // Without the host's callbacks the current source and the choices are empty, and the menu
    // opens all the same.
    const auto current =
        getTrackMidiInputSourceId != nullptr ? getTrackMidiInputSourceId (row.trackId) : juce::String();
    const auto choices =
        getMidiInputChoices != nullptr ? getMidiInputChoices() : std::vector<TimelineMidiInputSourceChoice>{};

    placeMenuAnchor (arm);
    menuOverlay->showSimpleMenu (
        menuAnchor, timelineMidiInputMenuItems (choices, current),
        [safe = juce::Component::SafePointer<TimelineTrackArea> (this), trackId = row.trackId, choices] (int id)
        {
            auto* area = safe.getComponent();

            if (area == nullptr || area->onSetTrackMidiInput == nullptr || id < 1)
                return;

            // Id 1 sends an empty source and id 2 the internal keyboard. The host's choices follow
            // from id 3, so id 5 is the choice at index 2, and an id past the end is ignored.
            if (id == 1)
                area->onSetTrackMidiInput (trackId, {});
            else if (id == 2)
                area->onSetTrackMidiInput (trackId, timelineInternalKeyboardSource);
            else if (id - 3 < static_cast<int> (choices.size()))
                area->onSetTrackMidiInput (trackId, choices[static_cast<std::size_t> (id - 3)].id);
        },
        ui::DropdownPlacementOptions{0, 1, 0, 190, 300, 6, 6.0f});
    return true;
}

//==============================================================================
// Renaming

void TimelineTrackArea::applyInlineEditorTheme()
{
    nameEditor.setColour (juce::TextEditor::backgroundColourId,
                          theme.getColour (ui::ThemeColourRole::inactiveControlBackground));
    nameEditor.setColour (juce::TextEditor::outlineColourId,
                          theme.getColour (ui::ThemeColourRole::inactiveControlBorder));
    nameEditor.setColour (juce::TextEditor::focusedOutlineColourId, theme.getColour (ui::ThemeColourRole::accent));
    nameEditor.setColour (juce::TextEditor::textColourId, theme.getColour (ui::ThemeColourRole::primaryText));
    nameEditor.setColour (juce::TextEditor::highlightColourId,
                          theme.getColour (ui::ThemeColourRole::accent).withAlpha (0.35f));
    nameEditor.setColour (juce::TextEditor::highlightedTextColourId,
                          theme.getColour (ui::ThemeColourRole::primaryText));
    nameEditor.setFont (ui::makeUiFont (10.5f, juce::Font::bold));
    nameEditor.setJustification (juce::Justification::centredLeft);
    // In JUCE, setFont affects text that is added later, so text already in the editor needs this
    // call to take on the new font.
    nameEditor.applyFontToAllText (nameEditor.getFont());
}

void TimelineTrackArea::beginTrackRename (std::uint64_t trackId, juce::Rectangle<int> nameField)
{
    const auto* track = session.findAudioTrack (trackId);

    // An unknown track leaves the editor as it was, so a rename already in progress is not
    // disturbed.
    if (track == nullptr)
        return;

    // Remembers the track for commitTrackRename; 0 means that no rename is running.
    nameEditTrack = trackId;
    // The editor reaches 2 pixels past the field on each side, so a field of 80 by 14 gets an
    // editor of 84 by 18.
    nameEditor.setBounds (nameField.expanded (2));
    // Passing false sets the text without a change message, as the user has not typed anything
    // yet.
    nameEditor.setText (fromUtf8 (track->name()), false);
    nameEditor.setVisible (true);
    nameEditor.toFront (false);

    // JUCE expects a component to be on screen when it grabs the keyboard focus.
    if (isShowing())
        nameEditor.grabKeyboardFocus();

    // With the whole name selected, the first key typed replaces it.
    nameEditor.selectAll();
}

void TimelineTrackArea::commitTrackRename()
{
    const auto text = nameEditor.getText().trim();
    const auto trackId = nameEditTrack;
    // The id is cleared before the editor is hidden. Should hiding it lead to another call, for
    // example through a loss of focus, that call finds 0 and leaves without a second rename.
    nameEditTrack = 0;
    nameEditor.setVisible (false);

    // A name that is blank after trimming keeps the old one, and no edit step is opened for it.
    if (trackId == 0 || text.isEmpty())
        return;

    if (onBeginProjectEdit != nullptr)
        onBeginProjectEdit ("Rename " + getTrackDisplayName (session.getProject(), trackId));

    if (session.renameAudioTrack (trackId, text))
    {
        if (onCommitProjectEdit != nullptr)
            onCommitProjectEdit();
    }
    else if (onCancelProjectEdit != nullptr)
    {
        onCancelProjectEdit();
    }
}

void TimelineTrackArea::cancelTrackRename()
{
    // The typed text can stay in the hidden editor, because beginTrackRename overwrites it.
    // Clearing the id first makes a commit that arrives afterwards do nothing.
    nameEditTrack = 0;
    nameEditor.setVisible (false);
}

} // namespace qo::desktop
