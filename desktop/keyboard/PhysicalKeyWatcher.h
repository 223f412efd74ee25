#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace qo::desktop
{

/**
    The physical state of a few keys of the computer keyboard as the X server holds it, read
    every 2 ms on a thread of its own through a connection of its own (libX11 is loaded at run
    time), with the moment each key last went down or up on the engine's clock (seconds of the
    high-resolution millisecond counter).

    JUCE learns of keys from the events its windows are delivered on the message thread: a busy
    message thread learns of a release late, and the server's key repeat sends a held key a
    release and a press that a poll falling between them takes for a new strike. The server's
    own key map shows neither.

        PhysicalKeyWatcher watcher ({'Q', juce::KeyPress::tabKey});
        watcher.start();
        if (const auto q = watcher.state ('Q'); q.has_value() && ! q->down) … q->upAtSeconds

    Keys are JUCE key codes: characters (letters in either case, digits) and the tab and arrow
    keys. Without a display or libX11 `start` is false and `state` answers nothing.

    start, stop, construction and destruction on one thread (the message thread); `state` on
    any thread.
*/
class PhysicalKeyWatcher final
{
public:
    struct KeyState
    {
        bool down = false;
        /** When the key last went down and last went up; the watch's start for what it has
            not seen. */
        double downAtSeconds = 0.0;
        double upAtSeconds = 0.0;
    };

    static constexpr int maximumKeys = 32;

    explicit PhysicalKeyWatcher (const std::vector<int>& juceKeyCodes);
    ~PhysicalKeyWatcher();

    /** Opens the connection (to `displayName`, else DISPLAY's) and starts reading; whether the
        keys can be watched here. */
    bool start (const juce::String& displayName = {});
    /** Stops reading and closes the connection; `state` answers nothing afterwards. */
    void stop();

    /** The key's state as last read; nothing when it is not watched or no reading runs. */
    std::optional<KeyState> state (int juceKeyCode) const;

    /** The X keysym JUCE's key code stands for (0 for none). */
    static unsigned long keysymFor (int juceKeyCode) noexcept;

private:
    void readKeys();

    std::vector<int> keyCodes;
    std::vector<int> serverKeyCodes;
    // Per key: the moments of its last press and release; it is down while the press is later.
    std::array<std::atomic<double>, maximumKeys> downAt{}, upAt{};
    std::atomic<bool> reading{false};
    std::atomic<bool> quit{false};
    std::thread thread;
    void* library = nullptr;
    void* display = nullptr;
    void* queryKeymap = nullptr;

    JUCE_DECLARE_NON_COPYABLE (PhysicalKeyWatcher)
};

} // namespace qo::desktop
