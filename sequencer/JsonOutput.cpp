#include "sequencer/JsonOutput.h"

#include "sequencer/JsonDocumentText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>

namespace qo::sequencer
{

void JsonOutput::intMember (const char* name, int value)
{
    key (name);
    integer (value);
}

void JsonOutput::idMember (const char* name, std::uint64_t id)
{
    key (name);
    integer64 (static_cast<std::int64_t> (id));
}

void JsonOutput::tickMember (const char* name, std::int64_t tick)
{
    key (name);
    integer64 (tick);
}

void JsonOutput::boolMember (const char* name, bool value)
{
    key (name);
    boolean (value);
}

void JsonOutput::numberMember (const char* name, double value)
{
    key (name);
    number (value);
}

void JsonOutput::textMember (const char* name, const std::string& text)
{
    key (name);
    string (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
}

void JsonOutput::stringMember (const char* name, const juce::String& value)
{
    key (name);
    string (value);
}

void JsonOutput::idArrayMember (const char* name, const std::vector<std::uint64_t>& ids)
{
    key (name);
    beginArray();

    for (const auto id : ids)
        integer64 (static_cast<std::int64_t> (id));

    endArray();
}

//==============================================================================
void JsonTreeOutput::add (const juce::var& value)
{
    if (open.empty())
        written = value;
    else if (auto* array = open.back().getArray())
        array->add (value);
    else
        open.back().getDynamicObject()->setProperty (pendingName, value);
}

void JsonTreeOutput::beginObject()
{
    // Objects and arrays in vars are shared by their copies: the parent holds the very
    // container the writes below fill.
    const juce::var object (new juce::DynamicObject());
    add (object);
    open.push_back (object);
}

void JsonTreeOutput::endObject()
{
    open.pop_back();
}

void JsonTreeOutput::beginArray()
{
    const juce::var array (juce::Array<juce::var>{});
    add (array);
    open.push_back (array);
}

void JsonTreeOutput::endArray()
{
    open.pop_back();
}

void JsonTreeOutput::key (const char* name)
{
    auto found = names.find (name);

    if (found == names.end())
        found = names.emplace (name, juce::Identifier (name)).first;

    pendingName = found->second;
}

void JsonTreeOutput::integer (int value)
{
    add (value);
}

void JsonTreeOutput::integer64 (std::int64_t value)
{
    add (static_cast<juce::int64> (value));
}

void JsonTreeOutput::boolean (bool value)
{
    add (value);
}

void JsonTreeOutput::number (double value)
{
    add (value);
}

void JsonTreeOutput::string (const juce::String& value)
{
    add (value);
}

//==============================================================================
JsonTextOutput::JsonTextOutput()
    : lineBreak (std::string (",") + juce::NewLine::getDefault() + std::string (2 * maxFastDepth, ' '))
    , newLineLength (lineBreak.size() - 1 - 2 * maxFastDepth)
{
}

JsonTextOutput::JsonTextOutput (const std::string& expectedText)
    : JsonTextOutput()
{
    expected = &expectedText;
}

void JsonTextOutput::compareWritten()
{
    if (expected == nullptr)
        return;

    if (comparedBytes + text.size() <= expected->size() && expected->compare (comparedBytes, text.size(), text) == 0)
    {
        comparedBytes += text.size();
        text.clear();
        return;
    }

    // Written on as a text of its own, in room for one as long as the expected (and an eighth).
    std::string whole;
    whole.reserve (std::max (expected->size() + expected->size() / 8, comparedBytes + text.size()));
    whole.append (*expected, 0, comparedBytes).append (text);
    text = std::move (whole);
    expected = nullptr;
}

bool JsonTextOutput::wroteExpected()
{
    compareWritten();

    if (expected == nullptr)
        return false;

    if (comparedBytes == expected->size())
        return true;

    // Written is only the start of the expected.
    text.assign (*expected, 0, comparedBytes);
    expected = nullptr;
    return false;
}

void JsonTextOutput::appendBreak (bool comma, bool newLine, std::size_t depth)
{
    // The comma, line end and indent of a value in one append: a song writes millions.
    if (depth <= maxFastDepth)
    {
        const auto start = comma ? 0 : (newLine ? 1 : 1 + newLineLength);
        const auto end = 1 + newLineLength + 2 * depth;
        text.append (lineBreak, start, end - start);
        return;
    }

    if (comma)
        text += ',';

    if (newLine)
        text.append (lineBreak, 1, newLineLength);

    text.append (2 * depth, ' ');
}

void JsonTextOutput::beginValue()
{
    // Compared in pieces of a few pages: a text of tens of megabytes is never held twice.
    if (expected != nullptr && text.size() >= 16384)
        compareWritten();

    if (levels.empty())
        return;

    auto& level = levels.back();

    // An object's opening line ended when it began; an array's first value starts its own.
    appendBreak (level.values > 0, level.values > 0 || level.array, levels.size());
    ++level.values;

    if (! level.array)
    {
        jassert (pendingName != nullptr);
        const auto length = std::strlen (pendingName);
        char quoted[64];

        if (length + 4 <= sizeof (quoted))
        {
            quoted[0] = '"';
            std::memcpy (quoted + 1, pendingName, length);
            std::memcpy (quoted + 1 + length, "\": ", 3);
            text.append (quoted, length + 4);
        }
        else
        {
            text += '"';
            text.append (pendingName, length);
            text += "\": ";
        }

        pendingName = nullptr;
    }
}

void JsonTextOutput::close (char bracket)
{
    const auto level = levels.back();
    levels.pop_back();

    // An empty object keeps the line break after its brace, as JUCE writes it; an empty array
    // closes where it opened.
    if (level.values > 0)
        appendBreak (false, true, levels.size());
    else if (! level.array)
        appendBreak (false, false, levels.size());

    text += bracket;
}

void JsonTextOutput::beginObject()
{
    beginValue();
    text += '{';
    text.append (lineBreak, 1, newLineLength);
    levels.push_back ({false, 0});
}

void JsonTextOutput::endObject()
{
    close ('}');
}

void JsonTextOutput::beginArray()
{
    beginValue();
    text += '[';
    levels.push_back ({true, 0});
}

void JsonTextOutput::endArray()
{
    close (']');
}

void JsonTextOutput::key (const char* name)
{
    // Written as they stand: only names that JSON writes without escapes are used.
    jassert (juce::String (name) == juce::JSON::escapeString (name));
    pendingName = name;
}

void JsonTextOutput::integer (int value)
{
    beginValue();
    char digits[16];
    text.append (digits, std::to_chars (std::begin (digits), std::end (digits), value).ptr);
}

void JsonTextOutput::integer64 (std::int64_t value)
{
    beginValue();
    char digits[24];
    text.append (digits, std::to_chars (std::begin (digits), std::end (digits), value).ptr);
}

void JsonTextOutput::boolean (bool value)
{
    beginValue();
    text += value ? "true" : "false";
}

void JsonTextOutput::number (double value)
{
    beginValue();
    // JUCE's own text of a double var, as the tree's writer gives it.
    text += std::isfinite (value) ? juce::var (value).toString().toStdString() : "null";
}

void JsonTextOutput::string (const juce::String& value)
{
    beginValue();
    text += '"';
    appendEscapedJsonString (text, value);
    text += '"';
}

} // namespace qo::sequencer
