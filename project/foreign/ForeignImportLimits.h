#pragma once

#include "project/foreign/BoundedZipArchive.h"

#include <cstdint>

namespace qo::project
{

/**
    What a foreign project may make an import read, hold or write; past any of it the import
    fails with "<format> project is too large to import." before the part in question is read.
    Tests inject small values.
*/
struct ForeignImportLimits
{
    /** The archive of an ".espi" or ".koala" project. Samples stream to disk, so an entry may
        be as large as the zip format allows. */
    ZipReadLimits zip;
    /** One JSON document of such an archive, read whole and parsed in memory. */
    std::int64_t maxJsonEntryBytes = 16LL * 1024 * 1024;
    /** An ".ostra" file, read whole and parsed in memory (its samples are inside). */
    std::int64_t maxOstraFileBytes = 1024LL * 1024 * 1024;
};

} // namespace qo::project
