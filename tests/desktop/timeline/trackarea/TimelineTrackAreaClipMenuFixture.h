#pragma once

#include "tests/audio/support/PadSampleTestFiles.h"
#include "tests/desktop/timeline/trackarea/TimelineTrackAreaEditingFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/UiEvents.h"
#include "tests/ui/support/DropdownMenuItemTexts.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include <cmath>
#include <set>

/*
    The editing fixture in a 1000 x 700 window with the window's real menu layer, owned
    sequencer steps and project steps going to the real edit transactions, and a recording
    host behind the problem overlay, extraction, the bounces and the stem separation. Audio clips are sines of 96,000
   frames at 48 kHz: 384 ticks at the project's 120 BPM.
*/
namespace qo::test
{

struct TimelineTrackAreaClipMenuFixture : TimelineTrackAreaEditingFixture
{
    using Item = desktop::SelectedTimelineItem;

    TimelineTrackAreaClipMenuFixture()
    {
        window.setBounds (0, 0, 1000, 700);
        window.addAndMakeVisible (area);
        area.setBounds (0, 0, 1000, 700);
        window.addChildComponent (overlay);
        overlay.setBounds (window.getLocalBounds());
        area.setDropdownMenuOverlay (&overlay);
        area.onBeginOwnedSequencerEdit = [this] (const juce::String& name)
        {
            opened.push_back (name);
            return transactions.beginOwnedSequencerEdit (name);
        };
        area.onCommitOwnedSequencerEdit = [this] (std::uint64_t owner)
        {
            ++closed;
            transactions.commitOwnedSequencerEdit (owner);
        };
        area.onBeginProjectEdit = [this] (const juce::String& name) { transactions.beginProjectEdit (name); };
        area.onCommitProjectEdit = [this] { transactions.commitProjectEdit(); };
        area.onCancelProjectEdit = [this] { transactions.cancelProjectEdit(); };
        area.onRevertProjectEdit = [this] { transactions.revertProjectEdit(); };
        area.onAudioImportFailed = [this] (const juce::String& message) { messages.add (message); };
        area.onStartAudioClipToMidiExtraction = [this] (const std::set<std::uint64_t>& ids, int mode) {
            extractions.push_back ({ids, mode});
        };
        area.onBounceToNewTrack = [this] (const desktop::TimelineBounceSelection& selection) {
            bounces.push_back ({selection, 0, -1});
        };
        area.onBounceHere = [this] (const desktop::TimelineBounceSelection& selection, std::uint64_t lane) {
            bounces.push_back ({selection, lane, -1});
        };
        area.onSeparateStems = [this] (const desktop::TimelineBounceSelection& selection, ui::StemSeparationTarget stem)
        {
            bounces.push_back ({selection, 0, static_cast<int> (stem)});
        };
    }

    ~TimelineTrackAreaClipMenuFixture() override
    {
        area.setDropdownMenuOverlay (nullptr);

        // Jobs started by a test end before the session and the engine go.
        std::vector<std::uint64_t> ids;

        for (const auto& clip : engine.getArrangement().audioClips())
            ids.push_back (clip.audioClipId);

        for (const auto id : ids)
            EXPECT_TRUE (runMessagesUntil ([this, id] { return ! session.isTimelineAudioClipJobRunning (id); }));
    }

    /** A track of that channel mode with one lane; the lane's id. */
    std::uint64_t addTrackLane (domain::AudioTrackChannelMode mode = domain::AudioTrackChannelMode::stereo)
    {
        std::uint64_t track = 0;
        EXPECT_TRUE (session.appendAudioTrack (engine, track, mode));
        area.rebuildRows();
        return area.getRows().back().audioLaneId;
    }

    /** A 384-tick clip of a stereo (or mono) sine on the lane at `start`; its id. */
    std::uint64_t addClip (std::uint64_t lane, sequencer::Tick start, int channels = 2)
    {
        const auto file =
            writePadSampleWav ("clip-" + juce::String (++files) + ".wav", channels, 96000, 48000.0,
                               [] (int channel, int frame)
                               { return 0.25f * std::sin (0.05f * static_cast<float> (frame + 40 * channel)); });
        const auto added = session.addAudioClipFromFile (engine, file, start, lane, 0, "TAKE");
        EXPECT_TRUE (added.ok) << added.message;
        area.rebuildRows();
        return added.audioClipId;
    }

    Item audioItem (std::uint64_t clipId)
    {
        return Item::makeAudioClip (engine.getArrangement().findAudioClip (clipId)->timelineStartTick, clipId);
    }

    /** Three muted clips at ticks 0, 384 and 768 on a new track, all selected. */
    std::vector<Item> selectThreeMutedClips()
    {
        const auto lane = addTrackLane();
        std::vector<Item> items;

        for (const auto start : {0, 384, 768})
        {
            const auto clip = addClip (lane, start);
            EXPECT_TRUE (engine.getArrangement().setAudioClipMuted (clip, true));
            items.push_back (audioItem (clip));
        }

        commit();
        area.selectItems (items);
        return items;
    }

    juce::Point<float> centreOf (const Item& item)
    {
        const auto bounds = area.getItemBounds (item);
        EXPECT_TRUE (bounds.has_value()) << "the item shows";
        return bounds.value_or (juce::Rectangle<int>{}).getCentre().toFloat();
    }

    void rightClickAt (juce::Point<float> point)
    {
        area.mouseDown (makeMouseEvent (area, point, juce::ModifierKeys::rightButtonModifier));
        area.mouseUp (makeMouseEvent (area, point, juce::ModifierKeys::rightButtonModifier));
    }

    /** The menu of the item, as "id text" lines. */
    std::vector<std::string> menuOf (const Item& item)
    {
        rightClickAt (centreOf (item));
        return overlay.isShowingMenu() ? dropdownMenuItemTexts (overlay) : std::vector<std::string>{};
    }

    /** Opens the submenu of the main entry and clicks its entry; false when either is missing. */
    bool clickSubmenuItem (const juce::String& parent, const juce::String& text)
    {
        auto& list = overlay.getMainList();

        for (int i = 0; i < list.getNumItems(); ++i)
            if (list.getItemButton (i)->getItem().text == parent)
            {
                hover (*list.getItemButton (i));
                auto& submenu = overlay.getSubmenuList();

                for (int j = 0; j < submenu.getNumItems(); ++j)
                    if (submenu.getItemButton (j)->getItem().text == text)
                    {
                        click (*submenu.getItemButton (j));
                        return true;
                    }
            }

        return false;
    }

    /** Starts a stretch job for the clip behind the area's back (its completion comes with
        the next dispatched messages). */
    void startSessionStretch (std::uint64_t clipId)
    {
        const auto* clip = engine.getArrangement().findAudioClip (clipId);
        ASSERT_EQ (session
                       .requestTimelineAudioClipStretch (engine, clipId, clip->timelineStartTick,
                                                         clip->timelineLengthTicks * 2, [] (auto) {})
                       .status,
                   runtime::TimelineAudioStretchOutcome::started);
    }

    struct Extraction
    {
        std::set<std::uint64_t> ids;
        int mode = -1;
    };

    /** A bounce to a new track (lane 0, stem -1), here (its lane) or a stem separation (its stem). */
    struct Bounce
    {
        desktop::TimelineBounceSelection selection;
        std::uint64_t lane = 0;
        int stem = -1;
    };

    juce::Component window;
    ui::DropdownMenuOverlay overlay{theme};
    juce::StringArray messages;
    std::vector<Extraction> extractions;
    std::vector<Bounce> bounces;
    int files = 0;
};

} // namespace qo::test
