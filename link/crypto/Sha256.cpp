#include "link/crypto/Sha256.h"

#include "link/crypto/SodiumLibrary.h"
#include "link/wire/ByteCodecs.h"

#include <vector>

namespace qo::link
{

Sha256::Sha256() noexcept
{
    // The hash itself needs no initialised library; the call only warms its CPU feature probe.
    ensureSodiumInitialised();
    crypto_hash_sha256_init (&state);
}

Sha256::~Sha256()
{
    sodium_memzero (&state, sizeof (state));
}

void Sha256::update (const void* data, std::size_t size) noexcept
{
    if (size > 0)
        crypto_hash_sha256_update (&state, static_cast<const unsigned char*> (data), size);
}

Sha256Digest Sha256::finish() noexcept
{
    Sha256Digest digest{};
    crypto_hash_sha256_final (&state, digest.data());
    crypto_hash_sha256_init (&state);
    return digest;
}

Sha256Digest sha256 (const void* data, std::size_t size) noexcept
{
    Sha256 context;
    context.update (data, size);
    return context.finish();
}

juce::String sha256TextHex (const juce::String& text)
{
    const auto utf8 = text.toUTF8();
    const auto digest = sha256 (utf8.getAddress(), utf8.sizeInBytes() - 1);
    return toLowerHex (digest.data(), digest.size());
}

juce::String sha256FileHex (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return {};

    Sha256 context;
    std::vector<char> piece (65536);

    for (;;)
    {
        const auto got = stream.read (piece.data(), static_cast<int> (piece.size()));

        if (got < 0)
            return {};
        if (got == 0)
            break;

        context.update (piece.data(), static_cast<std::size_t> (got));
    }

    const auto digest = context.finish();
    return toLowerHex (digest.data(), digest.size());
}

} // namespace qo::link
