#pragma once

#include "runtime/ProjectSessionListener.h"

#include <cstdint>
#include <vector>

/*
    The session's listeners in registration order (juce::ListenerList calls
    its listeners last-added first, which pages relying on the controller
    seeing a change first cannot live with).

    A round of `call` works on the list as it was when the round began: a
    listener added during the round waits for the next one, and a listener
    removed during the round is not called after its removal, even when it
    was re-added or another object took its address in the meantime.

    Message thread only; no lock.
*/
namespace qo::runtime
{

class SessionListenerList
{
public:
    /** Appends the listener unless it is registered already; null is ignored. */
    void add (ProjectSessionListener* listener);
    void remove (ProjectSessionListener* listener);
    bool contains (const ProjectSessionListener* listener) const noexcept;
    int size() const noexcept { return static_cast<int> (entries.size()); }

    /** Calls `callback (listener)` for every listener of the round, in registration order. */
    template <typename Callback> void call (Callback&& callback)
    {
        const auto round = entries;

        for (const auto& entry : round)
            if (isStillRegistered (entry))
                callback (*entry.listener);
    }

private:
    struct Entry
    {
        ProjectSessionListener* listener = nullptr;
        /** Tells a registration apart from a later one of the same address. */
        std::uint64_t serial = 0;
    };

    bool isStillRegistered (const Entry& entry) const noexcept;

    std::vector<Entry> entries;
    std::uint64_t nextSerial = 1;
};

} // namespace qo::runtime
