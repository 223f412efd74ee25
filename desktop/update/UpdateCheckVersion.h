// How update versions are ordered: the rule of Sparkle-style appcasts, so a
// feed shared with other platforms orders its entries the same way here.
// Pure functions; any thread.
#pragma once

#include <juce_core/juce_core.h>

namespace qo::desktop
{

/**
    Compares two version texts: negative when a is older than b, 0 when they
    are the same version, positive when a is newer.

    Each text is split into runs of digits (numbers), single separators (a
    period, white space or punctuation) and runs of anything else (words).
    Parts are compared in order: numbers by value (any length, leading zeros
    ignored), words by character codes, and between different kinds a number
    beats a separator and both beat a word. When one text runs out, a word in
    the longer one makes it older ("1.0b1" is older than "1.0") and anything
    else makes it newer ("1.0.1" is newer than "1.0"), except that a tail of
    zero parts only ("1.0.0" against "1.0") is the same version.
*/
int compareUpdateVersions (const juce::String& a, const juce::String& b);

} // namespace qo::desktop
