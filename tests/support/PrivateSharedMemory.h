#pragma once

#include <string>

namespace qo::test
{

/**
    Gives this test program a /dev/shm of its own (a mount namespace of its
    own with a fresh tmpfs there), shared only with the programs it starts.

    JACK 2 names a client's notification socket after the client and the user
    alone ("/dev/shm/jack_<client>_<uid>_0"), not after its server. Tests run
    side by side, each with a private server, and open clients of the same
    names (the program's "QO Studio" clients, the test keyboard, jack_lsp,
    jack_capture): two such opens at once on two servers take each other's
    socket, and one server then refuses its client ("Cannot open … client")
    or talks to the other test's, and a close waits for good. With a folder
    of its own, a test meets only its own server and clients (JACK's registry
    of eight servers is its own too).

    Needs the right to make a mount namespace (root, as on the build
    machines); without it nothing changes and `whyShared` says so. Call
    first thing in main, before any thread starts: only the calling thread
    (and what it starts later) enters the namespace. A test program started
    by a test keeps its parent's folder (the environment says so), so it
    meets the parent's server.
*/
void giveTheProgramSharedMemoryOfItsOwn();

/** Empty when `giveTheProgramSharedMemoryOfItsOwn` gave the program its own /dev/shm; else
    why not. */
const std::string& whySharedMemoryIsShared();

} // namespace qo::test
