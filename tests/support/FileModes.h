#pragma once

#include <juce_core/juce_core.h>

#include <sys/stat.h>

namespace qo::test
{

/**
    The permission bits of the entry at `file` (0600 for a file only its owner may read or
    write), or -1 when it cannot be examined (it does not exist). A symbolic link is not
    followed: its own bits (0777 on Linux) are given, so a link where a private file or
    folder belongs fails a check of its mode.
*/
inline int permissionBits (const juce::File& file)
{
    struct stat info = {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? static_cast<int> (info.st_mode & 0777) : -1;
}

} // namespace qo::test
