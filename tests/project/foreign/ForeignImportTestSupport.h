#pragma once

#include "project/PackageDirectoryOperations.h"
#include "project/ProjectFolders.h"
#include "project/ProjectOperationOutcome.h"
#include "tests/project/PackageTestSupport.h"

#include <juce_core/juce_core.h>

#include <map>
#include <string>
#include <vector>

/*
    What the foreign import tests share: an empty project library and
    operations folder before and after each test, and readers of what an
    import left behind.
*/
namespace qo::project::test
{

class CleanImportFolders
{
public:
    CleanImportFolders() { clear(); }
    ~CleanImportFolders() { clear(); }

    static void clear()
    {
        deleteRecursively (projectLibraryDirectory());
        deleteRecursively (projectOperationsDirectory());
    }

    /** The packages in the library, sorted. */
    static std::vector<std::string> libraryNames()
    {
        return projectLibraryDirectory().isDirectory() ? entryNames (projectLibraryDirectory())
                                                       : std::vector<std::string>{};
    }

    /** True when no work folder is left in the operations folder. */
    static bool noWorkFolderLeft()
    {
        return ! projectOperationsDirectory().isDirectory() || entryNames (projectOperationsDirectory()).empty();
    }

    ScratchFolder scratch;
};

/** The imported project's sequencer state document. */
inline juce::var sequencerStateOf (const ProjectOperationOutcome& outcome)
{
    return juce::JSON::parse (juce::String::fromUTF8 (outcome.project.sequencerStateJson().c_str()));
}

/** The sequencer state of the project's text. */
inline juce::var parseState (const std::string& text)
{
    return juce::JSON::parse (juce::String::fromUTF8 (text.c_str()));
}

/** The names of the files in the package's "assets", sorted. */
inline std::vector<std::string> assetNames (const juce::File& package)
{
    return entryNames (package.getChildFile ("assets"));
}

} // namespace qo::project::test
