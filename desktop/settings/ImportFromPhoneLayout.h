#pragma once

#include "link/server/QOProjectTransferServerState.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

/*
    The import-from-phone panel's arithmetic and texts, as pure functions of
    its size and of the server state it shows, so they are tested against
    numbers instead of pixels. Any thread.
*/
namespace qo::desktop
{

/** Over an area of W x H: the box min(W - 36, 600) x min(H - 36, 640) centred; inside it, 18 px
    in from the left and right and 16 px from the top, the title row (28 high), the close button
    at its right end (40 wide), the page selector 6 px below (32 high), the button row at the
    inner area's bottom (38 high) with REJECT (96 wide) at its right end and IMPORT (104 wide)
    10 px to its left, and the page area from 42 + 12 px below the title row down to 52 px above
    the inner area's bottom. Every size is cut to what is left. */
struct ImportFromPhoneLayout
{
    juce::Rectangle<int> box, inner, titleRow, closeButton, pageSelector, rejectButton, importButton, pageArea;
};

ImportFromPhoneLayout computeImportFromPhoneLayout (int width, int height);

/** One labelled line of the panel. */
struct ImportFromPhoneRow
{
    juce::String label;
    juce::String value;
    /** A 6 px gap above it (the project block). */
    bool gapBefore = false;
};

/** The pairing code, or "EXPIRED" when it is empty. */
juce::String shownPairingCode (const link::QOProjectTransferServerState& state);

/** SERVER, SECURE, PROTO, CONNECTION and (on the AUTO page only) DEVICE. */
std::vector<ImportFromPhoneRow> importFromPhoneStatusRows (const link::QOProjectTransferServerState& state,
                                                           bool autoPage);

/** PROGRESS always, then COMMITTED, LAST ACK, RESUME, EXPIRES, PROJECT, TRANSFER and FILES when
    there is something to show. */
std::vector<ImportFromPhoneRow> importFromPhoneProgressRows (const link::QOProjectTransferServerState& state);

/** The two cards of a page: AUTO DISCOVERY and SERVICE, or DESKTOP IP and PORT. */
std::vector<ImportFromPhoneRow> importFromPhoneCards (const link::QOProjectTransferServerState& state, bool autoPage);

/** The footer: the error in accent, else the discovery detail; empty when neither. */
struct ImportFromPhoneFooter
{
    juce::String text;
    bool isError = false;
};

ImportFromPhoneFooter importFromPhoneFooter (const link::QOProjectTransferServerState& state);

} // namespace qo::desktop
