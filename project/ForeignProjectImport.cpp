/*
 * Joins each foreign format's reader and converter into one import and runs it inside the shared
 * transaction. The function handed to `runForeignImport` receives the transaction's folders, reads
 * the foreign file under `limits` into a value of that format, and converts this value into the
 * staging package. The converter's result goes back to the transaction, whose outcome is the
 * importer's own.
 */
#include "project/ForeignProjectImport.h"

#include "project/ProjectNaming.h"
#include "project/foreign/EspiProjectConverter.h"
#include "project/foreign/EspiProjectReader.h"
#include "project/foreign/ForeignImportTransaction.h"
#include "project/foreign/KoalaProjectConverter.h"
#include "project/foreign/KoalaProjectReader.h"
#include "project/foreign/OstraProjectConverter.h"
#include "project/foreign/OstraProjectReader.h"

namespace qo::project
{

ProjectOperationOutcome importEspiProject (const juce::File& file, const ForeignImportLimits& limits)
{
    return runForeignImport (espiImportFormat,
                             [&] (const ForeignImportFolders& folders)
                             {
                                 BoundedZipArchive archive (file, limits.zip);
                                 // This reader is given the scratch folder as well; the converter
                                 // then works from the value read and does not see the archive.
                                 const auto espi = readEspiProject (archive, folders.scratch, limits.maxJsonEntryBytes);
                                 return convertEspiProject (espi,
                                                            sanitizeProjectName (file.getFileNameWithoutExtension()),
                                                            folders.stagingPackage);
                             });
}

ProjectOperationOutcome importKoalaProject (const juce::File& file, const ForeignImportLimits& limits)
{
    return runForeignImport (
        koalaImportFormat,
        [&] (const ForeignImportFolders& folders)
        {
            // The archive has to outlive the reading: the converter below takes it too, next to
            // the value read from it.
            BoundedZipArchive archive (file, limits.zip);
            const auto koala = readKoalaProject (archive, limits.maxJsonEntryBytes);
            // The name stored in the project wins, and the file's name stands in when it is empty.
            // Either one passes through `sanitizeProjectName`.
            const auto name = koala.projectName.isNotEmpty() ? koala.projectName : file.getFileNameWithoutExtension();
            return convertKoalaProject (koala, archive, sanitizeProjectName (name), folders.stagingPackage);
        });
}

ProjectOperationOutcome importOstraProject (const juce::File& file, const ForeignImportLimits& limits)
{
    return runForeignImport (ostraImportFormat,
                             [&] (const ForeignImportFolders& folders)
                             {
                                 // Read straight from the file, not through a zip archive, so a
                                 // byte limit of its own applies instead of `limits.zip`.
                                 const auto state = readOstraProjectState (file, limits.maxOstraFileBytes);
                                 return convertOstraProject (state,
                                                             sanitizeProjectName (file.getFileNameWithoutExtension()),
                                                             folders.stagingPackage);
                             });
}

} // namespace qo::project
