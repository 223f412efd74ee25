#pragma once

#include <functional>
#include <string>

/*
    What the project layer's two JSON writers share (the value writer and the re-layer of plain
    texts, which call each other): the sink their text streams into piece by piece, how such a
    streamed write ended, and how a floating-point number is written. Any thread.
*/
namespace qo::project
{

/** Takes the next piece of a text being written (and may move from it); false stops the writing. */
using JsonTextSink = std::function<bool (std::string& piece)>;

/** How a streamed text ended. */
enum class JsonTextWrite
{
    written,
    refusedBySink,
    /** A text to re-lay (`relaidJsonValue`) is not in the plain form: the sink already took the
        start of the output, which the caller writes again without re-laying. */
    notPlain,
};

/** How `toJsonText` writes a floating-point number: the shortest text that reads back to the
    same number, always with a decimal point or an exponent; "null" when not finite. */
std::string jsonNumberText (double value);

} // namespace qo::project
