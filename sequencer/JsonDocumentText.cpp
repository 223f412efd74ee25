#include "sequencer/JsonDocumentText.h"

#include <cstring>
#include <limits>

namespace qo::sequencer
{

namespace
{
    /** An output stream appending to a std::string, which grows by doubling. */
    class StringOutputStream final : public juce::OutputStream
    {
    public:
        explicit StringOutputStream (std::string& target)
            : text (target)
        {
        }

        void flush() override {}
        bool setPosition (juce::int64) override { return false; }
        juce::int64 getPosition() override { return static_cast<juce::int64> (text.size()); }

        bool write (const void* data, size_t numberOfBytes) override
        {
            text.append (static_cast<const char*> (data), numberOfBytes);
            return true;
        }

        bool writeRepeatedByte (juce::uint8 byte, size_t numberOfTimesToRepeat) override
        {
            text.append (numberOfTimesToRepeat, static_cast<char> (byte));
            return true;
        }

    private:
        std::string& text;
    };
} // namespace

std::optional<juce::var> parseJsonObjectOrArray (const std::string& text)
{
    // juce::String ends at the first NUL byte, and so does every parse of it.
    const auto length = std::strlen (text.c_str());

    if (length > static_cast<std::size_t> (std::numeric_limits<int>::max()) ||
        ! juce::CharPointer_UTF8::isValidString (text.c_str(), static_cast<int> (length)))
        return std::nullopt;

    // juce::JSON::parse accepts only an object or an array at the top.
    auto value = juce::JSON::fromString (juce::StringRef (text.c_str()));
    return value.isArray() || value.getDynamicObject() != nullptr ? value : juce::var();
}

std::string writeJsonText (const juce::var& value, bool allOnOneLine, int maximumDecimalPlaces)
{
    std::string text;
    StringOutputStream stream (text);
    juce::JSON::writeToStream (stream, value, allOnOneLine, maximumDecimalPlaces);
    return text;
}

} // namespace qo::sequencer
