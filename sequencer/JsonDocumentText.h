#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

/*
    Whole JSON documents (the sequencer state, the project document) to and
    from UTF-8 bytes without the juce::String copies of the text that
    juce::JSON's text functions make: those copies decode every character
    and, for the writer, grow the buffer a megabyte at a time, which costs
    seconds on a song of tens of megabytes. The results are the ones
    juce::JSON gives for the same text. Any thread; no state.
*/
namespace qo::sequencer
{

/**
    What juce::JSON::parse gives for the text (an object, an array or void),
    read in place. Nothing when the text up to its first NUL byte is not
    valid UTF-8: a juce::String made from such bytes depends on how it is
    made, so the caller keeps its own conversion for them.
*/
std::optional<juce::var> parseJsonObjectOrArray (const std::string& text);

/** A place in a JSON text, for the readers that walk it byte by byte. */
struct JsonTextCursor
{
    explicit JsonTextCursor (const std::string& source) noexcept
        : text (source)
    {
    }

    bool atEnd() const noexcept { return position >= text.size(); }
    char peek() const noexcept { return atEnd() ? '\0' : text[position]; }

    /** Only the white space JSON allows (JUCE's reader takes more). */
    void skipWhitespace() noexcept
    {
        const auto* const data = text.data();
        const auto size = text.size();

        while (position < size &&
               (data[position] == ' ' || data[position] == '\n' || data[position] == '\r' || data[position] == '\t'))
            ++position;
    }

    const std::string& text;
    std::size_t position = 0;
};

/**
    The number juce::JSON's reader reads at `position` (a minus sign straight before digits,
    then the digits with any fraction and exponent), with `position` moved past it. Nothing,
    and `position` unmoved, where that reader would read it otherwise or fail: white space
    after the sign, an integer past 64 bits, an integer followed by anything but white space,
    ',', '}' or ']'. `text` must end with its NUL (a std::string does).
*/
std::optional<juce::var> readPlainJsonNumber (const std::string& text, std::size_t& position);

/** The bytes of juce::JSON::toString (value, allOnOneLine, maximumDecimalPlaces), written straight into a string
    (JUCE 7 writes every double in its shortest exact form, whatever the decimal places asked). */
std::string writeJsonText (const juce::var& value, bool allOnOneLine, int maximumDecimalPlaces);

/** The same bytes appended to `target`, whose memory is kept and grown in place: a writer
    answering again and again reuses one buffer instead of touching fresh memory each time. */
void appendJsonText (std::string& target, const juce::var& value, bool allOnOneLine);

/**
    True for a character juce::JSON writes as a \uXXXX escape (from U+10000 up as a UTF-16 pair
    of them): the control characters but NUL, which ends the text, and the six with a short
    escape (\a \b \t \n \f \r), then DEL and everything above it, surrogates included. Printable
    ASCII is written as it stands, '"' and '\\' behind a backslash. The writer below and the
    project's re-layer of written texts share this rule.
*/
constexpr bool isWrittenAsUnicodeEscape (juce::juce_wchar c) noexcept
{
    switch (c)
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
        return c < 32 || c >= 127;
    }
}

/** Appends the bytes of juce::JSON::escapeString (text), without the juce::String copies it makes. */
void appendEscapedJsonString (std::string& target, const juce::String& text);

/**
    JUCE's JSON layout written into `text`: ", " and ": " on one line; otherwise one entry per
    line, indented by two spaces per level, with JUCE's line ends. Arrays and objects are laid
    out here; how any other value is written is the subclass's choice.
*/
class JsonLayoutWriter
{
public:
    explicit JsonLayoutWriter (bool allOnOneLine);
    virtual ~JsonLayoutWriter() = default;

    void write (const juce::var& value, int indent);

    std::string text;

protected:
    /** Any value but an array or a dynamic object. */
    virtual void writeScalar (const juce::var& value) = 0;
    /** After each separator, where the text ends between two values. */
    virtual void separatorWritten() {}
    /** True once writing should stop. */
    virtual bool stopped() const { return false; }

    void writeQuoted (const juce::String& string);
    /** Writes a boolean or an integer as both writers do; false for any other value. */
    bool writeBooleanOrInteger (const juce::var& value);

private:
    void writeArray (const juce::Array<juce::var>& array, int indent);
    void writeObject (juce::DynamicObject& object, int indent);
    void writeSeparator (bool last);

    static constexpr int indentSize = 2;
    const bool allOnOneLine;
    const std::string newLine;
};

} // namespace qo::sequencer
