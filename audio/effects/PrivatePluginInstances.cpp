/*
 * Keeps one flag per thread, which a scope object sets on construction and puts back on
 * destruction.
 */
#include "audio/effects/PrivatePluginInstances.h"

namespace qo::audio
{

namespace
{
    thread_local bool privatePluginInstancesMark = false;
} // namespace

bool usesPrivatePluginInstances() noexcept
{
    return privatePluginInstancesMark;
}

ScopedPrivatePluginInstances::ScopedPrivatePluginInstances() noexcept
    : wasMarked (privatePluginInstancesMark)
{
    privatePluginInstancesMark = true;
}

ScopedPrivatePluginInstances::~ScopedPrivatePluginInstances()
{
    // Restoring instead of clearing keeps an outer scope's mark alive.
    privatePluginInstancesMark = wasMarked;
}

} // namespace qo::audio
