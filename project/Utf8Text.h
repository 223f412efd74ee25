#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>

/*
    Conversions between the model's UTF-8 byte strings and juce::String, the
    text type of the storage layer. Any thread.
*/
namespace qo::project
{

/** The UTF-8 bytes as a juce::String; invalid sequences are replaced by JUCE. */
inline juce::String toJuceString (std::string_view utf8)
{
    return juce::String::fromUTF8 (utf8.data(), static_cast<int> (utf8.size()));
}

/** The UTF-8 bytes of a juce::String. */
inline std::string toStdString (const juce::String& text)
{
    return text.toStdString();
}

/**
    True when every byte is in 1..127: valid UTF-8 without a NUL, as every document the
    writers make is. A loop the compiler vectorises, where JUCE's UTF-8 check goes byte by byte.
*/
inline bool isAsciiWithoutNul (std::string_view bytes) noexcept
{
    unsigned char highBits = 0;
    unsigned char lowest = 0xff;

    for (const auto c : bytes)
    {
        const auto byte = static_cast<unsigned char> (c);
        highBits |= byte;
        lowest = byte < lowest ? byte : lowest;
    }

    return highBits < 0x80 && lowest != 0;
}

} // namespace qo::project
