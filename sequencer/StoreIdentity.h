#pragma once

#include <cstdint>

/*
    Names one life of a store's content, so that a store's identity and its
    revision together stand for one content for as long as the program runs.
    A revision alone does not: a store made afresh (a load, an undo reads a
    new one) counts from its first value again, and a copy changes on its own
    from the revision it was copied at. Whoever keeps what it derived from a
    store (the sequencer state text a save writes) compares both, and can
    never take a stale derivation for a changed store.

    A store is given a new identity whenever its content is replaced
    wholesale: when made, copied, copied into, and on both sides of a move.
    Any thread; identities come from one counter for the whole program.
*/
namespace qo::sequencer
{

class StoreIdentity
{
public:
    StoreIdentity() noexcept
        : value (next())
    {
    }

    StoreIdentity (const StoreIdentity&) noexcept
        : value (next())
    {
    }

    StoreIdentity (StoreIdentity&& other) noexcept
        : value (next())
    {
        other.value = next();
    }

    StoreIdentity& operator= (const StoreIdentity&) noexcept
    {
        value = next();
        return *this;
    }

    StoreIdentity& operator= (StoreIdentity&& other) noexcept
    {
        value = next();
        other.value = next();
        return *this;
    }

    std::uint64_t get() const noexcept { return value; }

private:
    /** Never 0, never the same twice. */
    static std::uint64_t next() noexcept;

    std::uint64_t value;
};

} // namespace qo::sequencer
