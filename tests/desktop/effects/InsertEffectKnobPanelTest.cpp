/*
 * Works the effect knobs and the panels holding them through hand-made mouse events, without a
 * running player. A panel is configured with a type and its values, which decides the visible
 * knobs and their texts; a knob reports edits through callbacks, with a gesture start and end
 * around the changes. The menu tests need an overlay inside the same window, handed to the knob or
 * panel before the right click. The last test checks which modal family handles which effect type.
 */
#include "desktop/effects/EffectModals.h"
#include "tests/support/UiEvents.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include <gtest/gtest.h>

namespace qo::desktop::effects
{
namespace
{
    using Type = domain::InsertEffectType;

    // What a knob reported through its callbacks: starts and ends must match once the mouse is up,
    // and values holds the reported values in order.
    struct KnobRecord
    {
        int starts = 0;
        int ends = 0;
        std::vector<float> values;
    };

    // Replaces the knob's three callbacks. They keep a reference to the record, so it has to
    // outlive every gesture made on the knob.
    void record (InsertEffectHardwareKnob& knob, KnobRecord& into)
    {
        knob.onEditGestureStarted = [&into] { ++into.starts; };
        knob.onEditGestureEnded = [&into] { ++into.ends; };
        knob.onValueChanged = [&into] (float v) { into.values.push_back (v); };
    }

    // The value follows the distance moved, not the position in the knob: 60 px up adds 60 / 120 =
    // 0.5, and 120 px down takes away 1.0.
    TEST (InsertEffectHardwareKnob, DragsCoverTheRangeIn120PixelsAndStopAtItsEnds)
    {
        ui::ThemeSettings theme;
        InsertEffectHardwareKnob knob (theme);
        knob.setBounds (0, 0, 96, 96);
        KnobRecord seen;
        record (knob, seen);

        test::dragFromTo (knob, {48, 80}, {48, 20}); // 60 px up from 0.5
        EXPECT_FLOAT_EQ (knob.getValue(), 1.0f);
        test::dragFromTo (knob, {48, 80}, {48, 0}); // further up: stays
        EXPECT_FLOAT_EQ (knob.getValue(), 1.0f);
        // The end point lies below the knob, which is 96 px high; a drag keeps counting outside
        // its bounds.
        test::dragFromTo (knob, {48, 0}, {48, 120}); // 120 px down from 1.0
        EXPECT_FLOAT_EQ (knob.getValue(), 0.0f);

        // The drag that changed nothing started no gesture.
        EXPECT_EQ (seen.starts, 2);
        EXPECT_EQ (seen.ends, 2);
        EXPECT_FALSE (knob.isInGesture());
    }

    TEST (InsertEffectHardwareKnob, ResetAtTheDefaultStartsNoGestureAndRightClickWithoutLabelOpensNoMenu)
    {
        ui::ThemeSettings theme;
        ui::DropdownMenuOverlay overlay (theme);
        juce::Component window;
        window.setBounds (0, 0, 400, 400);
        // Added without being made visible, because the overlay is to appear only when a menu
        // opens.
        window.addChildComponent (overlay);
        overlay.setBounds (window.getLocalBounds());
        InsertEffectHardwareKnob knob (theme);
        window.addAndMakeVisible (knob);
        knob.setBounds (10, 10, 96, 96);
        knob.setDropdownOverlay (&overlay);
        KnobRecord seen;
        record (knob, seen);

        // A new knob already stands at 0.5, so the double click has nothing to change and must not
        // leave an empty edit behind.
        knob.setDefaultValue (0.5f);
        test::doubleClickAt (knob, {48, 48});
        EXPECT_EQ (seen.starts, 0);
        EXPECT_TRUE (seen.values.empty());

        knob.setValue (0.9f);
        test::doubleClickAt (knob, {48, 48});
        // A count of one also shows that setValue() above opened no gesture: values set by the
        // program are not user edits.
        EXPECT_EQ (seen.starts, 1);
        EXPECT_EQ (seen.ends, 1);
        EXPECT_FLOAT_EQ (knob.getValue(), 0.5f);

        test::rightClickAt (knob, {48, 48});
        EXPECT_FALSE (overlay.isShowingMenu());

        knob.setAutomationLabel ("GROUP A - Comp - THRESHOLD");
        // The automation label also serves as the component's ID, so changing its wording changes
        // the ID too.
        EXPECT_EQ (knob.getComponentID(), "GROUP A - Comp - THRESHOLD");
        test::rightClickAt (knob, {48, 48});
        ASSERT_TRUE (overlay.isShowingMenu());
        // Locals go in reverse order, the knob before the overlay, so the menu is closed while
        // both still exist.
        overlay.dismiss();
    }

    TEST (InsertEffectKnobPanel, RemoveAutomationIsOfferedOnlyForAnAutomatedParameterAndMapMidiOnlyWithLearn)
    {
        ui::ThemeSettings theme;
        ui::DropdownMenuOverlay overlay (theme);
        juce::Component window;
        window.setBounds (0, 0, 600, 400);
        window.addChildComponent (overlay);
        overlay.setBounds (window.getLocalBounds());
        CompressorEffectModal panel (theme);
        window.addAndMakeVisible (panel);
        panel.setBounds (18, 84, 524, 276);
        panel.setDropdownOverlay (&overlay);
        panel.setAutomationLabelPrefix ("GROUP A - Comp");
        panel.configure (Type::comp, domain::defaultInsertEffectParameters (Type::comp));
        auto automated = false;
        // Both callbacks read the local flags by reference, so the loop can change the answers
        // without configuring the panel again.
        panel.isParameterAutomated = [&automated] (int) { return automated; };
        auto learnAvailable = false;
        panel.isMidiMappingAvailable = [&learnAvailable] { return learnAvailable; };

        for (const auto withLane : {false, true})
        {
            automated = withLane;
            learnAvailable = withLane;
            test::rightClickAt (panel.getKnob (0), {40, 40});
            ASSERT_TRUE (overlay.isShowingMenu());
            auto& list = overlay.getMainList();
            // The count is four in both rounds: an item that does not apply is disabled, not left
            // out, so the indexes below stay valid.
            ASSERT_EQ (list.getNumItems(), 4);
            const auto& item = list.getItemButton (1)->getItem();
            EXPECT_EQ (item.text, "REMOVE AUTOMATION");
            EXPECT_EQ (item.enabled, withLane);
            // Without a MIDI learn to start, MAP MIDI would do nothing.
            const auto& mapMidi = list.getItemButton (2)->getItem();
            EXPECT_EQ (mapMidi.text, "MAP MIDI");
            EXPECT_EQ (mapMidi.enabled, learnAvailable);
            // Closed so that the next round's right click opens a menu built from the changed
            // flags.
            overlay.dismiss();
        }
    }

    TEST (InsertEffectKnobPanel, ANewCompShowsFiveKnobsWithTheirTextsInTheirColumns)
    {
        ui::ThemeSettings theme;
        CompressorEffectModal panel (theme);
        panel.setBounds (18, 84, 524, 276); // the panel area of a 560 x 372 content
        panel.configure (Type::comp, domain::defaultInsertEffectParameters (Type::comp));

        ASSERT_EQ (panel.getVisibleKnobCount(), 5);
        const char* names[] = {"THRESHOLD", "RATIO", "ATTACK", "RELEASE", "GAIN"};
        // RATIO's default 0.3 (a float, a hair above) gives 1.5 + 8.5 v = 4.0500001: "4.1:1".
        const char* texts[] = {"0.0 dB", "4.1:1", "16.8 ms", "171.0 ms", "0.0 dB"};

        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ (panel.getLabel (i).getText(), names[i]);
            auto& knob = panel.getKnob (i);
            // Uses the formatter the panel gave the knob, so this checks configure() as well as
            // the text rules.
            EXPECT_EQ (knob.valueFormatter (knob.getValue()), texts[i]);
        }

        // In content coordinates: knob 0 at (18,165) 96 x 96, knob 4 at x 442, label 0 at (18,342,96,18).
        const auto origin = panel.getPosition();
        EXPECT_EQ (panel.getKnob (0).getBounds() + origin, juce::Rectangle<int> (18, 165, 96, 96));
        EXPECT_EQ (panel.getKnob (4).getX() + origin.x, 442);
        EXPECT_EQ (panel.getLabel (0).getBounds() + origin, juce::Rectangle<int> (18, 342, 96, 18));

        // The same modal class serves both compressor types, so the text must follow the
        // configured type. This panel gets no bounds, as texts do not need a layout.
        CompressorEffectModal drum (theme);
        drum.configure (Type::drumCompressor, domain::defaultInsertEffectParameters (Type::drumCompressor));
        EXPECT_EQ (drum.getKnob (0).valueFormatter (drum.getKnob (0).getValue()), "-18.0 dB");
    }

    TEST (InsertEffectKnobPanel, SyncLeavesTheDraggedKnobWhereTheMouseIs)
    {
        ui::ThemeSettings theme;
        FilterEffectModal panel (theme);
        panel.setBounds (0, 0, 524, 276);
        panel.configure (Type::filterLowPass, {1.0f, 0.0f, 0.0f, 0.0f, 0.0f});
        ASSERT_EQ (panel.getVisibleKnobCount(), 3);
        // A knob beyond the visible count can still be reached by its index; it is only hidden.
        EXPECT_FALSE (panel.getKnob (3).isVisible());
        EXPECT_EQ (panel.getKnob (0).valueFormatter (1.0f), "9.0 kHz");
        EXPECT_EQ (panel.getKnob (0).valueFormatter (0.0f), "220 Hz");
        panel.onValueChanged = [] (int, float) {};

        auto& dragged = panel.getKnob (1);
        test::pressAt (dragged, {40, 80});
        // The mouse stays down after this: 24 px up from 0.0 is 24 / 120 = 0.2, and the gesture
        // must still be open when the values are synced.
        test::dragAt (dragged, {40, 80}, {40, 56}); // to 0.2
        ASSERT_TRUE (dragged.isInGesture());

        // The first list holds the stored values, the second the automated ones where there are
        // any. Knob 0 takes 0.25 over 0.5, knob 2 has no automation and takes 0.1, and the held
        // knob ignores its 0.9.
        panel.syncValues ({0.5f, 0.9f, 0.1f, 0.0f, 0.0f},
                          {0.25f, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
        EXPECT_FLOAT_EQ (panel.getKnob (0).getValue(), 0.25f); // automated value wins
        EXPECT_FLOAT_EQ (dragged.getValue(), 0.2f);
        EXPECT_FLOAT_EQ (panel.getKnob (2).getValue(), 0.1f);
        test::releaseAt (dragged, {40, 56});
    }

    TEST (EffectModals, FamiliesAreDisjointAndLeaveFourTypesWithoutAModal)
    {
        // Goes through every type by number, so a newly added one is checked at once: it needs
        // exactly one family if it is available and none if it is not.
        for (int value = 0; value < domain::insertEffectTypeCount; ++value)
        {
            const auto type = static_cast<Type> (value);
            // Adding up the answers catches both errors: 0 means no family takes the type, 2 or
            // more that families overlap.
            const auto handled =
                int (FilterEffectModal::handlesType (type)) + int (EqualizerEffectModal::handlesType (type)) +
                int (CompressorEffectModal::handlesType (type)) + int (DelayEffectModal::handlesType (type)) +
                int (VinylSimEffectModal::handlesType (type)) + int (ReverbEffectModal::handlesType (type)) +
                int (ModulationEffectModal::handlesType (type));
            EXPECT_EQ (handled, domain::isAvailableInsertEffectType (type) ? 1 : 0) << value;
        }
    }
} // namespace
} // namespace qo::desktop::effects
