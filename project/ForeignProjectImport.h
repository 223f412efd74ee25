#pragma once

#include "project/ProjectOperationOutcome.h"
#include "project/foreign/ForeignImportLimits.h"

#include <juce_core/juce_core.h>

/*
    The importers of the three foreign project formats (".espi", ".koala",
    ".ostra"). Each turns one foreign file into a new package in the project
    library, loaded and validated as if the user had opened it, and reports it
    with operation "load" and the message "<format> project imported.";
    `importProjectFromPath` reaches them for an existing regular file with the
    matching extension. The files come from other programs and other
    machines: everything in them is bounded by `limits` before it is read.

    A failure ("espi-import-failed", "koala-import-failed",
    "ostra-import-failed" with the reason, or the transaction's own codes)
    leaves the library as it was and no work folder behind.

    No shared state, never throws; the caller's thread (the message thread for
    the session, the phone transfer service's own thread), two at once
    included.
*/
namespace qo::project
{

ProjectOperationOutcome importEspiProject (const juce::File& file, const ForeignImportLimits& limits = {});

ProjectOperationOutcome importKoalaProject (const juce::File& file, const ForeignImportLimits& limits = {});

ProjectOperationOutcome importOstraProject (const juce::File& file, const ForeignImportLimits& limits = {});

} // namespace qo::project
