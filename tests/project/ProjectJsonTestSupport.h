#pragma once

#include "project/ProjectValueJson.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

// Small helpers shared by the tests of the "project.json" object families.
namespace qo::test
{

/** Parses a JSON fragment of any kind ("null", "5", an object ...); void when it does not parse. */
inline juce::var parseJson (const std::string& text)
{
    return juce::JSON::fromString (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
}

/** The key names of an object in their stored order. */
inline std::vector<std::string> keysOf (const juce::var& object)
{
    std::vector<std::string> keys;
    if (auto* dynamicObject = object.getDynamicObject())
        for (const auto& property : dynamicObject->getProperties())
            keys.push_back (property.name.toString().toStdString());
    return keys;
}

/** The value as one-line JSON text, written as the document writer writes it. */
inline std::string jsonText (const juce::var& value)
{
    return qo::project::toJsonText (value, true);
}

} // namespace qo::test
