/*
 * Loads or creates the installation's key and turns texts into keyed hashes with libsodium.
 * `loadOrCreate` supplies the key that callers pass to the hash functions. `supportPathHash` and
 * `projectFingerprint` each prepare their input and share `supportPathHashUntrimmed` for the
 * hashing.
 */
#include "desktop/diagnostics/SupportPathHash.h"

#include "desktop/diagnostics/DesktopDiagnosticsFiles.h"

#include <sodium.h>

#include <cstdint>

namespace qo::desktop
{

SupportPathHashKey SupportPathHashKey::random()
{
    SupportPathHashKey key;

    // Without a working libsodium there is no good randomness to be had; JUCE's secure random
    // source is the fallback.
    if (sodium_init() >= 0)
        crypto_shorthash_keygen (key.bytes.data());
    else
        juce::Random (juce::Time::getHighResolutionTicks()).fillBitsRandomly (key.bytes.data(), key.bytes.size());

    return key;
}

SupportPathHashKey SupportPathHashKey::loadOrCreate (const juce::File& keyFile)
{
    const auto stored = readSmallRegularFile (keyFile, 256).trim();

    // Exactly what `loadOrCreate` writes is accepted: 32 lowercase digits. Anything else counts as
    // missing and is replaced, after which the same paths hash differently.
    if (stored.length() == 32 && stored.containsOnly ("0123456789abcdef"))
    {
        SupportPathHashKey key;

        // Two digits make one byte: index 3 reads characters 6 and 7, and "a0" there becomes 160.
        for (size_t index = 0; index < key.bytes.size(); ++index)
            key.bytes[index] = (unsigned char)stored.substring ((int)index * 2, (int)index * 2 + 2).getHexValue32();

        // A key file of an older run that another tool opened up is closed again.
        createPrivateFile (keyFile);
        return key;
    }

    auto key = random();
    // Group size 0 puts no spaces between the bytes, giving the 32 characters the length check
    // above expects.
    const auto hex = juce::String::toHexString (key.bytes.data(), (int)key.bytes.size(), 0);
    replacePrivateFile (keyFile, juce::MemoryBlock (hex.toRawUTF8(), hex.getNumBytesAsUTF8()));
    return key;
}

juce::File SupportPathHashKey::fileIn (const juce::File& settingsFolder)
{
    return settingsFolder.getChildFile ("support-path-hash.key");
}

juce::String supportPathHashUntrimmed (const juce::String& text, const SupportPathHashKey& key)
{
    std::array<unsigned char, crypto_shorthash_BYTES> hash{};
    const auto* bytes = reinterpret_cast<const unsigned char*> (text.toRawUTF8());

    // `sodium_init` returns 1 when the library is already initialised, so only a negative result
    // is a failure.
    if (sodium_init() < 0 ||
        crypto_shorthash (hash.data(), bytes, (unsigned long long)text.getNumBytesAsUTF8(), key.bytes.data()) != 0)
        return {};

    std::uint64_t value = 0;

    // Reads the hash as a little-endian number, last byte first: bytes 01 02 followed by zeros
    // give 0x0201, shown as "201".
    for (size_t index = hash.size(); index-- > 0;)
        value = (value << 8) | hash[index];

    return juce::String::toHexString ((juce::int64)value);
}

juce::String supportPathHash (const juce::String& text, const SupportPathHashKey& key)
{
    const auto trimmed = text.trim();
    return trimmed.isEmpty() ? juce::String() : supportPathHashUntrimmed (trimmed, key);
}

juce::String projectFingerprint (const juce::File& packageDirectory, const SupportPathHashKey& key)
{
    if (packageDirectory.getFullPathName().isEmpty() || ! packageDirectory.isDirectory())
        return "unsaved";

    return "path-hash:" + supportPathHashUntrimmed (packageDirectory.getFullPathName(), key);
}

} // namespace qo::desktop
