// The tool server's bearer token: made from the operating system's
// cryptographic random source and checked in constant time, so a local
// process can neither predict it from the clock nor learn it byte by byte
// from response timings. Any thread.
#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace qo::mcp
{

/** A fresh token: 32 random bytes written as 64 lower-case hex digits. Returns
    an empty text (which the server refuses to start with) if the random
    source could not be initialised. */
juce::String makeAccessToken();

/** True when both texts are the same bytes. Texts of different length differ
    at once; texts of equal length are compared in constant time. */
bool credentialsMatch (const std::string& presented, const std::string& expected);

} // namespace qo::mcp
