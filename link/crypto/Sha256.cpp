/*
 * Computes SHA-256 over streamed input, with one-call helpers for memory, text and files. `update`
 * gathers partial input in `block` and hands full 64-byte blocks to `compress`, which runs either
 * the SHA-instruction or the portable routine on the same `state`. `finish` pads what is left,
 * writes the digest and resets the context for the next message. The engine is chosen once, in the
 * constructor, and both routines keep `state` in the same layout between calls.
 */
#include "link/crypto/Sha256.h"

#include "link/wire/ByteCodecs.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
// GCC or Clang is required as well as x86-64, because the code below uses their `cpuid.h` and
// their `target` attribute.
#define QO_SHA256_X86_INSTRUCTIONS 1
#else
#define QO_SHA256_X86_INSTRUCTIONS 0
#endif

namespace qo::link
{
namespace
{
    constexpr std::array<std::uint32_t, 8> initialHashValue = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                               0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

    // The 16-byte alignment is needed by the SHA routine, which loads four constants at a time
    // with the aligned `_mm_load_si128`.
    alignas (16) constexpr std::array<std::uint32_t, 64> roundConstants = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

    // `bits` must lie in 1..31: with 0 the left shift would be by 32, which is undefined for a
    // 32-bit value.
    constexpr std::uint32_t rotateRight (std::uint32_t value, int bits) noexcept
    {
        return (value >> bits) | (value << (32 - bits));
    }

    /** The compression function of FIPS 180-4 section 6.2.2, block after block. */
    void compressPortably (std::uint32_t* state, const std::uint8_t* blocks, std::size_t count) noexcept
    {
        for (; count > 0; --count, blocks += 64)
        {
            std::uint32_t schedule[64];

            for (int t = 0; t < 16; ++t)
                schedule[t] = readBigEndian32 (blocks + 4 * t);

            for (int t = 16; t < 64; ++t)
            {
                const auto sigma0 =
                    rotateRight (schedule[t - 15], 7) ^ rotateRight (schedule[t - 15], 18) ^ (schedule[t - 15] >> 3);
                const auto sigma1 =
                    rotateRight (schedule[t - 2], 17) ^ rotateRight (schedule[t - 2], 19) ^ (schedule[t - 2] >> 10);
                // Unsigned addition wraps modulo 2^32, as the algorithm requires. Word 16, for
                // example, comes from words 0, 1, 9 and 14.
                schedule[t] = schedule[t - 16] + sigma0 + schedule[t - 7] + sigma1;
            }

            auto a = state[0], b = state[1], c = state[2], d = state[3];
            auto e = state[4], f = state[5], g = state[6], h = state[7];

            for (std::size_t t = 0; t < 64; ++t)
            {
                const auto upperSigma1 = rotateRight (e, 6) ^ rotateRight (e, 11) ^ rotateRight (e, 25);
                const auto choice = (e & f) ^ (~e & g);
                const auto first = h + upperSigma1 + choice + roundConstants[t] + schedule[t];
                const auto upperSigma0 = rotateRight (a, 2) ^ rotateRight (a, 13) ^ rotateRight (a, 22);
                const auto majority = (a & b) ^ (a & c) ^ (b & c);
                const auto second = upperSigma0 + majority;
                h = g;
                g = f;
                f = e;
                e = d + first;
                d = c;
                c = b;
                b = a;
                a = first + second;
            }

            // The working values are added to the state from before the block, so each block's
            // result depends on the blocks before it.
            state[0] += a;
            state[1] += b;
            state[2] += c;
            state[3] += d;
            state[4] += e;
            state[5] += f;
            state[6] += g;
            state[7] += h;
        }
    }

#if QO_SHA256_X86_INSTRUCTIONS
    // `__get_cpuid` returns 0 when the processor does not offer the requested leaf, which counts
    // as no support. SSSE3 and SSE4.1 are tested too, since the routine also uses their shuffles
    // and blends.
    bool processorHasShaInstructions() noexcept
    {
        unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;

        if (__get_cpuid (1, &eax, &ebx, &ecx, &edx) == 0)
            return false;

        const bool ssse3 = (ecx & (1u << 9)) != 0;
        const bool sse41 = (ecx & (1u << 19)) != 0;

        if (__get_cpuid_count (7, 0, &eax, &ebx, &ecx, &edx) == 0)
            return false;

        return ssse3 && sse41 && (ebx & (1u << 29)) != 0;
    }

    /** The same compression on the SHA extensions: the state travels as the ABEF and CDGH
        halves the two-round instruction takes; each group of four message words is scheduled
        from the four groups before it. */
    __attribute__ ((target ("sha,sse4.1,ssse3"))) void
    compressWithShaInstructions (std::uint32_t* state, const std::uint8_t* blocks, std::size_t count) noexcept
    {
        // Reverses the bytes within each 32-bit lane, as message words are big-endian: the bytes
        // 61 62 63 80 become the word 0x61626380.
        const auto byteSwap = _mm_set_epi64x (0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
        // The variable names list lanes from highest to lowest, so `dcba` has a in its lowest
        // lane. The next steps regroup the two halves of the state into the ABEF and CDGH order
        // that the round instruction expects.
        auto dcba = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (state));
        auto hgfe = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (state + 4));
        const auto cdab = _mm_shuffle_epi32 (dcba, 0xb1);
        const auto efgh = _mm_shuffle_epi32 (hgfe, 0x1b);
        auto abef = _mm_alignr_epi8 (cdab, efgh, 8);
        auto cdgh = _mm_blend_epi16 (efgh, cdab, 0xf0);

        for (; count > 0; --count, blocks += 64)
        {
            const auto savedAbef = abef;
            const auto savedCdgh = cdgh;
            __m128i words[16];

            for (int group = 0; group < 4; ++group)
                words[group] = _mm_shuffle_epi8 (
                    _mm_loadu_si128 (reinterpret_cast<const __m128i*> (blocks + 16 * group)), byteSwap);

            for (int group = 4; group < 16; ++group)
            {
                // `msg1` gives the words 16 back plus sigma0 of those 15 back, the `alignr` picks
                // the four words 7 back, and `msg2` adds sigma1 of the words 2 back. For group 4
                // (words 16..19) the `alignr` yields words 9..12.
                auto next = _mm_sha256msg1_epu32 (words[group - 4], words[group - 3]);
                next = _mm_add_epi32 (next, _mm_alignr_epi8 (words[group - 1], words[group - 2], 4));
                words[group] = _mm_sha256msg2_epu32 (next, words[group - 1]);
            }

            for (int group = 0; group < 16; ++group)
            {
                auto message = _mm_add_epi32 (words[group], _mm_load_si128 (reinterpret_cast<const __m128i*> (
                                                                roundConstants.data() + 4 * group)));
                // Each instruction does two rounds with the low two message words and returns the
                // new ABEF, while the old ABEF serves as the new CDGH. The variables therefore
                // swap roles after the first call and are back in place after the second; the
                // shuffle between them brings down the upper two words.
                cdgh = _mm_sha256rnds2_epu32 (cdgh, abef, message);
                message = _mm_shuffle_epi32 (message, 0x0e);
                abef = _mm_sha256rnds2_epu32 (abef, cdgh, message);
            }

            abef = _mm_add_epi32 (abef, savedAbef);
            cdgh = _mm_add_epi32 (cdgh, savedCdgh);
        }

        // Undoes the regrouping from the start, so that `state` again holds a to h in order for
        // the digest or the next call.
        const auto feba = _mm_shuffle_epi32 (abef, 0x1b);
        const auto dchg = _mm_shuffle_epi32 (cdgh, 0xb1);
        dcba = _mm_blend_epi16 (feba, dchg, 0xf0);
        hgfe = _mm_alignr_epi8 (dchg, feba, 8);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (state), dcba);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (state + 4), hgfe);
    }
#endif
} // namespace

// Asking for `fastest` on a processor without the instructions quietly selects the portable code.
Sha256::Sha256 (Engine engine) noexcept
    : useShaInstructions (engine == Engine::fastest && hasShaInstructions())
{
    reset();
}

// The context may have hashed secrets, such as the pairing code in the session's salt, so chaining
// state and buffered input are both cleared.
Sha256::~Sha256()
{
    sodium_memzero (state.data(), sizeof (state));
    sodium_memzero (block.data(), sizeof (block));
}

bool Sha256::hasShaInstructions() noexcept
{
#if QO_SHA256_X86_INSTRUCTIONS
    // The processor is asked once; C++ makes the initialisation of a local static safe between
    // threads.
    static const bool present = processorHasShaInstructions();
    return present;
#else
    return false;
#endif
}

// Old bytes may remain in `block`; with `blockFill` at 0 they are overwritten before they are
// compressed. The chosen engine is kept.
void Sha256::reset() noexcept
{
    state = initialHashValue;
    bitCount = 0;
    blockFill = 0;
}

void Sha256::compress (const std::uint8_t* blocks, std::size_t count) noexcept
{
#if QO_SHA256_X86_INSTRUCTIONS
    if (useShaInstructions)
        compressWithShaInstructions (state.data(), blocks, count);
    else
        compressPortably (state.data(), blocks, count);
#else
    compressPortably (state.data(), blocks, count);
#endif
    // Counts every compressed block, padding included, so `finish` must take the message length
    // before it compresses.
    bitCount += 512u * count;
}

// On return `blockFill` is below 64, which `finish` relies on. With 10 bytes buffered and 150 new
// ones, 54 complete the block, 64 are compressed in place and 32 are buffered. A size of 0 changes
// nothing and leaves `data` unread.
void Sha256::update (const void* data, std::size_t size) noexcept
{
    const auto* bytes = static_cast<const std::uint8_t*> (data);

    if (blockFill > 0 && size > 0)
    {
        const auto taken = std::min (size, block.size() - blockFill);
        std::memcpy (block.data() + blockFill, bytes, taken);
        blockFill += taken;
        bytes += taken;
        size -= taken;

        if (blockFill < block.size())
            return;

        compress (block.data(), 1);
        blockFill = 0;
    }

    // Whole blocks are compressed where they lie, without a copy.
    if (const auto whole = size / 64; whole > 0)
    {
        compress (bytes, whole);
        bytes += whole * 64;
        size -= whole * 64;
    }

    if (size > 0)
    {
        std::memcpy (block.data(), bytes, size);
        blockFill = size;
    }
}

Sha256Digest Sha256::finish() noexcept
{
    // Read before any padding block goes through `compress`, which would raise `bitCount`.
    const auto messageBits = bitCount + 8u * blockFill;
    block[blockFill++] = 0x80;

    // The length needs the last 8 bytes of a block. A 55-byte tail plus the marker fills 56 and
    // fits; a 56-byte tail reaches 57, so this block is zero-filled and the length goes into
    // another.
    if (blockFill > 56)
    {
        std::fill (block.begin() + static_cast<std::ptrdiff_t> (blockFill), block.end(), std::uint8_t{0});
        compress (block.data(), 1);
        blockFill = 0;
    }

    std::fill (block.begin() + static_cast<std::ptrdiff_t> (blockFill), block.begin() + 56, std::uint8_t{0});
    writeBigEndian64 (block.data() + 56, messageBits);
    compress (block.data(), 1);

    Sha256Digest digest{};

    for (std::size_t index = 0; index < state.size(); ++index)
        writeBigEndian32 (digest.data() + 4 * index, state[index]);

    reset();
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
    // `sizeInBytes` counts the terminating zero, which must not enter the digest.
    const auto digest = sha256 (utf8.getAddress(), utf8.sizeInBytes() - 1);
    return toLowerHex (digest.data(), digest.size());
}

// An empty result means failure. An existing file with no bytes still gives 64 digits, the digest
// of the empty message.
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

        // A read error gives up the whole digest, so one over only part of the file is never
        // returned.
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
