/*
 * Converts between JSON text and juce::var, aiming at JUCE's own values and text with less
 * copying. Reading first checks length and UTF-8, then tries a strict one-pass reader; when that
 * reader gives up, its partial result is dropped and JUCE reads the text from the start. Writing
 * is a recursive walk in JsonLayoutWriter that appends to one shared string: arrays and objects
 * recurse through write, while other values go to writeScalar, which the writer class here
 * overrides to match JUCE. The number and string helpers do not depend on that walk, and apart
 * from two cached texts for zero nothing is kept between calls.
 */
#include "sequencer/JsonDocumentText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace qo::sequencer
{

namespace
{
    void appendUnicodeEscape (std::string& target, unsigned short value)
    {
        static constexpr char hexDigits[] = "0123456789abcdef";
        const char escape[] = {'\\',
                               'u',
                               hexDigits[(value >> 12) & 0xf],
                               hexDigits[(value >> 8) & 0xf],
                               hexDigits[(value >> 4) & 0xf],
                               hexDigits[value & 0xf]};
        // The array has no terminating NUL, so its size is passed rather than left to a string
        // length.
        target.append (escape, sizeof (escape));
    }

    /**
        The text juce::var gives a finite double, without its stream and string copies: in the
        range most values lie in, a fixed number of decimals by magnitude with the trailing zeros
        trimmed to one (printf's fixed form, which JUCE's stream writes), a whole number with
        ".0"; beyond that range (scientific notation) JUCE writes it.
    */
    void appendDoubleText (std::string& target, double value)
    {
        // Zero (a default, a parameter at its end) is the most common value of all, and JUCE
        // writes it through its scientific form: its two texts are asked of JUCE once.
        if (value == 0.0)
        {
            static const auto positiveZero = juce::var (0.0).toString().toStdString();
            static const auto negativeZero = juce::var (-0.0).toString().toStdString();
            // Minus zero also compares equal to 0.0, so only the sign bit can tell which of the
            // two texts belongs here.
            target += std::signbit (value) ? negativeZero : positiveZero;
            return;
        }

        const auto magnitude = std::abs (value);

        // Both bounds are inclusive: 1000000.0 and 0.00001 themselves already go to JUCE.
        if (magnitude >= 1.0e6 || magnitude <= 1.0e-5)
        {
            target += juce::var (value).toString().toStdString();
            return;
        }

        // The range test above keeps the magnitude below a million, so the cast cannot overflow an
        // int.
        const auto whole = static_cast<int> (value);
        int decimals = 1;

        // A whole number keeps one decimal, so 3.0 gives "3.0". Other values get enough decimals
        // for 16 significant digits: 12.5 has two digits before the point and takes 14 after it,
        // while 0.05 starts at its second decimal and takes 17.
        if (static_cast<double> (whole) != value)
        {
            if (magnitude < 1.0)
                decimals = magnitude >= 1.0e-1   ? 16
                           : magnitude >= 1.0e-2 ? 17
                           : magnitude >= 1.0e-3 ? 18
                           : magnitude >= 1.0e-4 ? 19
                                                 : 20;
            else
                decimals = magnitude < 1.0e1   ? 15
                           : magnitude < 1.0e2 ? 14
                           : magnitude < 1.0e3 ? 13
                           : magnitude < 1.0e4 ? 12
                           : magnitude < 1.0e5 ? 11
                                               : 10;
        }

        // The longest text here is a minus sign, "0." and 20 decimals, 23 characters in all. It
        // fits with room to spare, which is why the conversion's error code is not looked at.
        char digits[48];
        const auto written =
            std::to_chars (std::begin (digits), std::end (digits), value, std::chars_format::fixed, decimals);
        // For 12.5 this is the end of "12.50000000000000"; the trimming below moves it back until
        // "12.5" is left. The point is always present, so the loop cannot run off the front.
        auto end = written.ptr;

        // Trailing zeros go, but one digit stays after the point.
        if (decimals > 1)
            while (end[-1] == '0' && end[-2] != '.')
                --end;

        target.append (digits, end);
    }

    /** What juce::JSON writes for each value. */
    class JuceLayoutWriter final : public JsonLayoutWriter
    {
    public:
        using JsonLayoutWriter::JsonLayoutWriter;

    private:
        // Reached from write once arrays and dynamic objects are ruled out. The order of the tests
        // matters: writeBooleanOrInteger appends its text as part of being asked, so a true answer
        // means the value is already written.
        void writeScalar (const juce::var& value) override
        {
            if (value.isString())
                writeQuoted (value.toString());
            else if (value.isVoid())
                text += "null";
            else if (value.isUndefined())
                text += "undefined";
            else if (writeBooleanOrInteger (value))
                return;
            else if (value.isDouble())
            {
                // JSON has no form for infinities or NaN. NaN must not reach appendDoubleText: it
                // fails both range comparisons there and would be cast to int, which is undefined.
                if (std::isfinite (static_cast<double> (value)))
                    appendDoubleText (text, static_cast<double> (value));
                else
                    text += "null";
            }
            else if (! value.isObject()) // JUCE writes nothing for an object that is not dynamic
                text += value.toString().toStdString();
        }
    };

    /**
        JUCE's JSON reading for the plain texts the program writes (ASCII, double-quoted
        strings, short escapes), giving the very values juce::JSON gives: the same number
        rules, duplicate keys replaced in place, trailing commas taken. Names are made once
        per distinct key instead of once per occurrence, and strings without escapes are
        copied whole. `read` answers nothing whenever the text leaves that form (other white
        space, other bytes, unusual escapes, surrogates, errors): the caller then asks JUCE.
    */
    class PlainJsonReader : private JsonTextCursor
    {
    public:
        explicit PlainJsonReader (const std::string& source)
            : JsonTextCursor (source)
        {
        }

        std::optional<juce::var> read()
        {
            skipWhitespace();

            // A bare scalar such as 42 is not taken here; parseJsonObjectOrArray then decides what
            // becomes of it.
            if (peek() != '{' && peek() != '[')
                return std::nullopt;

            juce::var value;

            if (! readValue (value, 0))
                return std::nullopt;

            // What follows the value is ignored by JUCE, but only white space keeps the whole
            // text in the plain form (and so valid UTF-8, which the caller requires).
            skipWhitespace();

            // For a text like "{} x" the finished value is thrown away and JUCE reads the whole
            // text again.
            if (! atEnd())
                return std::nullopt;

            return value;
        }

    private:
        // Dispatches on the first character and leaves the position just after the value. On
        // false, both value and position may be half changed (the value is set to true before the
        // word is checked), so every caller passes the failure up and read drops the result.
        bool readValue (juce::var& value, int depth)
        {
            switch (peek())
            {
            case '{':
                return readObject (value, depth + 1);
            case '[':
                return readArray (value, depth + 1);
            case '"':
            {
                juce::String string;

                if (! readString (string))
                    return false;

                value = std::move (string);
                return true;
            }
            case 't':
                value = true;
                return readWord ("true");
            case 'f':
                value = false;
                return readWord ("false");
            case 'n':
                value = juce::var();
                return readWord ("null");
            default:
                // Takes everything else, including the end of the text and stray characters; those
                // have no digits, so readNumber refuses them.
                return readNumber (value);
            }
        }

        // Does not look at what follows the word. In "trueX" the word is consumed, and the
        // enclosing object or array then fails because X is neither a comma nor its closing
        // bracket.
        bool readWord (std::string_view word)
        {
            if (text.compare (position, word.size(), word) != 0)
                return false;

            position += word.size();
            return true;
        }

        /** The string token at the position (its quotes included); false when it is not plain. */
        bool readString (juce::String& result)
        {
            // Steps over the opening quote, which the caller has already seen; start marks the
            // first character of the content.
            const auto start = ++position;
            bool escaped = false;

            for (;;)
            {
                if (atEnd())
                    return false;

                const auto c = text[position];

                if (c == '"')
                    break;

                // Refuses control characters, DEL and every byte from 128 up, whether char is
                // signed or not. What passes is ASCII, so the raw bytes can be handed on as UTF-8.
                if (c < 32 || c > 126)
                    return false;

                if (c == '\\')
                {
                    // The character after a backslash is skipped unseen, so that an escaped quote
                    // does not end the string. Whether the escape is a known one is decided in the
                    // decoding pass below.
                    escaped = true;
                    ++position;

                    if (atEnd())
                        return false;
                }

                ++position;
            }

            const auto* begin = text.data() + start;
            const auto* end = text.data() + position;
            // Moves past the closing quote; begin and end already enclose the content without its
            // quotes.
            ++position;

            if (! escaped)
            {
                result = juce::String (juce::CharPointer_UTF8 (begin), juce::CharPointer_UTF8 (end));
                return true;
            }

            std::string bytes;
            bytes.reserve (static_cast<std::size_t> (end - begin));

            for (const auto* c = begin; c < end; ++c)
            {
                if (*c != '\\')
                {
                    bytes += *c;
                    continue;
                }

                // Reading one character further stays before end: the scan above only accepted a
                // backslash that had another character after it.
                switch (*++c)
                {
                case '"':
                case '\'':
                case '\\':
                case '/':
                    bytes += *c;
                    break;
                case 'a':
                    bytes += '\a';
                    break;
                case 'b':
                    bytes += '\b';
                    break;
                case 'f':
                    bytes += '\f';
                    break;
                case 'n':
                    bytes += '\n';
                    break;
                case 'r':
                    bytes += '\r';
                    break;
                case 't':
                    bytes += '\t';
                    break;
                case 'u':
                {
                    // Counted from the u itself, five characters must remain: the u and its four
                    // digits. Without this the loop would read the closing quote and beyond.
                    if (end - c < 5)
                        return false;

                    int codePoint = 0;

                    for (int digit = 0; digit < 4; ++digit)
                    {
                        const auto value =
                            juce::CharacterFunctions::getHexDigitValue (static_cast<juce::juce_wchar> (*++c));

                        if (value < 0)
                            return false;

                        codePoint = codePoint * 16 + value;
                    }

                    // NUL ends JUCE's reading with an error; surrogates are left to JUCE.
                    if (codePoint == 0 || (codePoint >= 0xd800 && codePoint <= 0xdfff))
                        return false;

                    appendUtf8 (bytes, codePoint);
                    break;
                }
                default:
                    return false;
                }
            }

            result = juce::String (juce::CharPointer_UTF8 (bytes.data()),
                                   juce::CharPointer_UTF8 (bytes.data() + bytes.size()));
            return true;
        }

        // Expects a code point from four hex digits with surrogates already refused, so three
        // bytes are the most it needs. 0x20ac, for example, becomes e2 82 ac.
        static void appendUtf8 (std::string& bytes, int codePoint)
        {
            if (codePoint < 0x80)
                bytes += static_cast<char> (codePoint);
            else if (codePoint < 0x800)
            {
                bytes += static_cast<char> (0xc0 | (codePoint >> 6));
                bytes += static_cast<char> (0x80 | (codePoint & 0x3f));
            }
            else
            {
                bytes += static_cast<char> (0xe0 | (codePoint >> 12));
                bytes += static_cast<char> (0x80 | ((codePoint >> 6) & 0x3f));
                bytes += static_cast<char> (0x80 | (codePoint & 0x3f));
            }
        }

        bool readNumber (juce::var& value)
        {
            // The position moves only when a number was read, so a refusal leaves it where it was.
            auto number = readPlainJsonNumber (text, position);

            if (! number.has_value())
                return false;

            value = std::move (*number);
            return true;
        }

        bool readObject (juce::var& value, int depth)
        {
            // The top container has depth 1, so 256 nested levels are read here and the 257th
            // makes the whole reading give up. This also bounds the recursion through readValue.
            if (depth > maxPlainNesting)
                return false;

            ++position;
            auto* object = new juce::DynamicObject();
            // The var takes shared ownership at once, so an early return frees the object and its
            // members. The properties reference below stays valid because value is not assigned
            // again in the loop.
            value = juce::var (object);
            auto& properties = object->getProperties();

            for (;;)
            {
                skipWhitespace();

                // Tested at the top of each round, this accepts both "{}" and a closing brace
                // after a comma, as in {"a":1,}. A lone comma, as in {,}, fails the quote test
                // that follows.
                if (peek() == '}')
                {
                    ++position;
                    return true;
                }

                if (peek() != '"')
                    return false;

                const auto* name = nameAt();

                if (name == nullptr)
                    return false;

                skipWhitespace();

                if (peek() != ':')
                    return false;

                ++position;
                skipWhitespace();
                juce::var member;

                if (! readValue (member, depth))
                    return false;

                // A repeated key keeps its first place and takes the last value:
                // {"a":1,"b":2,"a":3} gives a = 3, then b = 2.
                properties.set (*name, std::move (member));
                skipWhitespace();

                if (peek() == ',')
                {
                    ++position;
                    continue;
                }

                if (peek() == '}')
                {
                    ++position;
                    return true;
                }

                return false;
            }
        }

        /** The name of the key token at the position, made once per distinct token. */
        const juce::Identifier* nameAt()
        {
            const auto start = position;
            juce::String string;

            // Empty names are refused by JUCE's reader.
            if (! readString (string) || string.isEmpty())
                return nullptr;

            // The token is the raw text with both quotes, taken after readString has moved the
            // position past it. The same name spelt once plainly and once with an escape therefore
            // has two entries, which hold equal identifiers.
            const auto token = std::string_view (text).substr (start, position - start);

            if (const auto found = names.find (token); found != names.end())
                return &found->second;

            // The pointer has to outlive further insertions, because readObject holds it while a
            // nested value adds names of its own. An unordered_map keeps its elements in place
            // when it rehashes; a container that moves them would break this.
            return &names.emplace (token, juce::Identifier (string)).first->second;
        }

        bool readArray (juce::var& value, int depth)
        {
            if (depth > maxPlainNesting)
                return false;

            ++position;
            value = juce::var (juce::Array<juce::var>());
            // Points into the array that value holds, so value must not be assigned again while
            // elements are being added.
            auto* elements = value.getArray();

            for (;;)
            {
                skipWhitespace();

                // As with objects, a closing bracket is accepted after a comma: [1,2,] gives two
                // elements, while [,] fails in readNumber.
                if (peek() == ']')
                {
                    ++position;
                    return true;
                }

                if (atEnd())
                    return false;

                juce::var element;

                if (! readValue (element, depth))
                    return false;

                elements->add (std::move (element));
                skipWhitespace();

                if (peek() == ',')
                {
                    ++position;
                    continue;
                }

                if (peek() == ']')
                {
                    ++position;
                    return true;
                }

                return false;
            }
        }

        /** Deeper texts go to JUCE's reader, as they always did. */
        static constexpr int maxPlainNesting = 256;

        // The keys are views into the text being read, not copies, so the map may not be used once
        // that text is gone or changed.
        std::unordered_map<std::string_view, juce::Identifier> names;
    };
} // namespace

// Has three outcomes: no value when the text is too long for an int or is not valid UTF-8, a void
// var when it holds no readable object or array, and otherwise the parsed value. Callers have to
// tell the first two apart.
std::optional<juce::var> parseJsonObjectOrArray (const std::string& text)
{
    // juce::String ends at the first NUL byte, and so does every parse of it.
    const auto length = std::strlen (text.c_str());

    // The length test comes first because the cast to int on its right is only meaningful once it
    // has passed.
    if (length > static_cast<std::size_t> (std::numeric_limits<int>::max()) ||
        ! juce::CharPointer_UTF8::isValidString (text.c_str(), static_cast<int> (length)))
        return std::nullopt;

    // An empty answer here means only that the text is not in the plain form, not that it is
    // wrong.
    if (auto plain = PlainJsonReader (text).read())
        return plain;

    // juce::JSON::parse accepts only an object or an array at the top.
    auto value = juce::JSON::fromString (juce::StringRef (text.c_str()));
    return value.isArray() || value.getDynamicObject() != nullptr ? value : juce::var();
}

// Reads a number at position and moves position past it on success only. Integers become int or
// int64, and anything with a point or exponent becomes a double. No value means that the caller
// should leave the text to JUCE.
std::optional<juce::var> readPlainJsonNumber (const std::string& text, std::size_t& position)
{
    // The largest integer JUCE's reader sums in 64 bits without overflowing.
    constexpr std::string_view largestReadableInteger = "9223372036854775807";
    // Answers NUL past the end, so the scans below stop there without bounds checks of their own.
    const auto at = [&text] (std::size_t index) { return index < text.size() ? text[index] : '\0'; };

    auto end = position;
    const bool negative = at (end) == '-';

    if (negative)
        ++end;

    const auto digitsStart = end;

    while (at (end) >= '0' && at (end) <= '9')
        ++end;

    const auto digits = std::string_view (text).substr (digitsStart, end - digitsStart);

    // Refuses a lone minus sign and forms without a leading digit, such as ".5".
    if (digits.empty())
        return std::nullopt;

    if (at (end) == '.' || at (end) == 'e' || at (end) == 'E')
    {
        // Read by the function JUCE's reader uses, from the same place.
        auto cursor = juce::CharPointer_UTF8 (text.c_str() + digitsStart);
        // Starts after the sign, which is applied to the result: "-1.5e3" is read as 1500 and
        // returned as -1500, and "-0.0" keeps its sign. The cursor shows how far the function
        // read, and position follows it.
        const auto magnitude = juce::CharacterFunctions::readDoubleValue (cursor);
        position = static_cast<std::size_t> (cursor.getAddress() - text.c_str());
        return juce::var (negative ? -magnitude : magnitude);
    }

    const auto next = at (end);

    // An integer must end at white space, a comma, a closing bracket or the end of the text, so
    // "12abc" is refused as a whole instead of being read as 12.
    if (! (next == '\0' || next == ' ' || next == '\n' || next == '\r' || next == '\t' || next == ',' || next == '}' ||
           next == ']'))
        return std::nullopt;

    // Between digit strings of equal length, text order is number order, so no arithmetic is
    // needed that could overflow. Leading zeros count towards the length: a 1 padded to 20 digits
    // is refused too.
    if (digits.size() > largestReadableInteger.size() ||
        (digits.size() == largestReadableInteger.size() && digits > largestReadableInteger))
        return std::nullopt;

    juce::int64 magnitude = 0;

    for (const auto digit : digits)
        magnitude = magnitude * 10 + (digit - '0');

    position = end;
    const auto signedValue = negative ? -magnitude : magnitude;
    // The choice looks at the magnitude, not the signed value: 2147483647 becomes an int and
    // 2147483648 an int64. So does -2147483648, although it would fit an int.
    return (magnitude >> 31) != 0 ? juce::var (signedValue) : juce::var (static_cast<int> (signedValue));
}

std::string writeJsonText (const juce::var& value, bool allOnOneLine, int /*maximumDecimalPlaces*/)
{
    JuceLayoutWriter writer (allOnOneLine);
    writer.write (value, 0);
    // Without the move, returning a member of the local writer would copy the whole text.
    return std::move (writer.text);
}

void appendJsonText (std::string& target, const juce::var& value, bool allOnOneLine)
{
    JuceLayoutWriter writer (allOnOneLine);
    // Lends the target's storage to the writer, so the new text goes straight behind what is
    // already there with no second buffer. The swap at the end hands it back.
    writer.text.swap (target);
    writer.write (value, 0);
    target.swap (writer.text);
}

// Appends the content only; writeQuoted adds the quotes around it.
void appendEscapedJsonString (std::string& target, const juce::String& text)
{
    auto character = text.getCharPointer();

    for (;;)
    {
        // Runs of plain characters go in whole.
        const auto* run = character.getAddress();
        auto length = std::size_t{0};

        // Stops at the terminating NUL, at control characters, at quotes and backslashes, and at
        // any byte of a multi-byte character, whether char is signed or not.
        while (run[length] >= 32 && run[length] < 127 && run[length] != '"' && run[length] != '\\')
            ++length;

        target.append (run, length);
        character = juce::CharPointer_UTF8 (run + length);

        // Decodes one whole character, which may span several bytes, so the next run starts on a
        // character boundary.
        const auto c = character.getAndAdvance();

        switch (c)
        {
        case 0:
            // The only way out of the loop: the string's terminating NUL, which itself is not
            // written.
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
            if (! isWrittenAsUnicodeEscape (c))
            {
                // An over-long sequence in a malformed text decodes to a plain character.
                target += static_cast<char> (c);
            }
            else if (c >= 0x10000)
            {
                // A UTF-16 pair, cut to 16 bits as JUCE's UTF-16 writer cuts it.
                const auto rest = static_cast<juce::uint32> (c) - 0x10000u;
                appendUnicodeEscape (target, static_cast<unsigned short> (0xd800u + (rest >> 10)));
                appendUnicodeEscape (target, static_cast<unsigned short> (0xdc00u + (rest & 0x3ffu)));
            }
            else
            {
                appendUnicodeEscape (target, static_cast<unsigned short> (c));
            }
            break;
        }
    }
}

JsonLayoutWriter::JsonLayoutWriter (bool oneLine)
    : allOnOneLine (oneLine)
    , newLine (juce::NewLine::getDefault())
{
}

// The indent is that of the line on which the value starts; it grows by indentSize with each
// level. Once stopped() answers true no further value is written, though containers already open
// still finish their brackets, names and separators.
void JsonLayoutWriter::write (const juce::var& value, int indent)
{
    if (stopped())
        return;

    if (const auto* array = value.getArray())
        writeArray (*array, indent);
    else if (auto* object = value.getDynamicObject())
        writeObject (*object, indent);
    else
        writeScalar (value);
}

void JsonLayoutWriter::writeQuoted (const juce::String& string)
{
    text += '"';
    appendEscapedJsonString (text, string);
    text += '"';
}

// Appends the text and answers true for these kinds; for any other it writes nothing, so the
// caller can go on testing.
bool JsonLayoutWriter::writeBooleanOrInteger (const juce::var& value)
{
    // Integers through a buffer on the stack: a song writes a few million of them.
    const auto appendInteger = [this] (auto integer)
    {
        // The longest 64-bit integer text has 20 characters, sign included, so the conversion
        // cannot run out of room.
        char digits[24];
        const auto end = std::to_chars (std::begin (digits), std::end (digits), integer).ptr;
        text.append (digits, end);
    };

    if (value.isBool())
        text += static_cast<bool> (value) ? "true" : "false";
    else if (value.isInt())
        appendInteger (static_cast<int> (value));
    else if (value.isInt64())
        appendInteger (static_cast<juce::int64> (value));
    else
        return false;

    return true;
}

void JsonLayoutWriter::writeArray (const juce::Array<juce::var>& array, int indent)
{
    text += '[';

    // An empty array stays "[]" in both layouts, unlike an empty object, which gets a line break
    // between its braces in the multi-line one.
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

void JsonLayoutWriter::writeObject (juce::DynamicObject& object, int indent)
{
    const auto& properties = object.getProperties();
    text += '{';

    if (! allOnOneLine)
        text += newLine;

    // Walked by reference: `getName` hands out a copy of each key, two atomic counts apiece.
    const auto count = properties.size();
    // The range loop has no index, so this counter tells writeSeparator which property is the
    // last.
    auto written = 0;

    for (const auto& property : properties)
    {
        if (! allOnOneLine)
            text.append (static_cast<std::size_t> (indent + indentSize), ' ');

        writeQuoted (property.name.toString());
        text += ": ";
        write (property.value, indent + indentSize);
        writeSeparator (++written == count);
    }

    if (! allOnOneLine)
        text.append (static_cast<std::size_t> (indent), ' ');

    text += '}';
}

// Ends one element. With two elements, the one-line form gives "1, 2"; the multi-line form puts a
// comma and a line break after the first and only a line break after the last, so that the closing
// bracket starts its own line.
void JsonLayoutWriter::writeSeparator (bool last)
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

    // Runs after every element, the last one included, and in both layouts, when the element and
    // its separator are already in the text.
    separatorWritten();
}

} // namespace qo::sequencer
