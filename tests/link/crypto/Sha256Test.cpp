/*
 * Checks the SHA-256 code against three outside references: published digests, the system's
 * sha256sum and libsodium. The same input is fed as text, as a file and in pieces through a
 * context, since each route can go wrong separately at block boundaries. The last tests cover
 * reusing a context and paths that cannot be read as files.
 */
#include "link/crypto/Sha256.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdio>
#include <random>
#include <vector>

namespace qo::link::test
{
namespace
{
    /** What the system's sha256sum says of a file (within ten seconds). */
    juce::String systemDigestOf (const juce::File& file)
    {
        const auto command = "timeout 10 sha256sum '" + file.getFullPathName() + "'";
        // The deleter closes the pipe and collects the child process on every return path.
        std::unique_ptr<FILE, decltype (&::pclose)> pipe (::popen (command.toRawUTF8(), "r"), &::pclose);

        if (pipe == nullptr)
            return {};

        char line[256] = {};
        const auto* got = std::fgets (line, sizeof (line), pipe.get());
        // The tool prints the digest, then a space and the path, so the text before the first
        // space is the digest. A path cut off by the 256-byte buffer does no harm, as the 64
        // digits come first.
        return got == nullptr ? juce::String() : juce::String (line).upToFirstOccurrenceOf (" ", false, false);
    }

    // Deletes its file on destruction, so nothing stays on disk even when an ASSERT leaves the
    // test early.
    struct TemporaryFile
    {
        juce::File file = juce::File::createTempFile ("sha");
        ~TemporaryFile() { file.deleteFile(); }
    };
} // namespace

TEST (Sha256, TextsGiveThePublishedDigests)
{
    // The third text is 56 bytes long. With the padding byte and the eight length bytes that makes
    // 65, so it needs a second 64-byte block.
    const std::pair<juce::String, const char*> cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        // Over the UTF-8 bytes c3 a9.
        {juce::String::fromUTF8 ("\xc3\xa9"), "4a99557e4033c3539de2eb65472017cad5f9557f7a0625a09f1c3f6e2ba69c4c"},
    };

    for (const auto& [text, digest] : cases)
        EXPECT_EQ (sha256TextHex (text), digest) << text;
}

TEST (Sha256, PaddingBoundariesAndFileSizesAgreeWithTheSystemTool)
{
    // 55 bytes plus nine of padding fill one block exactly, while 56 spill into a second. 65536 is
    // exactly 1024 blocks and 65537 one byte more.
    const std::size_t sizes[] = {55, 56, 63, 64, 65, 65536, 65537};

    for (const auto size : sizes)
    {
        TemporaryFile temporary;
        juce::MemoryBlock content (size);

        // Plain letters let the same content be hashed as text below. As 26 does not divide 64,
        // neighbouring blocks also differ.
        for (std::size_t index = 0; index < size; ++index)
            static_cast<char*> (content.getData())[index] = static_cast<char> ('a' + index % 26);

        ASSERT_TRUE (temporary.file.replaceWithData (content.getData(), content.getSize()));
        const auto expected = systemDigestOf (temporary.file);
        // popen can succeed even when the tool is absent, because the shell itself starts, so a
        // missing tool shows up only here as a short answer.
        ASSERT_EQ (expected.length(), 64) << "sha256sum is missing";

        EXPECT_EQ (sha256FileHex (temporary.file), expected) << size;

        if (size < 100)
        {
            EXPECT_EQ (sha256TextHex (content.toString()), expected) << size;
        }
    }
}

TEST (Sha256, BothEnginesAgreeWithLibsodiumWhateverTheLengthAndTheSplitOfTheInput)
{
    // libsodium's SHA-256 is an independent reference; the processor's instructions run only
    // where it has them, the portable engine everywhere.
    std::mt19937 random (11);
    // Lengths 0 to 200 reach each position within a 64-byte block at least three times; the larger
    // ones lie on or near bigger powers of two.
    std::vector<std::size_t> lengths;

    for (std::size_t length = 0; length <= 200; ++length)
        lengths.push_back (length);

    for (const std::size_t length : {255u, 256u, 257u, 1000u, 4113u, 65536u, 65537u, 1048579u})
        lengths.push_back (length);

    // Pieces below 64 leave a partly filled block between updates, 64 keeps to the boundaries and
    // 65 crosses them. A length of 200 in pieces of 63 arrives as 63, 63, 63 and 11.
    const std::size_t splits[] = {1, 7, 63, 64, 65, 1000, 65536};

    for (const auto engine : {Sha256::Engine::fastest, Sha256::Engine::portable})
    {
        for (const auto length : lengths)
        {
            std::vector<std::uint8_t> message (length);

            for (auto& byte : message)
                byte = static_cast<std::uint8_t> (random());

            Sha256Digest expected{};
            crypto_hash_sha256 (expected.data(), message.data(), message.size());

            for (const auto split : splits)
            {
                // Byte-sized pieces only for the short messages: a megabyte of them says no more.
                if (split < 64 && length > 4113)
                    continue;

                Sha256 context (engine);

                // For length 0 the body does not run, so finish is also tested on a context that
                // received no update.
                for (std::size_t offset = 0; offset < length; offset += split)
                    context.update (message.data() + offset, std::min (split, length - offset));

                ASSERT_EQ (context.finish(), expected) << "length " << length << ", pieces of " << split
                                                       << (engine == Sha256::Engine::portable ? ", portable" : "");
            }
        }
    }
}

TEST (Sha256, AContextStartsOverAfterItsDigest)
{
    Sha256 context;
    context.update ("abc", 3);
    const auto first = context.finish();
    // No reset is called in between: finish itself must return the context to its starting state,
    // or the second digest would cover more than "abc".
    context.update ("abc", 3);
    EXPECT_EQ (context.finish(), first);
    EXPECT_EQ (first, sha256 ("abc", 3));
}

// The two paths fail in different ways: the first does not exist, the second exists but is a
// directory.
TEST (Sha256, AFileThatCannotBeReadHasNoDigest)
{
    EXPECT_EQ (sha256FileHex (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("no-such-file")),
               "");
    EXPECT_EQ (sha256FileHex (juce::File::getSpecialLocation (juce::File::tempDirectory)), "");
}

} // namespace qo::link::test
