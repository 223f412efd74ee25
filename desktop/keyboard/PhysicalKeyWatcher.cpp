/*
 * Polls the X server's key map on a background thread and stores the time of each change it sees,
 * so a reader learns whether a key is down by comparing two atomics, without a lock. `start` loads
 * the library, translates the key codes and takes a first reading before it sets `reading` and
 * launches the thread. `stop` undoes this in the opposite order: flag, thread, connection. Each
 * key keeps one position across the code vectors and the time arrays.
 */
#include "desktop/keyboard/PhysicalKeyWatcher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cctype>
#include <cstdlib>
#include <dlfcn.h>

namespace qo::desktop
{

namespace
{
    using OpenDisplay = void* (*)(const char*);
    using CloseDisplay = int (*) (void*);
    using KeysymToKeycode = unsigned char (*) (void*, unsigned long);
    using QueryKeymap = int (*) (void*, char*);

    double engineSecondsNow()
    {
        return juce::Time::getMillisecondCounterHiRes() * 0.001;
    }
} // namespace

PhysicalKeyWatcher::PhysicalKeyWatcher (const std::vector<int>& juceKeyCodes)
    : keyCodes (juceKeyCodes)
{
    // The time arrays have a fixed size and share their positions with this list, so keys past the
    // 32nd are dropped and get no state.
    if (keyCodes.size() > static_cast<size_t> (maximumKeys))
        keyCodes.resize (static_cast<size_t> (maximumKeys));
}

PhysicalKeyWatcher::~PhysicalKeyWatcher()
{
    // A std::thread destroyed while joinable ends the program, so the thread has to be joined
    // here.
    stop();
}

// 'Q' (0x51) and 'q' (0x71) both give 0x71. Space (0x20) lies just outside the character range and
// gives 0.
unsigned long PhysicalKeyWatcher::keysymFor (int juceKeyCode) noexcept
{
    if (juceKeyCode == juce::KeyPress::tabKey)
        return 0xff09;

    if (juceKeyCode == juce::KeyPress::leftKey)
        return 0xff51;

    if (juceKeyCode == juce::KeyPress::rightKey)
        return 0xff53;

    // Latin-1 characters are their own keysyms; a letter's key is found by its lower case.
    if (juceKeyCode > 0x20 && juceKeyCode < 0x7f)
        return static_cast<unsigned long> (std::tolower (juceKeyCode));

    return 0;
}

bool PhysicalKeyWatcher::start (const juce::String& displayName)
{
    if (reading.load())
        return true;

    if (displayName.isEmpty() && std::getenv ("DISPLAY") == nullptr)
        return false;

    // The handle survives `stop`, so a later start reuses it.
    library = library != nullptr ? library : ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

    if (library == nullptr)
        return false;

    const auto openDisplay = reinterpret_cast<OpenDisplay> (::dlsym (library, "XOpenDisplay"));
    const auto keysymToKeycode = reinterpret_cast<KeysymToKeycode> (::dlsym (library, "XKeysymToKeycode"));

    queryKeymap = ::dlsym (library, "XQueryKeymap");

    // The display is opened last, once all four functions are known to exist, so a failure here
    // leaves no connection open. XCloseDisplay is looked up now because `stop` calls it without
    // checking.
    if (openDisplay == nullptr || keysymToKeycode == nullptr || queryKeymap == nullptr ||
        ::dlsym (library, "XCloseDisplay") == nullptr ||
        (display = openDisplay (displayName.isNotEmpty() ? displayName.toRawUTF8() : nullptr)) == nullptr)
        return false;

    serverKeyCodes.clear();

    for (const auto code : keyCodes)
    {
        const auto keysym = keysymFor (code);
        // A key without a keysym still gets an entry, 0, so that positions keep matching keyCodes;
        // `state` skips it.
        serverKeyCodes.push_back (keysym != 0 ? static_cast<int> (keysymToKeycode (display, keysym)) : 0);
    }

    const auto now = engineSecondsNow();

    for (size_t i = 0; i < keyCodes.size(); ++i)
    {
        // The press is set a microsecond before the release, so each key begins as up; one already
        // held is then seen going down by the first reading.
        downAt[i].store (now - 1.0e-6);
        upAt[i].store (now);
    }

    quit.store (false);
    readKeys(); // the first reading is there before `start` returns
    reading.store (true);
    thread = std::thread (
        [this]
        {
            juce::Thread::setCurrentThreadName ("QO key watcher");

            while (! quit.load())
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
                readKeys();
            }
        });
    return true;
}

void PhysicalKeyWatcher::stop()
{
    reading.store (false);
    quit.store (true);

    // The thread uses the connection in readKeys, so it must have ended before the connection is
    // closed.
    if (thread.joinable())
        thread.join();

    if (display != nullptr)
    {
        reinterpret_cast<CloseDisplay> (::dlsym (library, "XCloseDisplay")) (display);
        // Cleared so that a second stop, such as the destructor's after an explicit one, does not
        // close it again.
        display = nullptr;
    }
}

std::optional<PhysicalKeyWatcher::KeyState> PhysicalKeyWatcher::state (int juceKeyCode) const
{
    if (! reading.load())
        return std::nullopt;

    for (size_t i = 0; i < keyCodes.size(); ++i)
    {
        if (keyCodes[i] != juceKeyCode || serverKeyCodes[i] == 0)
            continue;

        const auto down = downAt[i].load();
        const auto up = upAt[i].load();
        return KeyState{down > up, down, up};
    }

    return std::nullopt;
}

void PhysicalKeyWatcher::readKeys()
{
    // The connection is this object's alone, used by one thread at a time.
    char keys[32]{};
    reinterpret_cast<QueryKeymap> (queryKeymap) (display, keys);
    const auto now = engineSecondsNow();

    for (size_t i = 0; i < keyCodes.size(); ++i)
    {
        const auto keycode = serverKeyCodes[i];
        // The map holds one bit per keycode: keycode 26 is bit 2 of byte 3. The range check keeps
        // the index within the 32 bytes, and keycode 0 is never down.
        const auto down = keycode > 0 && keycode < 256 && ((keys[keycode / 8] >> (keycode % 8)) & 1) != 0;

        // A time is written only when the state flips, so a held key keeps the moment its press
        // was first seen.
        if (down != (downAt[i].load() > upAt[i].load()))
            (down ? downAt[i] : upAt[i]).store (now);
    }
}

} // namespace qo::desktop
