/*
 * Keeps a button's label in step with the session's playback target and lets a menu change that
 * target. The session is the only record of the choice: the label and the menu's selected entry
 * are both derived from it, and a pick is written to it before the label is read again. The menu
 * overlay has to be set before a click can open anything.
 */
#include "desktop/chrome/DesktopPlaybackModeToggleButton.h"

#include "runtime/ProjectSession.h"
#include "ui/widgets/DropdownMenuOverlay.h"
#include "ui/widgets/SpacedMenuItem.h"

namespace qo::desktop
{

namespace
{
    // PATTERN is the remaining case, reached when the target is neither a sequence nor a song.
    juce::String modeName (const domain::PlaybackTarget& target)
    {
        if (target.isSequence())
            return "SEQUENCE";

        if (target.isSong())
            return "SONG";

        return "PATTERN";
    }
} // namespace

DesktopPlaybackModeToggleButton::DesktopPlaybackModeToggleButton (ui::ThemeSettings& theme,
                                                                  runtime::ProjectSession& sessionToUse)
    : session (sessionToUse)
    , modeButton (theme, "PATTERN")
{
    modeButton.setActive (true);
    modeButton.setTracking (1.0f);
    modeButton.onClick = [this] { showPlaybackModeMenu(); };
    addAndMakeVisible (modeButton);

    // Registered last but one, with the button already set up, since a notification leads straight
    // to `refreshText`; the call after it replaces the constructor's PATTERN with the real target.
    session.addListener (this);
    refreshText();
}

DesktopPlaybackModeToggleButton::~DesktopPlaybackModeToggleButton()
{
    session.removeListener (this);
}

void DesktopPlaybackModeToggleButton::refreshText()
{
    const auto name = modeName (session.getActivePlaybackTarget());
    modeButton.setButtonText (name);
    // The title and description are what accessibility clients such as screen readers are given,
    // so they have to follow the visible text.
    modeButton.setTitle ("Playback target " + name);
    modeButton.setDescription (name);
    repaint();
}

void DesktopPlaybackModeToggleButton::showPlaybackModeMenu()
{
    if (menuOverlay == nullptr)
        return;

    // The target is read when the menu opens, so the entry marked as selected is current even if
    // the target changed since the last click.
    const auto current = session.getActivePlaybackTarget();
    std::vector<ui::DropdownMenuItem> items;

    for (const auto& [id, text, selected] : {std::tuple{int (patternItem), "PATTERN", current.isPattern()},
                                             std::tuple{int (sequenceItem), "SEQUENCE", current.isSequence()},
                                             std::tuple{int (songItem), "SONG", current.isSong()}})
        items.push_back (ui::makeSpacedMenuItem (id, text, selected));

    ui::DropdownPlacementOptions placement;
    placement.verticalPreference = 1;
    placement.horizontalAlignment = 1;
    placement.preferredWidth = 132;
    placement.minWidth = 118;
    placement.maxWidth = 180;
    placement.gap = 6;
    placement.cornerRadius = 6.0f;

    menuOverlay->showSimpleMenu (
        *this, std::move (items), [this] (int id) { selectMode (id); }, placement);
}

void DesktopPlaybackModeToggleButton::selectMode (int itemId)
{
    switch (itemId)
    {
    case patternItem:
        session.setActivePlaybackTarget (domain::PlaybackTarget::pattern());
        break;
    case sequenceItem:
        // The menu doesn't keep a sequence number: choosing SEQUENCE while sequence 3 is the
        // target moves to sequence 1.
        session.setActivePlaybackTarget (domain::PlaybackTarget::sequence (1));
        break;
    case songItem:
        session.setActivePlaybackTarget (domain::PlaybackTarget::song());
        break;
    default:
        // An id outside the three leaves both the target and the label as they were.
        return;
    }

    refreshText();
}

} // namespace qo::desktop
