#pragma once

#include <string>

namespace qo::desktop
{

/**
    The outcome of every plug-in load, probe, preparation, editor and
    processing step: a loaded flag and a message. Failure messages are
    upper-case texts ("NO FREE EXTERNAL PLUGIN SLOT", "PLUGIN PROBE TIMED
    OUT"); failures never travel as exceptions. A plain value.
*/
struct ExternalPluginLoadResult
{
    bool loaded = false;
    std::string message;

    bool operator== (const ExternalPluginLoadResult&) const = default;
};

} // namespace qo::desktop
