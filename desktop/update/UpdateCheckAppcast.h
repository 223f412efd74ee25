// Reads a Sparkle-style appcast (RSS 2.0 with the "sparkle:" elements and
// attributes) and picks the newest release meant for this platform. Only
// ever given feed bytes whose signature has been verified. Pure functions;
// any thread.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace qo::desktop
{

/** One release of the feed, as far as an update check needs it. */
struct UpdateCheckRelease
{
    /** The version compared against the installed one ("sparkle:version"). */
    juce::String version;
    /** What users are shown ("sparkle:shortVersionString", else the version). */
    juce::String displayVersion;
    /** "sparkle:releaseNotesLink", else the item's "link"; only http(s)
        addresses are kept, anything else leaves it empty. */
    juce::String releaseNotesUrl;
};

struct UpdateCheckAppcast
{
    /** False when the bytes are not an RSS document with a channel (or carry
        a document type declaration, which no appcast needs). */
    bool readable = false;
    /** The newest release for this platform; empty when the feed has none. */
    std::optional<UpdateCheckRelease> newest;
};

/**
    Reads the feed. An item counts when it has a version (its
    "sparkle:version" element, else its enclosure's attribute), belongs to
    no "sparkle:channel" and its enclosure, if any, names no operating
    system other than Linux in "sparkle:os". Of two items with the same
    version the first in the feed wins.
*/
UpdateCheckAppcast readUpdateCheckAppcast (const juce::MemoryBlock& feed);

} // namespace qo::desktop
