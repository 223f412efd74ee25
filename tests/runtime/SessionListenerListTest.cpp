/*
 * Checks how the listener list treats registrations, and changes made to it from inside a round of
 * calls. Listeners carry a number, so the order of the calls can be compared as a list of numbers.
 */
#include "runtime/SessionListenerList.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using qo::runtime::ProjectSessionListener;
using qo::runtime::SessionListenerList;

namespace
{

struct NamedListener : ProjectSessionListener
{
    explicit NamedListener (int listenerId)
        : id (listenerId)
    {
    }
    int id;
};

} // namespace

TEST (SessionListenerList, ARoundSeesTheListAsItWasWhenItBegan)
{
    SessionListenerList list;
    NamedListener a (1), b (2), c (3), late (4);
    list.add (&a);
    list.add (&b);
    list.add (&c);
    list.add (&a);
    list.add (nullptr);
    // The second add of a and the null pointer leave the list unchanged.
    ASSERT_EQ (list.size(), 3);

    std::vector<int> called;
    list.call (
        [&] (ProjectSessionListener& listener)
        {
            // The cast holds because this test registers nothing but NamedListener objects.
            const auto id = static_cast<NamedListener&> (listener).id;
            called.push_back (id);

            if (id == 1)
            {
                // b leaves and comes back as a new registration: not called in this round.
                list.remove (&b);
                list.add (&b);
                list.add (&late);
            }
        });

    EXPECT_EQ (called, (std::vector<int>{1, 3}));

    called.clear();
    list.call ([&] (ProjectSessionListener& listener)
               { called.push_back (static_cast<NamedListener&> (listener).id); });
    // The new registration put b behind c, and late follows it.
    EXPECT_EQ (called, (std::vector<int>{1, 3, 2, 4}));
}
