/*
 * Redirects the process's home folders into a private temporary tree by rewriting environment
 * variables. Two paths are kept: the root, set once and deleted at exit, and the current home,
 * which starts at the root and then moves to folders below it. The root must be installed before a
 * move, because the new home is built from it.
 */
#include "tests/support/TestHome.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace qo::test
{
namespace
{
    std::filesystem::path& homeStorage()
    {
        static std::filesystem::path home;
        return home;
    }

    std::filesystem::path& rootStorage()
    {
        static std::filesystem::path root;
        return root;
    }

    void removeTemporaryHome()
    {
        // With an error code, a removal that fails at exit is ignored instead of throwing.
        std::error_code ignored;
        std::filesystem::remove_all (rootStorage(), ignored);
    }

    void pointHomeAt (const std::filesystem::path& home)
    {
        const auto set = [] (const char* name, const std::filesystem::path& path)
        {
            std::filesystem::create_directories (path);
            ::setenv (name, path.c_str(), 1);
        };

        set ("HOME", home);
        set ("XDG_CONFIG_HOME", home / ".config");
        set ("XDG_CACHE_HOME", home / ".cache");
        set ("XDG_DATA_HOME", home / ".local" / "share");
        set ("XDG_DOCUMENTS_DIR", home / "Documents");
        set ("TMPDIR", home / "tmp");
        homeStorage() = home;
    }

} // namespace

void installTemporaryHome()
{
    if (! rootStorage().empty())
        return;

    // Resolved before TMPDIR is changed below, so the root does not depend on the redirected
    // value.
    const auto base = std::filesystem::temp_directory_path() / "qo-studio-test-XXXXXX";
    std::string pattern = base.string();
    // mkdtemp overwrites the trailing X characters in place, so it needs a writable,
    // null-terminated copy.
    std::vector<char> buffer (pattern.begin(), pattern.end());
    buffer.push_back ('\0');

    // mkdtemp makes the folder with mode 0700 under an unpredictable name.
    if (::mkdtemp (buffer.data()) == nullptr)
        throw std::runtime_error ("cannot create a temporary home folder");

    rootStorage() = std::filesystem::path (buffer.data());
    pointHomeAt (rootStorage());

    // The root's static path was constructed before this registration, so the handler runs before
    // that path is destroyed.
    std::atexit (removeTemporaryHome);
}

void moveTemporaryHomeTo (const std::string& folderName)
{
    pointHomeAt (rootStorage() / "tests" / folderName);
}

const std::filesystem::path& temporaryHome()
{
    return homeStorage();
}

} // namespace qo::test
