#pragma once

#include <filesystem>
#include <string>

namespace qo::test
{

/**
    Creates a private (0700) temporary folder and points HOME,
    XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_DATA_HOME and XDG_DOCUMENTS_DIR at
    folders inside it, so nothing a test does can reach the user's own
    settings, caches or projects. Call once, first thing in main; the folder
    is removed at exit.
*/
void installTemporaryHome();

/**
    From now on each test starts with a home of its own: a new folder under
    the one `installTemporaryHome` made, with HOME and the XDG folders
    pointed into it as there. Tests of one program run in one process, so
    without this what one test saved (settings, projects, caches) would be
    found by the next. Call after `installTemporaryHome`, once the test
    framework is initialised.
*/
void giveEachTestAHomeOfItsOwn();

/** Points HOME and the XDG folders into a new folder of that name under the one
    `installTemporaryHome` made (what each test gets; without the test framework, so that
    benchmarks and fuzzers can link the home alone). */
void moveTemporaryHomeTo (const std::string& folderName);

/** The home of the running test (or the one `installTemporaryHome` made, outside a test). */
const std::filesystem::path& temporaryHome();

} // namespace qo::test
