#pragma once

#include "project/ProjectOperationOutcome.h"

#include <juce_core/juce_core.h>

/*
    The importers of the three foreign project formats (".espi", ".koala",
    ".ostra"). Each turns one foreign file into a new package in the project
    library and reports it with operation "load"; `importProjectFromPath`
    reaches them for an existing regular file with the matching extension.

    None of the formats is readable yet: each importer reports its format's
    failure code ("espi-import-failed", "koala-import-failed",
    "ostra-import-failed") and touches nothing.

    No state, never throws; the caller's thread.
*/
namespace qo::project
{

ProjectOperationOutcome importEspiProject (const juce::File& file);

ProjectOperationOutcome importKoalaProject (const juce::File& file);

ProjectOperationOutcome importOstraProject (const juce::File& file);

} // namespace qo::project
