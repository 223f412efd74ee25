#include "project/CompactJsonText.h"

#include "domain/JsonNesting.h"
#include "sequencer/JsonDocumentText.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>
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

    /** True for an escape JUCE writes, so that writing what it reads gives the same text.
        Surrogates are left to the parsing way: JUCE reads the halves of a pair as two characters. */
    bool isCanonicalUnicodeEscape (int codePoint) noexcept
    {
        return sequencer::isWrittenAsUnicodeEscape (codePoint) && (codePoint < 0xd800 || codePoint > 0xdfff);
    }

    /**
        Re-lays the object or array at a place in a text as the document writer lays out the
        value JUCE reads from it, on one line or indented; refuses (false) whatever is not in
        the plain form (see the header).
    */
    class Relayer : public sequencer::JsonTextCursor
    {
    public:
        Relayer (const std::string& source, bool oneLine)
            : sequencer::JsonTextCursor (source)
            , allOnOneLine (oneLine)
        {
        }

        /** The whole text: one object or array between JSON's white space. */
        bool run()
        {
            skipWhitespace();

            if (sink != nullptr)
                out.reserve (drainBytes + drainBytes / 8);
            else
                reserveFor (text.size() - position);

            if (! container())
                return false;

            skipWhitespace();
            return atEnd();
        }

        /** Hands the text laid out so far to `textSink` whenever it passes about a megabyte,
            instead of holding it whole; the rest stays in `out`. */
        void streamTo (const JsonTextSink& textSink) { sink = &textSink; }

        /** The sink refused a piece: the relay stopped there. */
        bool refused = false;

        /** While laying out, notes in `watchedRange` where the value under `path` lies (names
            of nested objects, from the outermost one). */
        void watchFor (const std::vector<std::string_view>& path) { watched = &path; }

        std::optional<JsonTextRange> watchedRange;

        /** Room for the indented layout of `length` bytes of a state of shallow records (about one
            and a half times its one-line text), so the text is not copied while it grows. */
        void reserveFor (std::size_t length) { out.reserve (length * (allOnOneLine ? 1 : 2)); }

        /** The object or array at the current position, which is left just past it. */
        bool container()
        {
            if (atEnd() || (peek() != '{' && peek() != '['))
                return false;

            return value (0, 0);
        }

        std::string out;

    private:
        /** What may follow a scalar for JUCE's reader to accept it. */
        bool atValueEnd() const noexcept
        {
            const auto c = peek();
            return c == '\0' || c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == ',' || c == '}' || c == ']';
        }

        /** JUCE's layout when the value is indented: a line end, then `indent` spaces. */
        void newLine (int indent)
        {
            if (allOnOneLine)
                return;

            out += lineEnd;
            out.append (static_cast<std::size_t> (indent), ' ');
        }

        /** Between two entries of an object or an array; false once the sink refused a piece. */
        bool separator (int indent)
        {
            if (allOnOneLine)
                out += ", ";
            else
            {
                out += ',';
                newLine (indent);
            }

            // Between two entries the text is whole tokens, so a piece ends there.
            if (sink != nullptr && out.size() >= drainBytes)
            {
                refused = ! (*sink) (out);
                out.clear();
            }

            return ! refused;
        }

        bool value (int depth, int indent)
        {
            switch (peek())
            {
            case '{':
                return object (depth + 1, indent);
            case '[':
                return array (depth + 1, indent);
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
            const auto* const data = text.data();
            const auto size = text.size();

            for (;;)
            {
                // Plain characters, the most of every string, in one tight loop.
                while (position < size && data[position] > '"' && data[position] != '\\' && data[position] < 127)
                    ++position;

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

            return isCanonicalUnicodeEscape (codePoint);
        }

        /** Written as the document writer writes the value JUCE reads. */
        bool number()
        {
            if (canonicalInteger())
                return atValueEnd();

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

        /**
            An integer JUCE reads as a 32- or 64-bit integer and the writer writes as it stands
            (no leading zero, no "-0", at most 18 digits), copied without reading its value.
        */
        bool canonicalInteger()
        {
            auto end = position + (peek() == '-' ? 1 : 0);
            const auto digitsStart = end;

            while (end < text.size() && text[end] >= '0' && text[end] <= '9')
                ++end;

            const auto digits = end - digitsStart;
            const auto next = end < text.size() ? text[end] : '\0';

            if (digits == 0 || digits > 18 || (text[digitsStart] == '0' && (digits > 1 || digitsStart != position)) ||
                next == '.' || next == 'e' || next == 'E')
                return false;

            out.append (text, position, end - position);
            position = end;
            return true;
        }

        bool object (int depth, int indent)
        {
            if (depth > domain::maxJsonNesting)
                return false;

            ++position;
            out += '{';
            newLine (indent + indentSize);
            skipWhitespace();

            if (peek() == '}')
            {
                ++position;

                // JUCE's writer puts the line end of an entry even where there is none.
                if (! allOnOneLine)
                    out.resize (out.size() - static_cast<std::size_t> (indentSize));

                out += '}';
                return true;
            }

            // One list per level, kept from object to object: a song has a quarter of a
            // million records, and a list made for each was most of the time spent on them.
            if (keysByLevel.size() < static_cast<std::size_t> (depth))
                keysByLevel.resize (static_cast<std::size_t> (depth));

            auto& [keys, manyKeys] = keysByLevel[static_cast<std::size_t> (depth) - 1];
            keys.clear();

            // A fresh set rather than clear(), which sweeps every bucket a large object left.
            if (! manyKeys.empty())
                manyKeys = {};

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

                // Keys are unique here and hold no escape of a plain letter: compared as they stand.
                const auto onWatchedPath = watched != nullptr && watchedDepth < watched->size() &&
                                           watchedDepth + 1 == static_cast<std::size_t> (depth) &&
                                           key.substr (1, key.size() - 2) == (*watched)[watchedDepth];
                const auto valueStart = position;
                watchedDepth += onWatchedPath ? 1 : 0;

                if (! value (depth, indent + indentSize))
                    return false;

                if (onWatchedPath)
                {
                    if (watchedDepth == watched->size())
                        watchedRange = JsonTextRange{valueStart, position};

                    --watchedDepth;
                }

                skipWhitespace();
                const auto next = peek();
                ++position;

                if (next == '}')
                    break;

                if (next != ',' || ! separator (indent + indentSize))
                    return false;

                skipWhitespace();
            }

            newLine (indent);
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

        bool array (int depth, int indent)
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

            newLine (indent + indentSize);

            for (;;)
            {
                if (! value (depth, indent + indentSize))
                    return false;

                skipWhitespace();
                const auto next = peek();
                ++position;

                if (next == ']')
                    break;

                if (next != ',' || ! separator (indent + indentSize))
                    return false;

                skipWhitespace();

                // JUCE's reader takes a comma before the bracket; writing what it read drops it.
                if (peek() == ']')
                    return false;
            }

            newLine (indent);
            out += ']';
            return true;
        }

        static constexpr int indentSize = 2;
        static constexpr std::size_t drainBytes = 1 << 20;
        const bool allOnOneLine;
        const JsonTextSink* sink = nullptr;
        const std::vector<std::string_view>* watched = nullptr;
        std::size_t watchedDepth = 0;
        const std::string lineEnd = juce::NewLine::getDefault();
        // A deque: growing it for a deeper level leaves the lists of the levels above in place.
        std::deque<std::pair<std::vector<std::string_view>, std::unordered_set<std::string_view>>> keysByLevel;
    };

    /** Past the double-quoted string at the position; false where it does not end. */
    bool skipString (sequencer::JsonTextCursor& cursor, bool& escaped)
    {
        const auto* const data = cursor.text.data();
        const auto size = cursor.text.size();
        auto position = cursor.position + 1;

        for (;;)
        {
            // The characters of a string, most of it, in one tight loop.
            while (position < size && data[position] != '"' && data[position] != '\\' && data[position] != '\0')
                ++position;

            if (position >= size || data[position] == '\0')
                return false;

            if (data[position] == '"')
            {
                cursor.position = position + 1;
                return true;
            }

            escaped = true;
            position += 2;
        }
    }

    /** How `skipPlainValue` treats each byte. */
    enum class SkipByte : std::uint8_t
    {
        refused,
        /** Letters of true, false and null, the bytes of numbers, JSON's white space and ':'. */
        plain,
        quote,
        open,
        close,
        comma,
    };

    constexpr std::array<SkipByte, 256> skipBytes = []
    {
        std::array<SkipByte, 256> table{};

        for (const char c : std::string_view ("0123456789aeflnrstuE-+.: \n\r\t"))
            table[static_cast<unsigned char> (c)] = SkipByte::plain;

        table['"'] = SkipByte::quote;
        table['{'] = table['['] = SkipByte::open;
        table['}'] = table[']'] = SkipByte::close;
        table[','] = SkipByte::comma;
        return table;
    }();

    /**
        Past the value at the position, to the ',' or '}' after it. Only double-quoted strings,
        brackets and the bytes above are taken, so counting brackets finds the value's end as
        any reader would; false for anything else.
    */
    bool skipPlainValue (sequencer::JsonTextCursor& cursor)
    {
        const auto* const data = cursor.text.data();
        const auto size = cursor.text.size();
        int depth = 0;

        while (cursor.position < size)
        {
            const auto c = data[cursor.position];

            switch (skipBytes[static_cast<unsigned char> (c)])
            {
            case SkipByte::refused:
                return false;
            case SkipByte::plain:
                break;
            case SkipByte::quote:
            {
                bool escaped = false;

                if (! skipString (cursor, escaped))
                    return false;

                continue;
            }
            case SkipByte::open:
                ++depth;
                break;
            case SkipByte::close:
                if (depth == 0)
                    return c == '}';

                --depth;
                break;
            case SkipByte::comma:
                if (depth == 0)
                    return true;

                break;
            }

            ++cursor.position;
        }

        return false;
    }
} // namespace

std::optional<std::string> compactJsonText (const std::string& text)
{
    Relayer relayer (text, true);

    if (! relayer.run())
        return std::nullopt;

    return std::move (relayer.out);
}

JsonTextWrite writeCompactJsonText (const std::string& text, const JsonTextSink& sink)
{
    Relayer relayer (text, true);
    relayer.streamTo (sink);

    if (! relayer.run())
        return relayer.refused ? JsonTextWrite::refusedBySink : JsonTextWrite::notPlain;

    if (! relayer.out.empty() && ! sink (relayer.out))
        return JsonTextWrite::refusedBySink;

    return JsonTextWrite::written;
}

std::optional<std::string> indentedJsonText (const std::string& text)
{
    Relayer relayer (text, false);

    if (! relayer.run())
        return std::nullopt;

    return std::move (relayer.out);
}

JsonPropertySearch findJsonProperty (const std::string& text, std::size_t objectBegin, std::string_view name)
{
    constexpr JsonPropertySearch unsure{JsonPropertySearch::unsure, {}};
    sequencer::JsonTextCursor cursor (text);
    cursor.position = objectBegin;
    JsonPropertySearch search{JsonPropertySearch::absent, {}};

    if (cursor.peek() != '{')
        return unsure;

    ++cursor.position;
    cursor.skipWhitespace();

    if (cursor.peek() == '}')
        return search;

    for (;;)
    {
        // A name with an escape could read as `name`: the parsing way decides then.
        bool escaped = false;
        const auto nameStart = cursor.position + 1;

        if (cursor.peek() != '"' || ! skipString (cursor, escaped) || escaped)
            return unsure;

        const auto key = std::string_view (text).substr (nameStart, cursor.position - 1 - nameStart);
        cursor.skipWhitespace();

        if (cursor.peek() != ':')
            return unsure;

        ++cursor.position;
        cursor.skipWhitespace();
        const auto valueStart = cursor.position;

        if (! skipPlainValue (cursor))
            return unsure;

        if (key == name)
        {
            // JUCE keeps the last of repeated names: the parsing way decides then.
            if (search.result == JsonPropertySearch::found)
                return unsure;

            // The value ends before the white space in front of the ',' or '}' after it.
            auto valueEnd = cursor.position;

            while (valueEnd > valueStart && (text[valueEnd - 1] == ' ' || text[valueEnd - 1] == '\n' ||
                                             text[valueEnd - 1] == '\r' || text[valueEnd - 1] == '\t'))
                --valueEnd;

            search = {JsonPropertySearch::found, {valueStart, valueEnd}};
        }

        cursor.skipWhitespace();
        const auto next = cursor.peek();
        ++cursor.position;

        if (next == '}')
            return search;

        if (next != ',')
            return unsure;

        cursor.skipWhitespace();
    }
}

namespace
{
    /** `indentedJsonText` of the object or array at the range, or nothing when unsure. */
    std::optional<std::string> indentedJsonTextAt (const std::string& text, JsonTextRange range)
    {
        Relayer relayer (text, false);
        relayer.position = range.begin;
        relayer.reserveFor (range.end - range.begin);

        if (! relayer.container() || relayer.position != range.end)
            return std::nullopt;

        return std::move (relayer.out);
    }
} // namespace

bool isPlainJsonTextAt (const std::string& text, JsonTextRange range)
{
    std::optional<JsonTextRange> unused;
    return isPlainJsonTextAt (text, range, {}, unused);
}

bool isPlainJsonTextAt (const std::string& text, JsonTextRange range, const std::vector<std::string_view>& path,
                        std::optional<JsonTextRange>& found)
{
    // Laid out on one line into a piece that is dropped as it fills: only the verdict counts.
    const JsonTextSink discard = [] (std::string&) { return true; };
    Relayer relayer (text, true);
    relayer.position = range.begin;
    relayer.streamTo (discard);

    if (! path.empty())
        relayer.watchFor (path);

    if (! relayer.container() || relayer.position != range.end)
        return false;

    found = relayer.watchedRange;
    return true;
}

std::optional<std::string> indentedJsonPropertyText (const std::string& document, std::string_view name)
{
    sequencer::JsonTextCursor cursor (document);
    cursor.skipWhitespace();
    const auto search = findJsonProperty (document, cursor.position, name);

    if (search.result != JsonPropertySearch::found)
        return std::nullopt;

    return indentedJsonTextAt (document, search.range);
}

} // namespace qo::project
