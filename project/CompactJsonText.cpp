#include "project/CompactJsonText.h"

#include "domain/JsonNesting.h"
#include "project/ProjectValueJson.h"
#include "sequencer/JsonDocumentText.h"

#include <juce_core/juce_core.h>

#include <string_view>
#include <unordered_set>
#include <vector>

namespace qo::project
{
namespace
{
    /** Past this many keys an object checks for repeated keys through a hash set. */
    constexpr std::size_t linearKeyCheckLimit = 16;

    int hexDigitValue (char c) noexcept
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1; // capitals read the same, but JUCE writes only small letters
    }

    /**
        True for a code point JUCE writes as \uXXXX: control characters without a short
        escape, and everything from DEL up. Surrogates are left to the parsing way: JUCE
        reads the halves of a pair as two characters.
    */
    bool isWrittenAsUnicodeEscape (int codePoint) noexcept
    {
        switch (codePoint)
        {
        case 0:
        case '\a':
        case '\b':
        case '\t':
        case '\n':
        case '\f':
        case '\r':
            return false;
        default:
            break;
        }

        return codePoint < 32 || (codePoint >= 127 && (codePoint < 0xd800 || codePoint > 0xdfff));
    }

    class Compactor : private sequencer::JsonTextCursor
    {
    public:
        explicit Compactor (const std::string& source)
            : sequencer::JsonTextCursor (source)
        {
            out.reserve (source.size());
        }

        bool run()
        {
            skipWhitespace();

            if (atEnd() || (peek() != '{' && peek() != '['))
                return false;

            if (! value (0))
                return false;

            skipWhitespace();
            return atEnd();
        }

        std::string out;

    private:
        /** What may follow a scalar for JUCE's reader to accept it. */
        bool atValueEnd() const noexcept
        {
            const auto c = peek();
            return c == '\0' || c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == ',' || c == '}' || c == ']';
        }

        bool value (int depth)
        {
            switch (peek())
            {
            case '{':
                return object (depth + 1);
            case '[':
                return array (depth + 1);
            case '"':
                return string (nullptr);
            case 't':
                return literal ("true");
            case 'f':
                return literal ("false");
            case 'n':
                return literal ("null");
            default:
                return number();
            }
        }

        bool literal (std::string_view word)
        {
            if (text.compare (position, word.size(), word) != 0)
                return false;

            position += word.size();
            out += word;
            return atValueEnd();
        }

        /** A string written as it stands, which is how JUCE would write what it reads from it. */
        bool string (std::string_view* raw)
        {
            const auto start = position++;

            for (;;)
            {
                if (atEnd())
                    return false;

                const auto c = text[position++];

                if (c == '"')
                    break;

                if (c == '\\')
                {
                    if (! escape())
                        return false;
                }
                else if (c < 32 || c > 126)
                {
                    return false;
                }
            }

            const auto token = std::string_view (text).substr (start, position - start);
            out += token;

            if (raw != nullptr)
                *raw = token;

            return true;
        }

        bool escape()
        {
            if (atEnd())
                return false;

            switch (text[position++])
            {
            case '"':
            case '\\':
            case 'a':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                return true;
            case 'u':
                break;
            default:
                return false;
            }

            if (text.size() - position < 4)
                return false;

            int codePoint = 0;

            for (int digit = 0; digit < 4; ++digit)
            {
                const auto digitValue = hexDigitValue (text[position++]);

                if (digitValue < 0)
                    return false;

                codePoint = codePoint * 16 + digitValue;
            }

            return isWrittenAsUnicodeEscape (codePoint);
        }

        /** Written as the document writer writes the value JUCE reads. */
        bool number()
        {
            const auto value = sequencer::readPlainJsonNumber (text, position);

            if (! value.has_value())
                return false;

            if (value->isInt())
                out += std::to_string (static_cast<int> (*value));
            else if (value->isInt64())
                out += std::to_string (static_cast<juce::int64> (*value));
            else
                out += jsonNumberText (static_cast<double> (*value));

            return atValueEnd();
        }

        bool object (int depth)
        {
            if (depth > domain::maxJsonNesting)
                return false;

            ++position;
            out += '{';
            skipWhitespace();

            if (peek() == '}')
            {
                ++position;
                out += '}';
                return true;
            }

            std::vector<std::string_view> keys;
            std::unordered_set<std::string_view> manyKeys;

            for (;;)
            {
                std::string_view key;

                // An empty name is refused by JUCE's reader.
                if (peek() != '"' || ! string (&key) || key.size() == 2)
                    return false;

                if (! isNewKey (key, keys, manyKeys))
                    return false;

                skipWhitespace();

                if (peek() != ':')
                    return false;

                ++position;
                out += ": ";
                skipWhitespace();

                if (! value (depth))
                    return false;

                skipWhitespace();
                const auto next = peek();
                ++position;

                if (next == '}')
                    break;

                if (next != ',')
                    return false;

                out += ", ";
                skipWhitespace();
            }

            out += '}';
            return true;
        }

        /** Canonical key texts are equal exactly when the names they read as are. */
        static bool isNewKey (std::string_view key, std::vector<std::string_view>& keys,
                              std::unordered_set<std::string_view>& manyKeys)
        {
            if (keys.size() < linearKeyCheckLimit)
            {
                for (const auto seen : keys)
                    if (seen == key)
                        return false;

                keys.push_back (key);
                return true;
            }

            if (manyKeys.empty())
                manyKeys.insert (keys.begin(), keys.end());

            return manyKeys.insert (key).second;
        }

        bool array (int depth)
        {
            if (depth > domain::maxJsonNesting)
                return false;

            ++position;
            out += '[';
            skipWhitespace();

            if (peek() == ']')
            {
                ++position;
                out += ']';
                return true;
            }

            for (;;)
            {
                if (! value (depth))
                    return false;

                skipWhitespace();
                const auto next = peek();
                ++position;

                if (next == ']')
                    break;

                if (next != ',')
                    return false;

                out += ", ";
                skipWhitespace();

                // JUCE's reader takes a comma before the bracket; writing what it read drops it.
                if (peek() == ']')
                    return false;
            }

            out += ']';
            return true;
        }
    };
} // namespace

std::optional<std::string> compactJsonText (const std::string& text)
{
    Compactor compactor (text);

    if (! compactor.run())
        return std::nullopt;

    return std::move (compactor.out);
}

} // namespace qo::project
