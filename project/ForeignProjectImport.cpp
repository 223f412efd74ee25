#include "project/ForeignProjectImport.h"

namespace qo::project
{

ProjectOperationOutcome importEspiProject (const juce::File&)
{
    return ProjectOperationOutcome::failure ("load", "espi-import-failed",
                                             "Importing ESPI projects is not supported yet.");
}

ProjectOperationOutcome importKoalaProject (const juce::File&)
{
    return ProjectOperationOutcome::failure ("load", "koala-import-failed",
                                             "Importing Koala projects is not supported yet.");
}

ProjectOperationOutcome importOstraProject (const juce::File&)
{
    return ProjectOperationOutcome::failure ("load", "ostra-import-failed",
                                             "Importing OSTRA projects is not supported yet.");
}

} // namespace qo::project
