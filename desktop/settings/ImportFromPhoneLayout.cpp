/*
 * Computes where the panel's parts lie and which texts its rows, cards and footer show. The layout
 * works by cutting strips off rectangles, each strip limited to what is left, so a small window
 * gives empty parts instead of negative sizes. The text functions read only the server state and
 * the page flag passed in, and replace some missing values with a dash or a fixed text.
 */
#include "desktop/settings/ImportFromPhoneLayout.h"

#include <algorithm>

namespace qo::desktop
{
namespace
{
    juce::String orDash (const juce::String& text)
    {
        return text.isNotEmpty() ? text : juce::String ("-");
    }

    juce::String count (std::uint64_t value)
    {
        return juce::String (static_cast<juce::int64> (value));
    }
} // namespace

ImportFromPhoneLayout computeImportFromPhoneLayout (int width, int height)
{
    ImportFromPhoneLayout layout;
    // An area of 1000 x 800 gives a box of 600 x 640 at (200, 80). At 400 wide the margin decides
    // instead: the box is 364 wide and starts at x = 18.
    const auto boxWidth = std::max (0, std::min (width - 36, 600));
    const auto boxHeight = std::max (0, std::min (height - 36, 640));
    layout.box = {(width - boxWidth) / 2, (height - boxHeight) / 2, boxWidth, boxHeight};

    const auto innerWidth = std::max (0, boxWidth - 36);
    const auto innerHeight = std::max (0, boxHeight - 32);
    layout.inner = {layout.box.getX() + 18, layout.box.getY() + 16, innerWidth, innerHeight};

    // `rest` is what remains below the rows taken so far; its height later limits the button row.
    auto rest = layout.inner;
    layout.titleRow = rest.removeFromTop (std::min (innerHeight, 28));
    layout.closeButton = layout.titleRow.withLeft (layout.titleRow.getRight() - std::min (innerWidth, 40));
    rest.removeFromTop (std::min (6, rest.getHeight()));
    layout.pageSelector = rest.removeFromTop (std::min (32, rest.getHeight()));

    // The row hangs from the inner bottom but is never higher than the space under the page
    // selector, so it cannot climb over it. In an inner width of 564, REJECT starts at 468 and
    // IMPORT at 354, both measured from the inner left edge.
    auto buttons = layout.inner.withTop (layout.inner.getBottom() - std::min (38, rest.getHeight()));
    layout.rejectButton = buttons.removeFromRight (std::min (buttons.getWidth(), 96));
    buttons.removeFromRight (std::min (10, buttons.getWidth()));
    layout.importButton = buttons.removeFromRight (std::min (buttons.getWidth(), 104));

    // Cut from the full inner area again, not from `rest`. The 52 at the bottom hold the 38 px
    // button row and a 14 px gap; the 42 hold the 6 px gap, the 32 px selector and 4 px more. An
    // inner height of 608 leaves 608 - 52 - 28 - 42 - 12 = 474.
    auto page = layout.inner;
    page.removeFromBottom (std::min (52, page.getHeight()));
    page.removeFromTop (std::min (28, page.getHeight()));
    page.removeFromTop (std::min (42, page.getHeight()));
    page.removeFromTop (std::min (12, page.getHeight()));
    layout.pageArea = page;
    return layout;
}

juce::String shownPairingCode (const link::QOProjectTransferServerState& state)
{
    return state.pairingCode.isNotEmpty() ? state.pairingCode : juce::String ("EXPIRED");
}

std::vector<ImportFromPhoneRow> importFromPhoneStatusRows (const link::QOProjectTransferServerState& state,
                                                           bool autoPage)
{
    std::vector<ImportFromPhoneRow> rows{
        {"SERVER", state.serverStatus},
        {"SECURE", state.secureStatus.isNotEmpty() ? state.secureStatus : juce::String ("Secure server ready")},
        {"PROTO", "2 / transfer=4 / secure=1"},
        {"CONNECTION", state.transferStatus},
    };

    if (autoPage)
        rows.push_back ({"DEVICE", orDash (state.clientDeviceName)});

    return rows;
}

std::vector<ImportFromPhoneRow> importFromPhoneProgressRows (const link::QOProjectTransferServerState& state)
{
    std::vector<ImportFromPhoneRow> rows;
    juce::String progress ("-");

    // The total is the divisor, so the dash stays until it is known. 512 of 2048 bytes reads "512
    // / 2048 bytes  25.0%".
    if (state.totalBytes > 0)
        progress = count (state.receivedBytes) + " / " + count (state.totalBytes) + " bytes  " +
                   juce::String (
                       static_cast<double> (state.receivedBytes) * 100.0 / static_cast<double> (state.totalBytes), 1) +
                   "%";

    rows.push_back ({"PROGRESS", progress});

    // A transfer that can be resumed shows its offset even when that is 0.
    if (state.committedOffset != 0 || state.resumeAvailable)
        rows.push_back ({"COMMITTED", count (state.committedOffset)});

    // Chunk 0 is a valid acknowledgement, so only a negative number hides the row.
    if (state.lastAckedChunk >= 0)
        rows.push_back ({"LAST ACK", juce::String (state.lastAckedChunk)});

    if (state.resumeStatus.isNotEmpty())
        rows.push_back ({"RESUME", state.resumeStatus});

    if (state.resumeExpiresAt.isNotEmpty())
        rows.push_back ({"EXPIRES", state.resumeExpiresAt});

    // The transfer id and file count appear only together with a project name. The `true` asks for
    // the gap that sets this block apart, and the id is cut to its first 12 characters.
    if (state.manifest.projectName.isNotEmpty())
    {
        rows.push_back ({"PROJECT", state.manifest.projectName, true});

        if (state.transferId.isNotEmpty())
            rows.push_back ({"TRANSFER", state.transferId.substring (0, 12)});

        rows.push_back (
            {"FILES", state.manifest.fileCount > 0 ? juce::String (state.manifest.fileCount) : juce::String ("-")});
    }

    return rows;
}

std::vector<ImportFromPhoneRow> importFromPhoneCards (const link::QOProjectTransferServerState& state, bool autoPage)
{
    // Both branches must return exactly two cards, because the panel's paint reads entries 0 and 1
    // without checking the size.
    if (autoPage)
        return {{"AUTO DISCOVERY",
                 state.discoveryStatus.isNotEmpty() ? state.discoveryStatus : juce::String ("Discovery idle")},
                {"SERVICE", orDash (state.serverName)}};

    return {{"DESKTOP IP", orDash (state.address)},
            {"PORT", state.port > 0 ? juce::String (state.port) : juce::String ("-")}};
}

ImportFromPhoneFooter importFromPhoneFooter (const link::QOProjectTransferServerState& state)
{
    // An error hides the discovery detail, as the footer has room for one text.
    if (state.errorMessage.isNotEmpty())
        return {state.errorMessage, true};

    return {state.discoveryDetail, false};
}

} // namespace qo::desktop
