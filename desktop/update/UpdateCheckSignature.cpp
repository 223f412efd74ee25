/*
 * Decodes the update key and signature from Base64 and checks a feed's bytes against them with
 * libsodium. Both decoders go through one template that differs only in the byte count it demands.
 * Each path starts libsodium itself, so callers need no set-up step.
 */
#include "desktop/update/UpdateCheckSignature.h"

#include <sodium.h>

#include <algorithm>

namespace qo::desktop
{
namespace
{
    template <size_t size> std::optional<std::array<unsigned char, size>> decodeExactly (const juce::String& base64)
    {
        // sodium_init returns 1 when the library is already running, so repeated calls are fine
        // and a negative value alone means failure.
        if (sodium_init() < 0)
            return std::nullopt;

        const auto text = base64.trim();
        // A buffer one byte larger than needed, so an overlong text is seen
        // instead of being cut to the expected size.
        std::array<unsigned char, size + 1> bytes{};
        size_t length = 0;
        const char* end = nullptr;
        const auto utf8 = text.toStdString();
        // Because end is passed in, libsodium stops at the first character it cannot read and
        // still returns 0; comparing end with the end of the text is what refuses trailing
        // characters.
        if (sodium_base642bin (bytes.data(), bytes.size(), utf8.data(), utf8.size(), nullptr, &length, &end,
                               sodium_base64_VARIANT_ORIGINAL) != 0 ||
            end != utf8.data() + utf8.size() || length != size)
            return std::nullopt;

        std::array<unsigned char, size> result{};
        std::copy_n (bytes.begin(), size, result.begin());
        return result;
    }
} // namespace

std::optional<UpdateSigningPublicKey> decodeUpdateSigningPublicKey (const juce::String& base64)
{
    return decodeExactly<32> (base64);
}

std::optional<UpdateFeedSignature> decodeUpdateFeedSignature (const juce::String& base64)
{
    return decodeExactly<64> (base64);
}

bool verifyUpdateFeedSignature (const juce::MemoryBlock& feed, const UpdateFeedSignature& signature,
                                const UpdateSigningPublicKey& key)
{
    if (sodium_init() < 0)
        return false;
    return crypto_sign_verify_detached (signature.data(), static_cast<const unsigned char*> (feed.getData()),
                                        feed.getSize(), key.data()) == 0;
}

} // namespace qo::desktop
