#include "link/crypto/Sha256.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace qo::link::test
{
namespace
{
    /** What the system's sha256sum says of a file (within ten seconds). */
    juce::String systemDigestOf (const juce::File& file)
    {
        const auto command = "timeout 10 sha256sum '" + file.getFullPathName() + "'";
        std::unique_ptr<FILE, decltype (&::pclose)> pipe (::popen (command.toRawUTF8(), "r"), &::pclose);

        if (pipe == nullptr)
            return {};

        char line[256] = {};
        const auto* got = std::fgets (line, sizeof (line), pipe.get());
        return got == nullptr ? juce::String() : juce::String (line).upToFirstOccurrenceOf (" ", false, false);
    }

    struct TemporaryFile
    {
        juce::File file = juce::File::createTempFile ("sha");
        ~TemporaryFile() { file.deleteFile(); }
    };
} // namespace

TEST (Sha256, TextsGiveThePublishedDigests)
{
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
    const std::size_t sizes[] = {55, 56, 63, 64, 65, 65536, 65537};

    for (const auto size : sizes)
    {
        TemporaryFile temporary;
        juce::MemoryBlock content (size);

        for (std::size_t index = 0; index < size; ++index)
            static_cast<char*> (content.getData())[index] = static_cast<char> ('a' + index % 26);

        ASSERT_TRUE (temporary.file.replaceWithData (content.getData(), content.getSize()));
        const auto expected = systemDigestOf (temporary.file);
        ASSERT_EQ (expected.length(), 64) << "sha256sum is missing";

        EXPECT_EQ (sha256FileHex (temporary.file), expected) << size;

        if (size < 100)
        {
            EXPECT_EQ (sha256TextHex (content.toString()), expected) << size;
        }
    }
}

TEST (Sha256, AFileThatCannotBeReadHasNoDigest)
{
    EXPECT_EQ (sha256FileHex (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("no-such-file")),
               "");
    EXPECT_EQ (sha256FileHex (juce::File::getSpecialLocation (juce::File::tempDirectory)), "");
}

} // namespace qo::link::test
