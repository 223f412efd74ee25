/*
 * Keeps listeners in a vector in the order they were added and numbers each registration. A call
 * round walks a copy of that vector and asks before each callback whether address and number still
 * match an entry.
 */
#include "runtime/SessionListenerList.h"

#include <algorithm>

namespace qo::runtime
{

void SessionListenerList::add (ProjectSessionListener* listener)
{
    if (listener == nullptr || contains (listener))
        return;

    // The counter only moves forward, so a listener removed and added again counts as a new
    // registration.
    entries.push_back ({listener, nextSerial++});
}

void SessionListenerList::remove (ProjectSessionListener* listener)
{
    std::erase_if (entries, [listener] (const Entry& entry) { return entry.listener == listener; });
}

bool SessionListenerList::contains (const ProjectSessionListener* listener) const noexcept
{
    return std::any_of (entries.begin(), entries.end(),
                        [listener] (const Entry& entry) { return entry.listener == listener; });
}

bool SessionListenerList::isStillRegistered (const Entry& wanted) const noexcept
{
    return std::any_of (entries.begin(), entries.end(),
                        [&wanted] (const Entry& entry)
                        { return entry.listener == wanted.listener && entry.serial == wanted.serial; });
}

} // namespace qo::runtime
