#include "project/JsonWriting.h"

#include <charconv>
#include <cmath>
#include <iterator>

namespace qo::project
{

std::string jsonNumberText (double value)
{
    if (! std::isfinite (value))
        return "null";

    // The library's reader keeps at most 18 digits and counts the zeros after a leading
    // "0.", so small and very large numbers go in scientific form, where the shortest
    // text that reads back exactly always fits.
    const auto magnitude = std::abs (value);
    const auto format = magnitude == 0.0 || (magnitude >= 0.1 && magnitude < 1e15) ? std::chars_format::fixed
                                                                                   : std::chars_format::scientific;
    char buffer[64];
    const auto result = std::to_chars (std::begin (buffer), std::end (buffer), value, format);
    std::string text (std::begin (buffer), result.ptr);

    // "120" would read back as an integer, which number keys beyond 32 bits refuse.
    if (text.find_first_of (".e") == std::string::npos)
        text += ".0";
    return text;
}

} // namespace qo::project
