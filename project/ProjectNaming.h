#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/*
    Names on disk: package and archive names made from project names, work
    folders, backup folders and the time-and-random stamps they carry.

    Unique names are found by probing the file system, so two operations that
    probe the same folder at the same moment can choose the same name; the
    later one then fails when it moves its result into place. Any thread.
*/
namespace qo::project
{

/** The extension of packages and portable archives. */
inline constexpr const char* packageExtension = ".qostudio";

/** A random 64-bit value. Safe on any thread, unlike juce::Random::getSystemRandom, which
    the message thread and the session's job thread would otherwise share without a lock. */
std::uint64_t makeRandomValue();

/** Lower-case hexadecimal without leading zeros ("0" for 0). */
juce::String toLowerHex (std::uint64_t value);

/** T "-" R: the current time in milliseconds since 1970 and a random 64-bit value, both in
    lower-case hexadecimal. Names made in the same millisecond differ by R. */
juce::String makeTimeAndRandomStamp();

/**
    A project name as a folder name: trimmed; ":", "/" and "\" become "-"; only a-z, A-Z, 0-9,
    space, "-", "_", "(", ")" and "." are kept; trimmed again and cut to 160 characters so that
    the work and backup names made from it stay within the file system's name limit; an empty
    result becomes "NEW PROJECT".
*/
juce::String sanitizeProjectName (const juce::String& projectName);

/** folder/(name + ".qostudio"), or folder/(name + " (n).qostudio") with the first n from 2 whose
    name nothing (file or folder) holds yet; name = the sanitised project name. Creates nothing. */
juce::File uniquePackageDirectory (const juce::File& folder, const juce::String& projectName);

/** The same rule for the file of a portable archive. */
juce::File uniqueArchiveFile (const juce::File& folder, const juce::String& projectName);

/** parent/(stem "-" T "-" R); not created. */
juce::File uniqueWorkDirectory (const juce::File& parent, const juce::String& stem);

/** The sibling that holds a package while a save replaces it: the package's full name,
    ".backup-" and T (T counted up past any name already taken). Not created. */
juce::File backupDirectoryFor (const juce::File& packageDirectory);

/** The text that starts the name of every backup of the package: its name and ".backup-". */
juce::String backupNamePrefix (const juce::File& packageDirectory);

} // namespace qo::project
