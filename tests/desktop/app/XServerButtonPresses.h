#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <poll.h>
#include <vector>

/*
    The moments the X server saw the first mouse button go down, as XInput2 raw events tell
    every client that asks for them on the root window whichever window the press goes to:
    the server's own time of each press (milliseconds on its clock), however late the
    application under test reads its events. A test compares the steps a recording wrote with
    these times instead of with the delays it asked xdotool for, which a loaded machine
    stretches.

        XServerButtonPresses presses;
        ASSERT_TRUE (presses.isListening());
        … clicks …
        const auto times = presses.waitFor (8);

    libX11 and libXi are loaded at run time and only the few declarations used are written
    here: the X headers' macros (None, Bool, Status …) would leak into the other test sources
    the build compiles in one batch with this one. The layouts are those of the stable X ABI.
    One thread.
*/
namespace qo::test
{

class XServerButtonPresses final
{
public:
    explicit XServerButtonPresses (const juce::String& displayName = {})
    {
        x11 = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        xi = ::dlopen ("libXi.so.6", RTLD_NOW | RTLD_LOCAL);

        if (x11 == nullptr || xi == nullptr || ! loadFunctions())
            return;

        display = openDisplay (displayName.isEmpty() ? nullptr : displayName.toRawUTF8());

        if (display == nullptr)
            return;

        int event = 0, error = 0;
        int major = 2, minor = 2;

        if (queryExtension (display, "XInputExtension", &opcode, &event, &error) == 0 ||
            queryVersion (display, &major, &minor) != 0)
            return;

        unsigned char mask[4] = {};
        mask[rawButtonPress >> 3] |= static_cast<unsigned char> (1 << (rawButtonPress & 7));
        EventMask selection{allMasterDevices, static_cast<int> (sizeof (mask)), mask};

        if (selectEvents (display, defaultRootWindow (display), &selection, 1) != 0)
            return;

        // Once the server has the selection, every later press reaches this connection.
        sync (display, 0);
        listening = true;
    }

    ~XServerButtonPresses()
    {
        if (display != nullptr)
            closeDisplay (display);

        if (xi != nullptr)
            ::dlclose (xi);

        if (x11 != nullptr)
            ::dlclose (x11);
    }

    XServerButtonPresses (const XServerButtonPresses&) = delete;
    XServerButtonPresses& operator= (const XServerButtonPresses&) = delete;

    bool isListening() const noexcept { return listening; }

    /** The server times (ms) of the first button's presses seen since the construction, once
        there are `count` of them or after `limit` (fewer then). */
    std::vector<unsigned long> waitFor (size_t count, std::chrono::milliseconds limit = std::chrono::seconds (30))
    {
        const auto giveUp = std::chrono::steady_clock::now() + limit;

        while (listening && times.size() < count && std::chrono::steady_clock::now() < giveUp)
        {
            readPending();

            if (times.size() >= count)
                break;

            pollfd descriptor{connectionNumber (display), POLLIN, 0};
            ::poll (&descriptor, 1, 20);
        }

        return times;
    }

    /** Every press seen so far, without waiting. */
    const std::vector<unsigned long>& seenSoFar()
    {
        if (listening)
            readPending();

        return times;
    }

    /** How long before now (microseconds) the server's time `serverMs` was. The X server
        stamps events with the monotonic clock in milliseconds, kept to 32 bits; a press is
        placed at the start of its millisecond. */
    static std::int64_t microsecondsAgo (unsigned long serverMs)
    {
        timespec now{};
        ::clock_gettime (CLOCK_MONOTONIC, &now);
        const auto nowMicroseconds = static_cast<std::int64_t> (now.tv_sec) * 1000000 + now.tv_nsec / 1000;
        const auto nowMs = static_cast<std::uint32_t> (nowMicroseconds / 1000);
        const auto agoMs = static_cast<std::uint32_t> (nowMs - static_cast<std::uint32_t> (serverMs));
        return static_cast<std::int64_t> (agoMs) * 1000 + nowMicroseconds % 1000;
    }

private:
    // Xlib's and XInput2's own, as in their headers.
    static constexpr int genericEvent = 35;
    static constexpr int rawButtonPress = 15;
    static constexpr int allMasterDevices = 1;

    struct EventMask
    {
        int deviceid;
        int mask_len;
        unsigned char* mask;
    };

    struct GenericEventCookie
    {
        int type;
        unsigned long serial;
        int send_event;
        void* display;
        int extension;
        int evtype;
        unsigned int cookie;
        void* data;
    };

    /** The head of XIRawEvent, up to the fields read. */
    struct RawEventHead
    {
        int type;
        unsigned long serial;
        int send_event;
        void* display;
        int extension;
        int evtype;
        unsigned long time;
        int deviceid;
        int sourceid;
        int detail;
        int flags;
    };

    union Event
    {
        int type;
        GenericEventCookie cookie;
        long pad[24];
    };

    template <typename Function> bool load (void* library, const char* name, Function& function)
    {
        function = reinterpret_cast<Function> (::dlsym (library, name));
        return function != nullptr;
    }

    bool loadFunctions()
    {
        return load (x11, "XOpenDisplay", openDisplay) && load (x11, "XCloseDisplay", closeDisplay) &&
               load (x11, "XDefaultRootWindow", defaultRootWindow) && load (x11, "XQueryExtension", queryExtension) &&
               load (x11, "XSync", sync) && load (x11, "XPending", pending) && load (x11, "XNextEvent", nextEvent) &&
               load (x11, "XGetEventData", getEventData) && load (x11, "XFreeEventData", freeEventData) &&
               load (x11, "XConnectionNumber", connectionNumber) && load (xi, "XIQueryVersion", queryVersion) &&
               load (xi, "XISelectEvents", selectEvents);
    }

    void readPending()
    {
        while (pending (display) > 0)
        {
            Event event;
            std::memset (&event, 0, sizeof (event));
            nextEvent (display, &event);

            if (event.type != genericEvent || event.cookie.extension != opcode ||
                getEventData (display, &event.cookie) == 0)
                continue;

            if (event.cookie.evtype == rawButtonPress && event.cookie.data != nullptr)
            {
                const auto* raw = static_cast<const RawEventHead*> (event.cookie.data);

                if (raw->detail == 1)
                    times.push_back (raw->time);
            }

            freeEventData (display, &event.cookie);
        }
    }

    void* x11 = nullptr;
    void* xi = nullptr;
    void* display = nullptr;
    int opcode = 0;
    bool listening = false;
    std::vector<unsigned long> times;

    void* (*openDisplay) (const char*) = nullptr;
    int (*closeDisplay) (void*) = nullptr;
    unsigned long (*defaultRootWindow) (void*) = nullptr;
    int (*queryExtension) (void*, const char*, int*, int*, int*) = nullptr;
    int (*sync) (void*, int) = nullptr;
    int (*pending) (void*) = nullptr;
    int (*nextEvent) (void*, Event*) = nullptr;
    int (*getEventData) (void*, GenericEventCookie*) = nullptr;
    void (*freeEventData) (void*, GenericEventCookie*) = nullptr;
    int (*connectionNumber) (void*) = nullptr;
    int (*queryVersion) (void*, int*, int*) = nullptr;
    int (*selectEvents) (void*, unsigned long, EventMask*, int) = nullptr;
};

} // namespace qo::test
