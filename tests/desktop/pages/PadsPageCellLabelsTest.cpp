/*
 * The test builds a pad grid for each window size, using the pad area that the application's
 * window layout gives, and goes through the modes cell by cell. Cells with a value label must show
 * it unshortened, and cells with only a pad must show the number and the whole or properly marked
 * name. The source pads have to be set before the modes are walked, because chords, levels and
 * slices take their content from them.
 */
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "tests/desktop/app/ApplicationWindowPlaces.h"
#include "ui/pads/PadCellTables.h"
#include "ui/pads/PadGridComponent.h"
#include "ui/pads/PadGridLayout.h"
#include "ui/pads/PadMode.h"
#include "ui/pads/PadTimelineRenderDrag.h"
#include "ui/text/FittedText.h"

#include <gtest/gtest.h>

// Every cell text of every pads-page mode, at the cell size of the application's first window
// on a 1280 x 1024 screen and at its smallest window (900 x 600): a value label (VEL 102, C3
// SUS4, a note, a slice number) is shown whole, and a pad name too long for its cell ends with
// an ellipsis instead of losing its end unseen.

using namespace qo;
using qo::ui::PadMode;

namespace
{
// Pads are counted from 1 here, all in group 1, while the grid's cells are counted from 0.
domain::PadTrackId pad (int number)
{
    return domain::PadTrackId::fromGroupAndPad (1, static_cast<std::uint16_t> (number));
}

// Describes a sample without writing an audio file. The cues divide it evenly as fractions of its
// length: with 16 cues they lie at 0, 0.0625 and so on up to 0.9375. The count must fit the chop's
// array of cue positions.
domain::AudioSampleSource choppedSample (int cueCount)
{
    domain::AudioSampleSource sample;
    sample.asset.assetId = "asset-loop";
    sample.asset.packageRelativeAssetPath = "assets/loop.wav";
    sample.asset.displayName = "loop";
    sample.metadata = {48000.0, 1, 48000, 1.0};
    sample.chop.cueCount = cueCount;

    for (int cue = 0; cue < cueCount; ++cue)
        sample.chop.cuePositionsNormalized[static_cast<size_t> (cue)] = cue / static_cast<double> (cueCount);

    return sample;
}

/** Whether `shown` is `full`, or a start of it ending in the ellipsis with no number cut. */
bool isWholeOrMarkedStart (const juce::String& shown, const juce::String& full)
{
    if (shown == full)
        return true;

    if (! shown.endsWith (ui::fittedTextEllipsis))
        return false;

    // For the full name "Pad 12", a shown "Pad 1" plus ellipsis is refused: the kept part ends in
    // a digit and the next character is one too, so it would read as another pad. "Pad" plus
    // ellipsis passes. When nothing follows the kept part, next is empty and the digit test is
    // skipped.
    const auto kept = shown.dropLastCharacters (ui::fittedTextEllipsis.length());
    const auto next = full.substring (kept.length(), kept.length() + 1);
    const auto cutsNumber = kept.isNotEmpty() && juce::CharacterFunctions::isDigit (kept.getLastCharacter()) &&
                            next.isNotEmpty() && juce::CharacterFunctions::isDigit (next[0]);
    return full.startsWith (kept) && ! cutsNumber;
}
} // namespace

TEST (PadsPageCellLabels, EveryModeShowsWholeValuesAtTheDefaultAndSmallestCellSizes)
{
    runtime::ProjectSession session{domain::makeNewProjectWithEightGroups()};
    ASSERT_TRUE (session.setPadAudioSampleSource (pad (1), choppedSample (16)));
    // One name is too long for its cell at both sizes, the other is a short one for comparison.
    ASSERT_TRUE (session.renamePad (pad (1), "drumloop long name"));
    ASSERT_TRUE (session.renamePad (pad (2), "drumloop"));
    ui::ThemeSettings theme;

    const struct
    {
        const char* what;
        juce::Rectangle<int> window;
    } sizes[] = {{"default window", {0, 0, 1280, 1024}}, {"smallest window", {0, 0, 900, 600}}};

    for (const auto& size : sizes)
    {
        test::WindowPlaces places;
        places.window = size.window;
        const auto gridArea = places.padsPage().padGridArea;
        // Used only in the trace text, so that a failure tells how wide the cells were.
        const auto cellWidth = ui::computePadGridLayout (gridArea.withZeroOrigin(), false).cellWidth;

        ui::PadGridComponent grid (theme, session, ui::PadInteractionPlatform::desktop);
        grid.setBounds (gridArea.withZeroOrigin());
        // One pad serves as the source for all three modes. It is the pad with the 16 cues, so the
        // slice cells have something to number.
        grid.setSliceSourcePad (pad (1));
        grid.setChordSourcePad (pad (1));
        grid.setLevelSourcePad (pad (1));

        for (const auto mode : {PadMode::pads, PadMode::notes, PadMode::chords, PadMode::levels, PadMode::slices})
        {
            grid.setMode (mode);

            // Slices are walked in banks 1 and 4, which covers low and high slice numbers. The
            // other modes need one pass, with the bank left at 1.
            for (const auto bank : mode == PadMode::slices ? std::vector<int>{1, 4} : std::vector<int>{1})
            {
                grid.setSliceBank (bank);

                for (int index = 0; index < ui::padCellCount; ++index)
                {
                    auto& cell = grid.getCell (index);
                    const auto shown = cell.getShownTexts();
                    const auto label = cell.getLabel();
                    const auto context = juce::String (size.what) + " (cell " + juce::String (cellWidth) + " px), " +
                                         ui::padModeLabel (static_cast<int> (mode)) + " bank " + juce::String (bank) +
                                         ", cell " + juce::String (index);
                    SCOPED_TRACE (context.toStdString());

                    // A label takes precedence over the pad: it must stand in the number text, and
                    // also in the name text when that is shown. A cell with neither a label nor a
                    // pad is not checked.
                    if (label.isNotEmpty())
                    {
                        EXPECT_EQ (shown.number.text, label) << "a value is shown whole";

                        if (shown.nameShown)
                        {
                            EXPECT_EQ (shown.name.text, label);
                        }
                    }
                    else if (const auto* padTrack = cell.getPadTrack())
                    {
                        EXPECT_EQ (shown.number.text, ui::padNumberText (*padTrack));
                        EXPECT_TRUE (isWholeOrMarkedStart (shown.name.text, juce::String (padTrack->name())))
                            << "\"" << shown.name.text << "\" for \"" << padTrack->name() << "\"";
                    }
                }
            }
        }

        // The loop would also accept names that were never shortened. This last look at the first
        // cell makes sure that its long name really is cut and marked at each size.
        grid.setMode (PadMode::pads);
        const auto longName = grid.getCell (0).getShownTexts().name;
        EXPECT_TRUE (longName.shortened) << size.what;
        EXPECT_TRUE (longName.text.endsWith (ui::fittedTextEllipsis)) << size.what;
    }
}
