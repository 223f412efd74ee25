#pragma once

#include "domain/SharedText.h"

#include <cstdint>
#include <string>

/*
    The description and saved state of a hosted plug-in: an insert of a chain,
    the instrument of a pad or the instrument of an instrument track.

    A plain value on the message thread; the plug-in host loads the plug-in
    from `fileOrIdentifier`/`identifier` and restores `stateBase64` into it.
*/
namespace qo::domain
{

struct ExternalPluginInsertState
{
    std::string name;
    std::string descriptiveName;
    std::string formatName;
    std::string identifier;
    std::string fileOrIdentifier;
    std::string manufacturerName;
    std::string category;
    std::string version;
    /** Shared by copies of the state: it can be megabytes. */
    SharedText stateBase64;
    std::string sharedInstanceId;

    /** The note with which a pad plays the plug-in as its instrument. Readers of
        stored projects and the AI tools keep it within 36..96. */
    std::int32_t padNoteMidi = 60;
    std::int32_t uniqueId = 0;
    std::int32_t deprecatedUid = 0;

    /** Complete enough to load: `name`, `formatName` and `identifier` are non-empty. */
    bool isValid() const noexcept;

    /** `descriptiveName`, or `name` when that is empty: what menus and catalogues show. */
    const std::string& displayName() const noexcept;

    bool operator== (const ExternalPluginInsertState&) const = default;
};

} // namespace qo::domain
