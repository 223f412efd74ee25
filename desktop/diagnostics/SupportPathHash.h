#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace qo::desktop
{

/**
    Hashes that stand for paths in what leaves the machine (support bundles,
    the tool server's diagnostics answers).

    A plain hash of a path can be reversed by hashing guessed paths
    ("/home/alice/Music/..."), so the hash is keyed with a random secret of
    this installation: the 16-byte key of a SipHash-2-4 (libsodium's short
    hash), kept as 32 hex digits in a 0600 file of the settings folder and
    never put into a bundle. The same path hashes the same way for as long as
    the file lives; another installation hashes it differently. The text form
    is a 64-bit value in lowercase hexadecimal without leading zeros.

    Any thread; the key is a plain value.
*/
struct SupportPathHashKey
{
    std::array<unsigned char, 16> bytes{};

    /** A fresh random key (for a run whose key file cannot be written). */
    static SupportPathHashKey random();

    /** The key kept in `keyFile`; a missing or unreadable one is replaced by a fresh key,
        written 0600. When that write fails the fresh key serves this run only. */
    static SupportPathHashKey loadOrCreate (const juce::File& keyFile);

    /** "support-path-hash.key" in the settings folder. */
    static juce::File fileIn (const juce::File& settingsFolder);
};

/** Empty for a text that is empty after trimming white space; otherwise the keyed hash of the
    trimmed text's UTF-8 bytes. Letter case is kept: "/A" and "/a" hash differently. */
juce::String supportPathHash (const juce::String& text, const SupportPathHashKey& key);

/** The keyed hash of the text as given, not trimmed (a project package's full path). */
juce::String supportPathHashUntrimmed (const juce::String& text, const SupportPathHashKey& key);

/** "path-hash:" and the untrimmed hash of the package's full path when it is a folder on
    disk, else "unsaved". */
juce::String projectFingerprint (const juce::File& packageDirectory, const SupportPathHashKey& key);

} // namespace qo::desktop
