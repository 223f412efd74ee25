#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

/*
    Where the stores write their sections of the sequencer state: one
    description of each section, in one key order, for two forms. The tree
    form builds the juce::var every reader and test takes; the text form
    writes the very bytes juce::JSON's multi-line layout gives for that tree
    (sequencer::writeJsonText (tree, false, ...)) straight into a string, for
    the state text a save or an undo step keeps. A song of hundreds of
    thousands of events then costs no tree of millions of objects, no look-up
    of every key in JUCE's locked string pool, and no walk over the tree
    again to lay it out.

    Calls nest as the JSON does: `key` names the next value inside an object
    (keys are literals, plain ASCII, living as long as the program), a value
    or a `begin` follows, every `begin` is closed by its `end`. One output per
    document, on the thread that writes it.
*/
namespace qo::sequencer
{

class JsonOutput
{
public:
    virtual ~JsonOutput() = default;

    virtual void beginObject() = 0;
    virtual void endObject() = 0;
    virtual void beginArray() = 0;
    virtual void endArray() = 0;
    virtual void key (const char* name) = 0;

    virtual void integer (int value) = 0;
    /** Written as a 64-bit integer var: ids and ticks keep every bit (JUCE prints large doubles
        with 15 digits). */
    virtual void integer64 (std::int64_t value) = 0;
    virtual void boolean (bool value) = 0;
    virtual void number (double value) = 0;
    virtual void string (const juce::String& value) = 0;

    //==============================================================================
    // A key and its value, as the stores write their fields.
    void intMember (const char* name, int value);
    /** An unsigned id, holding the same bits as a 64-bit integer. */
    void idMember (const char* name, std::uint64_t id);
    void tickMember (const char* name, std::int64_t tick);
    void boolMember (const char* name, bool value);
    void numberMember (const char* name, double value);
    /** UTF-8 model text. */
    void textMember (const char* name, const std::string& text);
    void stringMember (const char* name, const juce::String& value);
    void idArrayMember (const char* name, const std::vector<std::uint64_t>& ids);
};

/** The juce::var tree of what is written. */
class JsonTreeOutput final : public JsonOutput
{
public:
    void beginObject() override;
    void endObject() override;
    void beginArray() override;
    void endArray() override;
    void key (const char* name) override;
    void integer (int value) override;
    void integer64 (std::int64_t value) override;
    void boolean (bool value) override;
    void number (double value) override;
    void string (const juce::String& value) override;

    /** The outermost value, once it is closed. */
    const juce::var& result() const noexcept { return written; }

private:
    void add (const juce::var& value);

    juce::var written;
    std::vector<juce::var> open;
    juce::Identifier pendingName;
    /** Each literal's name made once, not once per object that carries it. */
    std::unordered_map<const char*, juce::Identifier> names;
};

/** The text sequencer::writeJsonText (tree, false, ...) gives for that tree. */
class JsonTextOutput final : public JsonOutput
{
public:
    JsonTextOutput();
    /** Compares what is written with `expected` as it goes instead of keeping it: while the
        two agree `text` holds only the bytes not compared yet; from the first difference on it
        holds everything written, in room for a text the size of `expected`. `expected`
        outlives the output. */
    explicit JsonTextOutput (const std::string& expected);

    /** In comparing mode, once everything is written: whether it was `expected` whole. When
        not, `text` holds everything written. */
    bool wroteExpected();

    void beginObject() override;
    void endObject() override;
    void beginArray() override;
    void endArray() override;
    void key (const char* name) override;
    void integer (int value) override;
    void integer64 (std::int64_t value) override;
    void boolean (bool value) override;
    void number (double value) override;
    void string (const juce::String& value) override;

    std::string text;

private:
    struct Level
    {
        bool array = false;
        int values = 0;
    };

    /** What goes before a value in the open array or object. */
    void beginValue();
    void close (char bracket);
    /** A comma, a line end and the indent of `depth` levels, each where asked. */
    void appendBreak (bool comma, bool newLine, std::size_t depth);

    /** In comparing mode: compares `text` with the expected bytes that follow those compared
        and empties it (keeping its room); at a difference, puts the agreeing bytes before it
        and stops comparing. */
    void compareWritten();

    /** Levels whose indent is taken whole from `lineBreak`. */
    static constexpr std::size_t maxFastDepth = 64;

    std::vector<Level> levels;
    const char* pendingName = nullptr;
    /** ",", JUCE's line end, then the spaces of the deepest fast indent. */
    const std::string lineBreak;
    const std::size_t newLineLength;
    const std::string* expected = nullptr;
    std::size_t comparedBytes = 0;
};

} // namespace qo::sequencer
