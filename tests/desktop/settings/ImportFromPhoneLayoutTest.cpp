/*
 * Compares the panel's rectangles, rows, cards and footer with literal results, without creating a
 * component or a server. The text tests fill a transfer state field by field and ask for the rows
 * again after each stage, so later expectations depend on the fields set earlier. Two small
 * helpers reduce a row list to its labels or to one value.
 */
#include "desktop/settings/ImportFromPhoneLayout.h"

#include <gtest/gtest.h>

// The import-from-phone panel's arithmetic and texts against worked numbers.

using namespace qo::desktop;
using qo::link::QOProjectTransferServerState;

namespace
{
juce::StringArray labelsOf (const std::vector<ImportFromPhoneRow>& rows)
{
    juce::StringArray labels;

    for (const auto& row : rows)
        labels.add (row.label);

    return labels;
}

// Returns the first match. "(absent)" separates a row that is not there from a row that is there
// but shows "-".
juce::String valueOf (const std::vector<ImportFromPhoneRow>& rows, const juce::String& label)
{
    for (const auto& row : rows)
        if (row.label == label)
            return row.value;

    return "(absent)";
}
} // namespace

TEST (ImportFromPhoneLayout, At800By700TheBoxAndButtonsSitWhereTheyShould)
{
    // The box is centred, and its inner area is 18 px narrower at each side and 16 px shorter at
    // top and bottom. Buttons are placed from the right: REJECT starts at 682 - 96 = 586 and
    // IMPORT at 586 - 10 - 104 = 472. The page area runs from 128 to 602, 14 px above the buttons.
    const auto layout = computeImportFromPhoneLayout (800, 700);
    EXPECT_EQ (layout.box, juce::Rectangle<int> (100, 30, 600, 640));
    EXPECT_EQ (layout.inner, juce::Rectangle<int> (118, 46, 564, 608));
    EXPECT_EQ (layout.titleRow, juce::Rectangle<int> (118, 46, 564, 28));
    EXPECT_EQ (layout.closeButton, juce::Rectangle<int> (642, 46, 40, 28));
    EXPECT_EQ (layout.pageSelector, juce::Rectangle<int> (118, 80, 564, 32));
    EXPECT_EQ (layout.rejectButton, juce::Rectangle<int> (586, 616, 96, 38));
    EXPECT_EQ (layout.importButton, juce::Rectangle<int> (472, 616, 104, 38));
    EXPECT_EQ (layout.pageArea, juce::Rectangle<int> (118, 128, 564, 474));
}

TEST (ImportFromPhoneLayout, ASmallAreaCutsEverySizeToWhatIsLeft)
{
    // The box keeps an 18 px margin, leaving 24 px of height. The inner padding needs 32, so the
    // inner height stops at 0 instead of going negative.
    const auto tiny = computeImportFromPhoneLayout (100, 60);
    EXPECT_EQ (tiny.box, juce::Rectangle<int> (18, 18, 64, 24));
    EXPECT_EQ (tiny.inner.getHeight(), 0);
    EXPECT_TRUE (tiny.pageArea.isEmpty());
    EXPECT_GE (tiny.importButton.getWidth(), 0);

    // REJECT takes its full width first: 128 - 96 - 10 leaves 22 px for IMPORT.
    const auto narrow = computeImportFromPhoneLayout (200, 700);
    EXPECT_EQ (narrow.inner.getWidth(), 128);
    EXPECT_EQ (narrow.rejectButton.getWidth(), 96);
    EXPECT_EQ (narrow.importButton.getWidth(), 22);
}

TEST (ImportFromPhoneLayout, ProgressRowsAppearOnlyWithSomethingToShow)
{
    // A fresh state has no total, so the percentage cannot be computed and the row shows "-".
    QOProjectTransferServerState state;
    EXPECT_EQ (labelsOf (importFromPhoneProgressRows (state)).joinIntoString (","), "PROGRESS");
    EXPECT_EQ (valueOf (importFromPhoneProgressRows (state), "PROGRESS"), "-") << "no division by zero";

    state.receivedBytes = 512;
    state.totalBytes = 2048;
    // Chunk 0 is a real acknowledgement and gets its row. The fresh state above showed none, so
    // its default must be distinguishable from 0.
    state.lastAckedChunk = 0;
    EXPECT_EQ (valueOf (importFromPhoneProgressRows (state), "PROGRESS"), "512 / 2048 bytes  25.0%");
    EXPECT_EQ (valueOf (importFromPhoneProgressRows (state), "LAST ACK"), "0");
    EXPECT_EQ (valueOf (importFromPhoneProgressRows (state), "COMMITTED"), "(absent)");

    state.resumeAvailable = true;
    state.resumeStatus = "Resume available";
    state.resumeExpiresAt = "2026-01-01T12:30:00.000Z";
    state.manifest.projectName = "Phone Song";
    state.transferId = "0123456789abcdef";
    // Once resume and project details are set, COMMITTED appears even at 0, and FILES shows "-"
    // until a file count is known. The 16-character transfer id is cut to its first 12.
    const auto rows = importFromPhoneProgressRows (state);
    EXPECT_EQ (labelsOf (rows).joinIntoString (","),
               "PROGRESS,COMMITTED,LAST ACK,RESUME,EXPIRES,PROJECT,TRANSFER,FILES");
    EXPECT_EQ (valueOf (rows, "COMMITTED"), "0");
    EXPECT_EQ (valueOf (rows, "TRANSFER"), "0123456789ab");
    EXPECT_EQ (valueOf (rows, "FILES"), "-");
    // Row 5 is PROJECT, where a gap separates the project's details from the progress and resume
    // rows above.
    EXPECT_TRUE (rows[5].gapBefore);

    state.manifest.fileCount = 12;
    state.transferId.clear();
    EXPECT_EQ (valueOf (importFromPhoneProgressRows (state), "FILES"), "12");
    EXPECT_EQ (valueOf (importFromPhoneProgressRows (state), "TRANSFER"), "(absent)");
}

TEST (ImportFromPhoneLayout, CardsStatusesCodeAndFooterFallBackAsShown)
{
    QOProjectTransferServerState state;
    // An empty code is shown as EXPIRED. The code is text rather than a number, so the leading
    // zeros of "004211" survive.
    EXPECT_EQ (shownPairingCode (state), "EXPIRED");
    state.pairingCode = "004211";
    EXPECT_EQ (shownPairingCode (state), "004211");

    // The flag chooses between the manual page's address and port and the automatic page's
    // discovery and service. Unset values get a placeholder so that a card is not left blank.
    const auto manual = importFromPhoneCards (state, false);
    EXPECT_EQ (manual[0].label + "=" + manual[0].value, "DESKTOP IP=0.0.0.0");
    EXPECT_EQ (manual[1].label + "=" + manual[1].value, "PORT=-");
    state.port = 49321;
    EXPECT_EQ (importFromPhoneCards (state, false)[1].value, "49321");

    const auto automatic = importFromPhoneCards (state, true);
    EXPECT_EQ (automatic[0].label + "=" + automatic[0].value, "AUTO DISCOVERY=Discovery idle");
    EXPECT_EQ (automatic[1].label + "=" + automatic[1].value, "SERVICE=-");

    // The DEVICE row belongs to the automatic page only; the other four are common to both.
    EXPECT_EQ (labelsOf (importFromPhoneStatusRows (state, true)).joinIntoString (","),
               "SERVER,SECURE,PROTO,CONNECTION,DEVICE");
    EXPECT_EQ (labelsOf (importFromPhoneStatusRows (state, false)).joinIntoString (","),
               "SERVER,SECURE,PROTO,CONNECTION");
    EXPECT_EQ (valueOf (importFromPhoneStatusRows (state, true), "SECURE"), "Secure server ready");
    EXPECT_EQ (valueOf (importFromPhoneStatusRows (state, true), "DEVICE"), "-");
    // Written out in full, so a change to any of these protocol numbers has to be made here too.
    EXPECT_EQ (valueOf (importFromPhoneStatusRows (state, true), "PROTO"), "2 / transfer=4 / secure=1");

    EXPECT_EQ (importFromPhoneFooter (state).text, "");
    state.discoveryDetail = "Use manual IP and port if this desktop is not listed.";
    EXPECT_FALSE (importFromPhoneFooter (state).isError);
    // Both texts are set now, and the error wins over the discovery hint.
    state.errorMessage = "Not enough disk space.";
    EXPECT_EQ (importFromPhoneFooter (state).text, "Not enough disk space.");
    EXPECT_TRUE (importFromPhoneFooter (state).isError);
}
