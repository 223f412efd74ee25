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

} // namespace qo::project
