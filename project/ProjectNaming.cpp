/*
 * Turns project names into paths that are free on disk, and builds stamps from the clock and a
 * random generator. Package and archive names take the same route: the name is sanitised, then
 * numbered until a probe finds nothing there. Backup names count a hexadecimal time upwards
 * instead, while work folder names rely on their stamp and are not probed.
 */
#include "project/ProjectNaming.h"

#include <random>

#include <sys/stat.h>

namespace qo::project
{
namespace
{
    constexpr int maxSanitizedNameLength = 160;

    bool isKeptNameCharacter (juce::juce_wchar c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
               c == '_' || c == '(' || c == ')' || c == '.';
    }

    /** Anything at the name, a dangling link included, makes it taken. */
    bool isNameTaken (const juce::File& file)
    {
        struct stat info = {};
        // Any failure of lstat counts as free, a missing parent folder included.
        return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
    }

    juce::File firstFreeName (const juce::File& folder, const juce::String& projectName)
    {
        const auto name = sanitizeProjectName (projectName);
        auto candidate = folder.getChildFile (name + packageExtension);

        for (std::uint64_t n = 2; isNameTaken (candidate); ++n)
            candidate = folder.getChildFile (name + " (" + juce::String (n) + ")" + packageExtension);

        return candidate;
    }

    std::uint64_t currentTimeMilliseconds()
    {
        return (std::uint64_t)juce::Time::currentTimeMillis();
    }
} // namespace

std::uint64_t makeRandomValue()
{
    // Each thread seeds its own generator on first use, so no lock is needed.
    thread_local std::mt19937_64 generator = []
    {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        return std::mt19937_64 (seed);
    }();

    return generator();
}

juce::String toLowerHex (std::uint64_t value)
{
    static constexpr char digits[] = "0123456789abcdef";
    // Room for the 16 digits of a 64-bit value and the closing zero. Digits fill it from the end:
    // 0x2f puts 'f' at 15 and '2' at 14, where the text then starts.
    char buffer[17]{};
    int start = 16;

    do
    {
        buffer[--start] = digits[value & 0xf];
        value >>= 4;
    } while (value != 0);

    return juce::String (buffer + start);
}

juce::String makeTimeAndRandomStamp()
{
    return toLowerHex (currentTimeMilliseconds()) + "-" + toLowerHex (makeRandomValue());
}

juce::String sanitizeProjectName (const juce::String& projectName)
{
    // Separators are replaced before the filter, which would drop them: "AC/DC?" becomes "AC-DC?",
    // then "AC-DC".
    const auto replaced = projectName.trim().replaceCharacters (":/\\", "---");
    juce::String kept;

    for (auto p = replaced.getCharPointer(); ! p.isEmpty(); ++p)
        if (isKeptNameCharacter (*p))
            kept += *p;

    // Dropped characters can bare a space at either end ("? Song" leaves " Song"), and the cut can
    // end on one, hence both trims.
    kept = kept.trim().substring (0, maxSanitizedNameLength).trim();
    return kept.isEmpty() ? juce::String ("NEW PROJECT") : kept;
}

juce::File uniquePackageDirectory (const juce::File& folder, const juce::String& projectName)
{
    return firstFreeName (folder, projectName);
}

juce::File uniqueArchiveFile (const juce::File& folder, const juce::String& projectName)
{
    return firstFreeName (folder, projectName);
}

juce::File uniqueWorkDirectory (const juce::File& parent, const juce::String& stem)
{
    return parent.getChildFile (stem + "-" + makeTimeAndRandomStamp());
}

juce::String backupNamePrefix (const juce::File& packageDirectory)
{
    return packageDirectory.getFileName() + ".backup-";
}

juce::File backupDirectoryFor (const juce::File& packageDirectory)
{
    auto time = currentTimeMilliseconds();
    auto candidate = packageDirectory.getSiblingFile (backupNamePrefix (packageDirectory) + toLowerHex (time));

    // Counting up keeps the suffix pure hexadecimal: newestBackupOf skips other suffixes and takes
    // the highest value as the newest.
    while (isNameTaken (candidate))
        candidate = packageDirectory.getSiblingFile (backupNamePrefix (packageDirectory) + toLowerHex (++time));

    return candidate;
}

} // namespace qo::project
