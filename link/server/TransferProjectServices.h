#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

/*
    What the transfer server asks of the project storage it hands packages to:
    where work files go, how a private folder is made, how a project name
    becomes a file name, and the import itself. The application fills it from
    its project layer (the transfer layer links no project code); tests fill it
    with their own folders and, where the import is not the point, their own
    importer. Every function is called on the server thread, the folder ones
    also from `start` and `stop` on the owner's thread.
*/
namespace qo::link
{

/** What an import gave: the new package, or a message and an error code. */
struct TransferImportOutcome
{
    bool succeeded = false;
    juce::File package;
    juce::String message;
    juce::String errorCode;
};

struct TransferProjectServices
{
    /** The folder of work files; "QO Studio Transfers" inside it holds the transfer folders. */
    juce::File operationsFolder;
    /** Creates the folder and its missing parents closed to other users; whether it is a folder after. */
    std::function<bool (const juce::File&)> createPrivateFolder;
    /** A project name made safe as a file name. */
    std::function<juce::String (const juce::String&)> sanitizeProjectName;
    /** Imports the received file into the project library. */
    std::function<TransferImportOutcome (const juce::File&)> importPackage;
    /** Free bytes on the volume of a folder; 0 when unknown (the transfer then goes on). */
    std::function<std::int64_t (const juce::File&)> freeBytes;
};

} // namespace qo::link
