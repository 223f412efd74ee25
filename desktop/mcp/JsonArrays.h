#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <iterator>

/*
    Small pieces the tool result builders share: ids as JSON integers and
    arrays built from a list. Pure; any thread.
*/
namespace qo::desktop
{

/** A 64-bit id as a JSON integer (ids never reach the sign bit). */
inline juce::int64 jsonId (std::uint64_t id) noexcept
{
    return static_cast<juce::int64> (id);
}

/** `toJson` of every element, in order. */
template <typename Range, typename ToJson> juce::var jsonArrayOf (const Range& elements, ToJson&& toJson)
{
    juce::Array<juce::var> array;
    array.ensureStorageAllocated (static_cast<int> (std::size (elements)));

    for (const auto& element : elements)
        array.add (toJson (element));

    return array;
}

/** `toJson` of every entry that `entryAt` finds for the indices 0..count-1, in order;
    indices whose entry is null are skipped. */
template <typename EntryAt, typename ToJson> juce::var jsonArrayOfFound (int count, EntryAt&& entryAt, ToJson&& toJson)
{
    juce::Array<juce::var> array;
    array.ensureStorageAllocated (count);

    for (int index = 0; index < count; ++index)
        if (const auto* entry = entryAt (index))
            array.add (toJson (*entry));

    return array;
}

} // namespace qo::desktop
