/*
 * Connects the transfer server to the project layer by filling a record of functions the server
 * can call. The link types thus need no knowledge of the project functions behind them. The
 * application's environment is the process's own one with these services put in.
 */
#include "desktop/settings/PhoneTransferEnvironment.h"

#include "project/ProjectFolders.h"
#include "project/ProjectImportDispatcher.h"
#include "project/ProjectNaming.h"

namespace qo::desktop
{

link::TransferProjectServices makeProjectTransferServices()
{
    link::TransferProjectServices services;
    services.operationsFolder = project::projectOperationsDirectory();
    services.createPrivateFolder = [] (const juce::File& folder) { return project::createPrivateDirectory (folder); };
    services.sanitizeProjectName = [] (const juce::String& name) { return project::sanitizeProjectName (name); };
    services.freeBytes = [] (const juce::File& folder) { return folder.getBytesFreeOnVolume(); };
    // On the transfer server's thread: the import touches no state of the open project.
    services.importPackage = [] (const juce::File& path)
    {
        // The outcome is copied field by field into the link layer's type, its texts decoded as
        // UTF-8. A failed import is reported through `succeeded`, the message and the error code.
        const auto outcome = project::importProjectFromPath (path);
        link::TransferImportOutcome result;
        result.succeeded = outcome.succeeded;
        result.package = outcome.packageDirectory;
        result.message = juce::String::fromUTF8 (outcome.message.c_str());
        result.errorCode = juce::String::fromUTF8 (outcome.errorCode.c_str());
        return result;
    };
    return services;
}

link::TransferServerEnvironment makeApplicationTransferEnvironment()
{
    auto environment = link::TransferServerEnvironment::forProcess();
    // Only the project part is replaced; the rest stays as `forProcess` made it.
    environment.project = makeProjectTransferServices();
    return environment;
}

} // namespace qo::desktop
