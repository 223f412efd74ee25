#pragma once

#include "audio/devices/JackClients.h"

#include <chrono>

/*
    What the JACK client registry's tests reach inside it: libjack's calls that a test replaces
    with stand-ins (a server that dies, that never answers), the bound of a release, and the wait
    for the closes still running on their threads.
*/
namespace qo::audio
{
struct JackClientsTestAccess
{
    static JackClients::Library& library() { return JackClients::library(); }
    static void waitUntilNoDeadClientCloses() { JackClients::waitUntilNoDeadClientCloses(); }
    /** Also for the releases running now: one past the new bound is abandoned at once. */
    static void setReleaseBound (std::chrono::milliseconds bound) { JackClients::setReleaseBound (bound); }
    static void restoreReleaseBound() { JackClients::setReleaseBound (JackClients::releaseBound); }
};
} // namespace qo::audio
