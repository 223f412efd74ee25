#pragma once

#include <filesystem>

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

/** The folder made by `installTemporaryHome`. */
const std::filesystem::path& temporaryHome();

} // namespace qo::test
