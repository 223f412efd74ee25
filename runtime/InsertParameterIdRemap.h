#pragma once

#include <map>
#include <string>
#include <string_view>

/*
    Automation lanes and MIDI mappings name an insert's parameters as
    "insert:" + insert id + ":bypass" or ":param:" + n. When a channel's inserts
    are copied under new ids, the copies of those lanes must name the copies.
    Any thread; pure text.
*/
namespace qo::runtime
{

/**
    When `parameterId` starts with "insert:" and holds a further ":", the text between is an
    insert id: a key of `newIdsByOldId` is replaced by its value. Every other id, and an insert
    id the map does not hold, comes back unchanged.
*/
inline std::string remapInsertParameterId (const std::string& parameterId,
                                           const std::map<std::string, std::string>& newIdsByOldId)
{
    constexpr std::string_view prefix = "insert:";

    if (parameterId.compare (0, prefix.size(), prefix) != 0)
        return parameterId;

    const auto end = parameterId.find (':', prefix.size());

    if (end == std::string::npos)
        return parameterId;

    const auto found = newIdsByOldId.find (parameterId.substr (prefix.size(), end - prefix.size()));

    if (found == newIdsByOldId.end())
        return parameterId;

    return std::string (prefix) + found->second + parameterId.substr (end);
}

} // namespace qo::runtime
