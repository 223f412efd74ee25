/*
 * Plays the LIVE page as a user would and checks two copies of its state: the slots and mix the
 * page keeps, and the rack the engine reports. The page starts without an engine.
 * setAuditionEngine attaches one and pushes the page's whole state into it, and from then on
 * gestures reach the rack as they happen. Slots are compared whole, as kind, A, B and switch. The
 * expected numbers come from pointer positions over a pad's field and from the knob's 140 px
 * travel, so they depend on the pad size the fixture sets.
 */
#include "desktop/live/DesktopLiveWorkspace.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/live/CommandButton.h"
#include "desktop/live/EffectSelectionModal.h"
#include "desktop/live/LivePad.h"
#include "desktop/live/MixKnob.h"
#include "tests/support/ColourMatch.h"
#include "tests/support/UiEvents.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// The LIVE page driven with hand-made mouse events over a real engine without a device; what
// it pushed is read back from the engine's rack.

namespace qo::audio::live
{
// Readable failures: a slot as kind, A, B and switch.
inline void PrintTo (const LiveEffectRackState::Slot& slot, std::ostream* out)
{
    *out << "{kind " << static_cast<int> (slot.type) << ", " << slot.parameterA << ", " << slot.parameterB
         << (slot.enabled ? ", on}" : ", off}");
}
} // namespace qo::audio::live

using qo::audio::live::LiveEffectRackState;
using qo::audio::live::LiveEffectType;
using qo::desktop::DesktopLiveWorkspace;
using Slot = LiveEffectRackState::Slot;

namespace desktop_live_workspace_test
{
// The field of such a pad runs from x 10 to 190 and y 34 to 270. X is (145 - 10) / 180 = 0.75; Y
// counts upwards, 1 - (93 - 34) / 236 = 0.75. Both differ from the idle 0.5, so a press without
// effect shows up.
constexpr juce::Point<float> pressPoint{145.0f, 93.0f}; // X 0.75, Y 0.75 on a 200 x 300 pad

struct LivePage : ::testing::Test
{
    LivePage()
    {
        page.setBounds (0, 0, 1000, 400);

        // This has to follow the sizing of the page, which lays the pads out at 152 x 368. Any
        // later layout undoes it, and pressPoint would then mean another position.
        for (int i = 0; i < 5; ++i)
            page.getPad (i).setBounds (0, 0, 200, 300);
    }

    LiveEffectRackState rack() const { return engine.getLiveEffectRackState(); }

    /** What the rack holds after the page pushed everything it knows. */
    static LiveEffectRackState rackOf (std::initializer_list<Slot> pageSlots, float mix)
    {
        // Slots past the given ones keep their default state, so comparing whole racks also
        // catches a stray change in slots 5 to 7.
        LiveEffectRackState state;
        size_t i = 0;
        for (const auto& slot : pageSlots)
            state.slots[i++] = slot;
        state.mix = mix;
        return state;
    }

    void press (int pad, juce::Point<float> at = pressPoint) { qo::test::pressAt (page.getPad (pad), at); }
    // The release is sent at pressPoint wherever the pointer was dragged before. Its position does
    // not move the effect.
    void release (int pad) { qo::test::releaseAt (page.getPad (pad), pressPoint); }
    void tap (int pad) { qo::test::clickAt (page.getPad (pad), pressPoint); }

    // Members are destroyed in reverse order. The page must stay last, so that the theme it was
    // built with and the engine whose address it was given outlive it.
    qo::ui::ThemeSettings theme;
    qo::audio::PadAuditionEngine engine{qo::audio::PadAuditionEngineOptions{0, 0}};
    DesktopLiveWorkspace page{theme};
};

const Slot tapeStopOff{LiveEffectType::tapeStop, 0.5f, 0.5f, false};
const Slot filterOff{LiveEffectType::filter, 0.5f, 0.5f, false};
const Slot compressorOff{LiveEffectType::compressor, 0.5f, 0.5f, false};
const Slot beatRepeatOff{LiveEffectType::beatRepeat, 0.5f, 0.5f, false};
const Slot isolatorOff{LiveEffectType::isolator, 0.5f, 0.5f, false};
} // namespace desktop_live_workspace_test

using namespace desktop_live_workspace_test;

TEST_F (LivePage, StartsWithFiveEffectsOffAndBringsAnUntidyRackInLine)
{
    const char* const names[] = {"TAPE STOP", "FILTER", "COMPRESSOR", "BEAT REPEAT", "ISOLATOR"};

    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (page.getPad (i).getEffectName(), names[i]);
        EXPECT_FALSE (page.getPad (i).isEffectEnabled());
    }

    EXPECT_EQ (page.getPad (0).getXLabel(), "TIME");
    EXPECT_EQ (page.getPad (0).getYLabel(), "DEPTH");
    EXPECT_FLOAT_EQ (page.getMix(), 1.0f);
    EXPECT_FALSE (page.isLatched());

    // Whatever the rack held before (another effect, a slot beyond the pads left on, a low mix)
    // is replaced by the page's state.
    engine.setLiveEffectSlotType (0, LiveEffectType::phaser);
    engine.setLiveEffectSlotParameters (0, 0.9f, 0.1f);
    engine.setLiveEffectSlotEnabled (0, true);
    engine.setLiveEffectSlotType (6, LiveEffectType::crusher);
    engine.setLiveEffectSlotParameters (6, 0.1f, 0.2f);
    engine.setLiveEffectSlotEnabled (6, true);
    engine.setLiveEffectMix (0.3f);
    // Taken after the untidy writes: slots 5 to 7 must keep the A and B the engine held, so the
    // expectation reads them from here.
    const auto before = rack();

    page.setAuditionEngine (&engine);

    const auto after = rack();
    const Slot pageSlots[] = {tapeStopOff, filterOff, compressorOff, beatRepeatOff, isolatorOff};

    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (after.slots[i], pageSlots[i]) << "slot " << i;

    // Slots 5..7 only lose their effect and go off.
    for (size_t i = 5; i < 8; ++i)
        EXPECT_EQ (after.slots[i],
                   (Slot{LiveEffectType::none, before.slots[i].parameterA, before.slots[i].parameterB, false}))
            << "slot " << i;

    EXPECT_FLOAT_EQ (after.mix, 1.0f);
}

TEST_F (LivePage, AnEngineSetLateGetsWhatTheUserAlreadyDid)
{
    // Before any engine: LATCH, pad 2 played and held on at 0.75 / 0.75, pad 4 given PHASER,
    // the knob lowered to 0.5.
    qo::test::click (page.getLatchButton());
    tap (1);
    page.showEffectSelection (3);
    // Row numbers equal the values of the effect kinds, so row 12 is PHASER. Choosing leaves the
    // pad off and centred, even with LATCH on.
    qo::test::click (*page.getEffectSelectionModal().getRows()[12]);
    // A drag of 140 px spans the whole range, and down lowers the value: 1.0 - 70 / 140 = 0.5.
    qo::test::dragFromTo (page.getMixKnob(), {40.0f, 10.0f}, {40.0f, 80.0f});

    page.setAuditionEngine (&engine);

    const Slot expected[] = {tapeStopOff,
                             {LiveEffectType::filter, 0.75f, 0.75f, true},
                             compressorOff,
                             {LiveEffectType::phaser, 0.5f, 0.5f, false},
                             isolatorOff};

    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (rack().slots[i], expected[i]) << "slot " << i;

    EXPECT_FLOAT_EQ (rack().mix, 0.5f);
}

TEST_F (LivePage, APressSteersAndTheReleaseEndsOrLatches)
{
    page.setAuditionEngine (&engine);

    struct Case
    {
        bool latch;
        Slot afterRelease;
    };

    // Both cases use the same pad of one page. Without LATCH the release recentres it and switches
    // it off; with LATCH it stays on at its last position. The latched case comes last because the
    // press after the loop needs the pad still playing.
    const Case cases[] = {
        {false, {LiveEffectType::compressor, 0.5f, 0.5f, false}},
        {true, {LiveEffectType::compressor, 0.75f, 0.75f, true}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.latch ? "with LATCH" : "without LATCH");

        if (page.isLatched() != c.latch)
            qo::test::click (page.getLatchButton());

        press (2);
        EXPECT_EQ (rack().slots[2], (Slot{LiveEffectType::compressor, 0.75f, 0.75f, true}));
        EXPECT_TRUE (page.getPad (2).isPressed());

        // Dragging to the bottom left corner of the field and beyond clamps to 0 / 0.
        qo::test::dragAt (page.getPad (2), pressPoint, {-30.0f, 290.0f});
        // X would be (-30 - 10) / 180 and Y 1 - (290 - 34) / 236, both negative. The pad stays on,
        // since leaving the field does not end the press.
        EXPECT_EQ (rack().slots[2], (Slot{LiveEffectType::compressor, 0.0f, 0.0f, true}));
        // Back to the start, so the latched case has to end at 0.75 / 0.75 and not in the corner.
        qo::test::dragAt (page.getPad (2), pressPoint, pressPoint);

        release (2);
        EXPECT_EQ (rack().slots[2], c.afterRelease);
        EXPECT_EQ (page.getSlot (2),
                   (DesktopLiveWorkspace::LiveSlot{c.afterRelease.type, c.afterRelease.parameterA,
                                                   c.afterRelease.parameterB, c.afterRelease.enabled}));
        EXPECT_EQ (page.getPad (2).isEffectEnabled(), c.latch);
        EXPECT_FALSE (page.getPad (2).isPressed());
    }

    // A latched pad that is on stays on when pressed again, and follows the new press.
    press (2, {10.0f, 34.0f});
    EXPECT_EQ (rack().slots[2], (Slot{LiveEffectType::compressor, 0.0f, 1.0f, true}));
    release (2);
    EXPECT_EQ (rack().slots[2], (Slot{LiveEffectType::compressor, 0.0f, 1.0f, true}));
}

TEST_F (LivePage, LatchOffDoesExactlyWhatResetDoes)
{
    page.setAuditionEngine (&engine);
    const auto untouchedSlotsAfterReset = rackOf (
        {tapeStopOff, filterOff, {LiveEffectType::stereoSpin, 0.5f, 0.5f, false}, beatRepeatOff, isolatorOff}, 1.0f);

    // The order matters. RESET leaves LATCH on, so the second pass starts latched and its click on
    // the button switches LATCH off. Only the first pass has to switch it on itself.
    for (const auto* control : {"RESET", "LATCH"})
    {
        SCOPED_TRACE (control);

        if (! page.isLatched())
            qo::test::click (page.getLatchButton());

        // Two pads latched on, pad 3 given another effect, the mix lowered.
        tap (0);
        // The effect is chosen before the pad is tapped, because choosing switches a pad off and
        // would undo the latch.
        page.showEffectSelection (2);
        qo::test::click (*page.getEffectSelectionModal().getRows()[16]);
        tap (2);
        // 28 px down from the top: 1.0 - 28 / 140 = 0.8. The first reset restores 1.0 for the
        // second pass.
        qo::test::dragFromTo (page.getMixKnob(), {40.0f, 10.0f}, {40.0f, 38.0f});
        ASSERT_TRUE (rack().slots[0].enabled && rack().slots[2].enabled);
        ASSERT_FLOAT_EQ (rack().mix, 0.8f);

        // The juce::String makes this a comparison of text; two const char* would be compared by
        // address.
        qo::test::click (juce::String (control) == "RESET" ? page.getResetButton() : page.getLatchButton());

        EXPECT_EQ (rack(), untouchedSlotsAfterReset) << "every pad off at 0.5, mix 1.0, effect kinds kept";
        EXPECT_FLOAT_EQ (page.getMixKnob().getValue(), 1.0f);
        EXPECT_FALSE (page.getPad (0).isEffectEnabled());
        EXPECT_FLOAT_EQ (page.getPad (2).getXValue(), 0.5f);
        EXPECT_EQ (page.isLatched(), juce::String (control) == "RESET") << "RESET leaves LATCH as it was";
        EXPECT_EQ (page.getLatchButton().isActive(), page.isLatched());
    }

    // Switching LATCH on changes nothing else.
    tap (4);
    const auto before = rack();
    qo::test::click (page.getLatchButton());
    EXPECT_EQ (rack(), before);
    // The pads carry the latch state themselves, so the button's click has to reach them as well.
    EXPECT_TRUE (page.getPad (4).isLatched());
}

// Regression: RESET or LATCH off while a pad was held switched its slot off but left the pad lit
// (held pads are not refreshed), so the effect died under the finger and, latched, no later
// press restarted it. The held pad keeps its slot as it shows it.
TEST_F (LivePage, AHeldPadKeepsItsEffectThroughResetAndLatchOff)
{
    page.setAuditionEngine (&engine);
    const Slot heldFilter{LiveEffectType::filter, 0.75f, 0.75f, true};

    for (const auto* control : {"RESET", "LATCH"})
    {
        SCOPED_TRACE (control);
        // A click toggles, and LATCH is off at the start of both passes: a new page starts that
        // way, and the first pass switches it off before it ends.
        qo::test::click (page.getLatchButton()); // on
        tap (3);                                 // latched on
        press (1);                               // held

        qo::test::click (juce::String (control) == "RESET" ? page.getResetButton() : page.getLatchButton());

        EXPECT_EQ (rack().slots[1], heldFilter) << "pushed again after the rack reset";
        EXPECT_EQ (rack().slots[3], beatRepeatOff);
        EXPECT_TRUE (page.getPad (1).isEffectEnabled());
        EXPECT_FLOAT_EQ (page.getPad (1).getXValue(), 0.75f);
        EXPECT_EQ (page.getSlot (1), (DesktopLiveWorkspace::LiveSlot{LiveEffectType::filter, 0.75f, 0.75f, true}));

        // The pad still follows its pointer, and the release ends it as LATCH now says.
        qo::test::dragAt (page.getPad (1), pressPoint, {100.0f, 152.0f});
        // (100, 152) is the middle of the field: 90 / 180 and 1 - 118 / 236 both give 0.5.
        EXPECT_EQ (rack().slots[1], (Slot{LiveEffectType::filter, 0.5f, 0.5f, true}));
        release (1);

        // Only the RESET pass arrives here latched. In the LATCH pass the release has already
        // ended the effect, so both passes meet in the same idle slot below.
        if (page.isLatched())
        {
            EXPECT_EQ (rack().slots[1], (Slot{LiveEffectType::filter, 0.5f, 0.5f, true}))
                << "latched where it was left";
            qo::test::click (page.getLatchButton()); // off: resets everything
        }

        EXPECT_EQ (rack().slots[1], filterOff);
        EXPECT_FALSE (page.getPad (1).isEffectEnabled());
    }
}

TEST_F (LivePage, APadFollowsOnlyThePointerThatPressedIt)
{
    page.setAuditionEngine (&engine);
    const auto pen = qo::test::otherPointerSource();
    ASSERT_EQ (pen.getType(), juce::MouseInputSource::InputSourceType::pen);

    auto& pad = page.getPad (0);
    // Builds a pen event that goes straight into the pad's mouseDrag and mouseUp, so the pad
    // itself has to tell the pen from the pointer that pressed it.
    const auto penEvent = [&] (juce::Point<float> at)
    {
        const auto now = juce::Time::getCurrentTime();
        return qo::test::makeSourceMouseEvent (pen, pad, at, juce::ModifierKeys::leftButtonModifier, pressPoint, now,
                                               now);
    };

    press (0);
    // (10, 270) is the bottom left corner, so a pad that followed the pen would go to 0 / 0.
    pad.mouseDrag (penEvent ({10.0f, 270.0f}));
    EXPECT_EQ (rack().slots[0], (Slot{LiveEffectType::tapeStop, 0.75f, 0.75f, true})) << "the pen does not steer";
    // LATCH is off, so an accepted release would switch the slot off and centre it.
    pad.mouseUp (penEvent ({10.0f, 270.0f}));
    EXPECT_TRUE (pad.isPressed()) << "nor let go";
    EXPECT_TRUE (rack().slots[0].enabled);

    qo::test::dragAt (pad, pressPoint, {190.0f, 34.0f});
    EXPECT_EQ (rack().slots[0], (Slot{LiveEffectType::tapeStop, 1.0f, 1.0f, true}));
    release (0);
    EXPECT_EQ (rack().slots[0], tapeStopOff);
    EXPECT_EQ (pad.getPressingSourceIndex(), -1);

    // A pointer that never pressed the pad neither drags nor releases it.
    qo::test::dragAt (pad, pressPoint, {10.0f, 270.0f});
    qo::test::releaseAt (pad, pressPoint);
    EXPECT_EQ (rack().slots[0], tapeStopOff);
}

TEST_F (LivePage, TheGearOpensTheChooserWithoutPlayingThePad)
{
    page.setAuditionEngine (&engine);
    // The page sits directly on this window, so the chooser opens over the window itself. The
    // window is a local and is destroyed before the fixture's page; a JUCE component detaches its
    // children then and does not delete them.
    juce::Component window;
    window.setBounds (0, 0, 1200, 800);
    window.addAndMakeVisible (page);

    // The gear zone of a 200 px pad spans x 168 to 190 and y 8 to 30 (ends excluded).
    for (const auto at : {juce::Point<float> (168.0f, 8.0f), juce::Point<float> (189.9f, 29.9f)})
    {
        qo::test::pressAt (page.getPad (3), at);
        EXPECT_FALSE (page.getPad (3).isPressed()) << at.toString();
        EXPECT_EQ (rack().slots[3], beatRepeatOff);
        ASSERT_TRUE (page.getEffectSelectionModal().isVisible());
        EXPECT_EQ (page.getEffectSelectionModal().getTitle(), "PAD 4 EFFECT");
        page.getEffectSelectionModal().close();
    }

    // Just outside it the pad plays.
    press (3, {167.9f, 20.0f});
    // The point is 0.1 px left of the gear zone and above the field, in the header, so a press
    // there plays the pad too.
    EXPECT_TRUE (page.getPad (3).isPressed());
    EXPECT_FALSE (page.getEffectSelectionModal().isVisible());
    release (3);
}

TEST_F (LivePage, ChoosingAnEffectSwitchesThePadOffAndRecentresIt)
{
    page.setAuditionEngine (&engine);
    qo::test::click (page.getLatchButton());
    tap (0);
    ASSERT_TRUE (rack().slots[0].enabled);

    page.showEffectSelection (0);
    qo::test::click (*page.getEffectSelectionModal().getRows()[12]);

    EXPECT_EQ (rack().slots[0], (Slot{LiveEffectType::phaser, 0.5f, 0.5f, false}));
    EXPECT_EQ (page.getPad (0).getEffectName(), "PHASER");
    EXPECT_EQ (page.getPad (0).getXLabel(), "RATE");
    EXPECT_EQ (page.getPad (0).getYLabel(), "FEEDBACK");
    EXPECT_FALSE (page.getPad (0).isEffectEnabled());
    EXPECT_FLOAT_EQ (page.getPad (0).getYValue(), 0.5f);

    // The chosen effect is the one played next.
    tap (0);
    // The slot is still on after the tap, so choosing an effect has left LATCH as it was.
    EXPECT_EQ (rack().slots[0], (Slot{LiveEffectType::phaser, 0.75f, 0.75f, true}));
}

TEST_F (LivePage, TheMixKnob)
{
    page.setAuditionEngine (&engine);
    auto& knob = page.getMixKnob();

    qo::test::dragFromTo (knob, {40.0f, 0.0f}, {40.0f, 70.0f});
    ASSERT_FLOAT_EQ (rack().mix, 0.5f);

    // 70 px up from 0.5 is the top; further up stays there.
    qo::test::pressAt (knob, {40.0f, 100.0f});
    // Both drags are measured from the press at y 100 and its value of 0.5, not added up: 0.5 + 70
    // / 140 = 1.0, then 0.5 + 300 / 140, which is cut to 1.0. The pointer may leave the knob
    // meanwhile.
    qo::test::dragAt (knob, {40.0f, 100.0f}, {40.0f, 30.0f});
    EXPECT_FLOAT_EQ (rack().mix, 1.0f);
    qo::test::dragAt (knob, {40.0f, 100.0f}, {40.0f, -200.0f});
    EXPECT_FLOAT_EQ (rack().mix, 1.0f);
    EXPECT_FLOAT_EQ (page.getMix(), 1.0f);
    qo::test::releaseAt (knob, {40.0f, -200.0f});

    // 1.0 - 105 / 140 = 0.25, which gives the double-click something to reset.
    qo::test::dragFromTo (knob, {40.0f, 0.0f}, {40.0f, 105.0f});
    ASSERT_FLOAT_EQ (rack().mix, 0.25f);
    qo::test::doubleClickAt (knob, {40.0f, 40.0f});
    EXPECT_FLOAT_EQ (rack().mix, 1.0f);
    EXPECT_FLOAT_EQ (knob.getValue(), 1.0f);
}

TEST_F (LivePage, ThePartsSitWhereTheLayoutPutsThem)
{
    // Undoes the pad sizes of the fixture. Calling setBounds with the size the page already has
    // would not lay it out again, so resized is called directly.
    page.resized();

    // Pads are 152 px wide with gaps of 12 px, hence the step of 164.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (page.getPad (i).getBounds(), juce::Rectangle<int> (22 + 164 * i, 16, 152, 368));

    EXPECT_EQ (page.getMixKnob().getBounds(), juce::Rectangle<int> (887, 43, 76, 76));
    EXPECT_EQ (page.getLatchButton().getButtonText(), "LATCH");
    EXPECT_EQ (page.getLatchButton().getBounds(), juce::Rectangle<int> (876, 344, 46, 34));
    EXPECT_EQ (page.getResetButton().getBounds(), juce::Rectangle<int> (928, 344, 46, 34));

    // Too narrow for anything: still laid out and painted without failing.
    page.setBounds (0, 0, 44, 400);
    EXPECT_EQ (page.getPad (4).getWidth(), 1);
    EXPECT_TRUE (page.getMixLabelBounds().isEmpty());
    const auto image = page.createComponentSnapshot (page.getLocalBounds());
    EXPECT_EQ (image.getWidth(), 44);
}

TEST (LiveSlotPush, KindThenParametersThenSwitch)
{
    // pushSlot accepts a plain type with these three setters in place of the engine. One list
    // shared by the setters records the order between them, which separate lists would lose.
    struct RecordingRack
    {
        void setLiveEffectSlotType (int slot, LiveEffectType type)
        {
            calls.push_back ("type " + std::to_string (slot) + " " + std::to_string (static_cast<int> (type)));
        }
        void setLiveEffectSlotParameters (int slot, float a, float b)
        {
            calls.push_back ("parameters " + std::to_string (slot) + " " + juce::String (a).toStdString() + " " +
                             juce::String (b).toStdString());
        }
        void setLiveEffectSlotEnabled (int slot, bool on)
        {
            calls.push_back ("enabled " + std::to_string (slot) + (on ? " on" : " off"));
        }

        std::vector<std::string> calls;
    } rack;

    DesktopLiveWorkspace::pushSlot (rack, 3, {LiveEffectType::dubDelay, 0.25f, 0.75f, true});

    // Kind 9 is the value of dubDelay. With the switch last, the slot goes on when its kind and
    // position are already in place.
    EXPECT_EQ (rack.calls, (std::vector<std::string>{"type 3 9", "parameters 3 0.25 0.75", "enabled 3 on"}));
}

TEST_F (LivePage, APressedPadDrawsItsHandleWhereXAndYPutIt)
{
    auto& pad = page.getPad (0);
    const auto accent = theme.getColour (qo::ui::ThemeColourRole::accent);
    const auto fieldFill =
        theme.getColour (qo::ui::ThemeColourRole::appBackground)
            .interpolatedWith (theme.getColour (qo::ui::ThemeColourRole::elevatedPanelBackground), 0.35f);

    press (0);
    const auto held = pad.createComponentSnapshot (pad.getLocalBounds());
    // Inside the handle around (145, 93), off its two lines: one layer of the accent.
    EXPECT_TRUE (qo::test::nearColour (held.getPixelAt (149, 97), fieldFill.overlaidWith (accent.withAlpha (0.94f))))
        << held.getPixelAt (149, 97).toString();
    EXPECT_TRUE (qo::test::nearColour (held.getPixelAt (30, 200), fieldFill)) << "away from the lines";

    release (0);
    // Released without LATCH, the handle returns to the field's centre at (100, 152). The pixel at
    // (103, 155) is 3 px off both lines, and the idle accent is weaker, 0.7 instead of 0.94.
    const auto idle = pad.createComponentSnapshot (pad.getLocalBounds());
    EXPECT_TRUE (qo::test::nearColour (idle.getPixelAt (149, 97), fieldFill)) << "the handle went back to the centre";
    EXPECT_TRUE (qo::test::nearColour (idle.getPixelAt (103, 155), fieldFill.overlaidWith (accent.withAlpha (0.7f))))
        << idle.getPixelAt (103, 155).toString();
}
