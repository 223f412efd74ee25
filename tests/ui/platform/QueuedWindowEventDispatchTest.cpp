/*
 * Checks that the connection to an X server can be picked out of a list of file descriptors by the
 * address of the socket's other end. The test opens real Unix sockets under names that look like a
 * display's, and some that do not, then passes their descriptors in mixed lists. The answer is the
 * matching client descriptor, or -1 when none qualifies.
 */
#include "ui/platform/QueuedWindowEventDispatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace qo::ui::test_queued_window_events
{

/** A listening Unix socket at `address` (abstract when it starts with a zero byte) and a
    client connected to it; both closed on destruction. */
struct ConnectedSocket
{
    explicit ConnectedSocket (const std::string& address)
    {
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        // An abstract address begins with a zero byte, so the copy goes by size; a string copy
        // would stop at once.
        std::memcpy (where.sun_path, address.data(), std::min (address.size(), sizeof (where.sun_path) - 1));
        // The length covers only the bytes in use, because in an abstract name trailing zeros
        // would count as part of the name.
        const auto length = static_cast<socklen_t> (offsetof (sockaddr_un, sun_path) + address.size());

        listener = ::socket (AF_UNIX, SOCK_STREAM, 0);
        client = ::socket (AF_UNIX, SOCK_STREAM, 0);
        // The order matters: connecting needs a bound, listening socket. No accept is needed, as
        // the backlog lets the connection complete.
        connected = listener >= 0 && client >= 0 &&
                    ::bind (listener, reinterpret_cast<const sockaddr*> (&where), length) == 0 &&
                    ::listen (listener, 1) == 0 &&
                    ::connect (client, reinterpret_cast<const sockaddr*> (&where), length) == 0;
    }

    ~ConnectedSocket()
    {
        for (const auto descriptor : {client, listener})
            if (descriptor >= 0)
                ::close (descriptor);
    }

    // A negative descriptor was never opened, and the destructor skips it.
    int listener = -1;
    int client = -1;
    bool connected = false;
};

// Abstract names are not tied to a folder, so the process id keeps test runs at the same time from
// colliding.
std::string uniqueName (const char* what)
{
    return "qo-queued-events-" + std::to_string (::getpid()) + "-" + what;
}

} // namespace qo::ui::test_queued_window_events

using qo::ui::QueuedWindowEventDispatch;
using qo::ui::test_queued_window_events::ConnectedSocket;
using qo::ui::test_queued_window_events::uniqueName;

TEST (QueuedWindowEventDispatch, FindsTheConnectionToAnXServerAmongOtherDescriptors)
{
    // Xlib connects to the abstract address first, to the path where that fails.
    const auto folder = juce::File::createTempFile ("").getChildFile (".X11-unix");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto pathServer = folder.getChildFile ("X42").getFullPathName().toStdString();

    ConnectedSocket other (std::string (1, '\0') + uniqueName ("other"));
    ConnectedSocket xByPath (pathServer);
    ConnectedSocket xAbstract (std::string (1, '\0') + "/tmp/" + uniqueName ("abstract") + "/.X11-unix/X7");
    // This name stops at the X without a display number, so it must not match.
    ConnectedSocket notADisplay (std::string (1, '\0') + "/tmp/" + uniqueName ("bare") + "/.X11-unix/X");
    ASSERT_TRUE (other.connected && xByPath.connected && xAbstract.connected && notADisplay.connected);

    // A pipe end is an open descriptor that is no socket; the search has to pass over it.
    int pipeEnds[2] = {-1, -1};
    ASSERT_EQ (::pipe (pipeEnds), 0);

    EXPECT_EQ (QueuedWindowEventDispatch::findDisplayConnection ({pipeEnds[0], other.client, xByPath.client}),
               xByPath.client);
    EXPECT_EQ (QueuedWindowEventDispatch::findDisplayConnection ({notADisplay.client, xAbstract.client}),
               xAbstract.client);
    // The server's own end and sockets of other servers are not a display connection.
    EXPECT_EQ (QueuedWindowEventDispatch::findDisplayConnection (
                   {pipeEnds[0], pipeEnds[1], other.client, xByPath.listener, notADisplay.client, 9999}),
               -1);

    ::close (pipeEnds[0]);
    ::close (pipeEnds[1]);
    // Closing a socket bound to a path leaves its file behind, so the temporary folder is removed
    // with everything in it.
    folder.getParentDirectory().deleteRecursively();
}
