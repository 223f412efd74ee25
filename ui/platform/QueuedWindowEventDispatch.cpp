#include "ui/platform/QueuedWindowEventDispatch.h"

#if JUCE_LINUX
// JUCE 8 renamed its native headers (platform last); the class inside is the same.
#if __has_include(<juce_events/native/juce_EventLoopInternal_linux.h>)
#include <juce_events/native/juce_EventLoopInternal_linux.h>
#else
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#endif

namespace qo::ui
{

QueuedWindowEventDispatch::QueuedWindowEventDispatch (juce::Component& window)
    : attachment (&window, [this] { refreshed(); })
{
}

QueuedWindowEventDispatch::~QueuedWindowEventDispatch()
{
    // A dispatch still posted finds the flag cleared and does nothing.
    *alive = false;
}

int QueuedWindowEventDispatch::findDisplayConnection (const std::vector<int>& descriptors)
{
#if JUCE_LINUX
    for (const auto descriptor : descriptors)
    {
        sockaddr_un peer{};
        socklen_t length = sizeof (peer);

        if (::getpeername (descriptor, reinterpret_cast<sockaddr*> (&peer), &length) != 0 ||
            peer.sun_family != AF_UNIX || length <= offsetof (sockaddr_un, sun_path))
            continue;

        // An abstract address starts with a zero byte and is not terminated.
        const auto pathLength =
            std::min<std::size_t> (length - offsetof (sockaddr_un, sun_path), sizeof (peer.sun_path));
        std::string_view path (peer.sun_path, pathLength);

        if (! path.empty() && path.front() == '\0')
            path.remove_prefix (1);

        path = path.substr (0, path.find ('\0'));
        const auto folder = path.rfind ("/.X11-unix/X");

        if (folder != std::string_view::npos && folder + 12 < path.size())
            return descriptor;
    }
#else
    juce::ignoreUnused (descriptors);
#endif

    return -1;
}

void QueuedWindowEventDispatch::refreshed()
{
#if JUCE_LINUX
    if (! connectionLookedFor)
    {
        connectionLookedFor = true;
        connection = findDisplayConnection (juce::LinuxEventLoopInternal::getRegisteredFds());
    }

    if (connection < 0 || dispatchPosted)
        return;

    // Posted, so that it runs after this refresh's repaints, which are what read the connection
    // most often.
    dispatchPosted = true;
    juce::MessageManager::callAsync (
        [this, weakAlive = std::weak_ptr<bool> (alive)]
        {
            if (const auto stillAlive = weakAlive.lock(); stillAlive == nullptr || ! *stillAlive)
                return;

            dispatchPosted = false;
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection);
        });
#endif
}

} // namespace qo::ui
