#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

/*
    Small pieces the tool result builders share: keys made once, ids as JSON
    integers and arrays built from a list. Pure; any thread.
*/
namespace qo::desktop
{

/** A key's text as a template argument (`jsonKey<"padClipId">()`). */
template <std::size_t size> struct JsonKeyText
{
    // Implicit, so that a string literal names the key.
    constexpr JsonKeyText (const char (&text)[size]) { std::copy_n (text, size, characters); }

    char characters[size];
};

/** The key, made once for the program: a `juce::Identifier` made from its text looks the text up
    in JUCE's shared string pool, under its lock, every time, which costs more than the rest of
    writing a small object. For keys written for every element of long lists. */
template <JsonKeyText text> const juce::Identifier& jsonKey()
{
    static const juce::Identifier key (text.characters);
    return key;
}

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
