#include "sequencer/JsonDocumentText.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace qo::sequencer
{

namespace
{
    constexpr int indentSize = 2;

    void appendUnicodeEscape (std::string& target, unsigned short value)
    {
        static constexpr char hexDigits[] = "0123456789abcdef";
        const char escape[] = {'\\',
                               'u',
                               hexDigits[(value >> 12) & 0xf],
                               hexDigits[(value >> 8) & 0xf],
                               hexDigits[(value >> 4) & 0xf],
                               hexDigits[value & 0xf]};
        target.append (escape, sizeof (escape));
    }

    /** JUCE's JSON layout, written into a string instead of through an output stream. */
    class JuceLayoutWriter
    {
    public:
        explicit JuceLayoutWriter (bool oneLine)
            : allOnOneLine (oneLine)
            , newLine (juce::NewLine::getDefault())
        {
        }

        void write (const juce::var& value, int indent)
        {
            if (value.isString())
            {
                text += '"';
                appendEscapedJsonString (text, value.toString());
                text += '"';
            }
            else if (value.isVoid())
                text += "null";
            else if (value.isUndefined())
                text += "undefined";
            else if (value.isBool())
                text += static_cast<bool> (value) ? "true" : "false";
            else if (value.isInt())
                text += std::to_string (static_cast<int> (value));
            else if (value.isInt64())
                text += std::to_string (static_cast<juce::int64> (value));
            else if (value.isDouble())
                text += std::isfinite (static_cast<double> (value)) ? value.toString().toStdString() : "null";
            else if (const auto* array = value.getArray())
                writeArray (*array, indent);
            else if (value.isObject())
            {
                // Like JUCE, only dynamic objects are written; any other object writes nothing.
                if (auto* object = value.getDynamicObject())
                    writeObject (*object, indent);
            }
            else
                text += value.toString().toStdString();
        }

        std::string text;

    private:
        void writeArray (const juce::Array<juce::var>& array, int indent)
        {
            text += '[';

            if (! array.isEmpty())
            {
                if (! allOnOneLine)
                    text += newLine;

                for (int index = 0; index < array.size(); ++index)
                {
                    if (! allOnOneLine)
                        text.append (static_cast<std::size_t> (indent + indentSize), ' ');

                    write (array.getReference (index), indent + indentSize);
                    writeSeparator (index == array.size() - 1);
                }

                if (! allOnOneLine)
                    text.append (static_cast<std::size_t> (indent), ' ');
            }

            text += ']';
        }

        void writeObject (juce::DynamicObject& object, int indent)
        {
            const auto& properties = object.getProperties();
            text += '{';

            if (! allOnOneLine)
                text += newLine;

            for (int index = 0; index < properties.size(); ++index)
            {
                if (! allOnOneLine)
                    text.append (static_cast<std::size_t> (indent + indentSize), ' ');

                text += '"';
                appendEscapedJsonString (text, properties.getName (index).toString());
                text += "\": ";
                write (properties.getValueAt (index), indent + indentSize);
                writeSeparator (index == properties.size() - 1);
            }

            if (! allOnOneLine)
                text.append (static_cast<std::size_t> (indent), ' ');

            text += '}';
        }

        void writeSeparator (bool last)
        {
            if (! last)
            {
                if (allOnOneLine)
                    text += ", ";
                else
                {
                    text += ',';
                    text += newLine;
                }
            }
            else if (! allOnOneLine)
                text += newLine;
        }

        const bool allOnOneLine;
        const std::string newLine;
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

std::string writeJsonText (const juce::var& value, bool allOnOneLine, int /*maximumDecimalPlaces*/)
{
    JuceLayoutWriter writer (allOnOneLine);
    writer.write (value, 0);
    return std::move (writer.text);
}

void appendEscapedJsonString (std::string& target, const juce::String& text)
{
    auto character = text.getCharPointer();

    for (;;)
    {
        // Runs of plain characters go in whole.
        const auto* run = character.getAddress();
        auto length = std::size_t{0};

        while (run[length] >= 32 && run[length] < 127 && run[length] != '"' && run[length] != '\\')
            ++length;

        target.append (run, length);
        character = juce::CharPointer_UTF8 (run + length);

        const auto c = character.getAndAdvance();

        switch (c)
        {
        case 0:
            return;
        case '\"':
            target += "\\\"";
            break;
        case '\\':
            target += "\\\\";
            break;
        case '\a':
            target += "\\a";
            break;
        case '\b':
            target += "\\b";
            break;
        case '\f':
            target += "\\f";
            break;
        case '\t':
            target += "\\t";
            break;
        case '\r':
            target += "\\r";
            break;
        case '\n':
            target += "\\n";
            break;
        default:
            if (c >= 0x10000)
            {
                // A UTF-16 pair, cut to 16 bits as JUCE's UTF-16 writer cuts it.
                const auto rest = static_cast<juce::uint32> (c) - 0x10000u;
                appendUnicodeEscape (target, static_cast<unsigned short> (0xd800u + (rest >> 10)));
                appendUnicodeEscape (target, static_cast<unsigned short> (0xdc00u + (rest & 0x3ffu)));
            }
            else if (c >= 32 && c < 127)
            {
                // An over-long sequence in a malformed text decodes to a plain character.
                target += static_cast<char> (c);
            }
            else
            {
                appendUnicodeEscape (target, static_cast<unsigned short> (c));
            }
            break;
        }
    }
}

} // namespace qo::sequencer
