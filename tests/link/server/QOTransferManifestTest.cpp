/*
 * Pins down how the phone's JSON manifest is read: missing keys get defaults, while a count that
 * is not an exact whole number rejects the whole manifest.
 */
#include "link/server/QOTransferManifest.h"

#include <gtest/gtest.h>

namespace qo::link::test
{

TEST (QOTransferManifest, KeysAreReadWithTheirDefaultsAndTheHashFromEitherKey)
{
    const auto empty = parseTransferManifest (juce::JSON::parse ("{}"));
    ASSERT_TRUE (empty.has_value());
    EXPECT_EQ (empty->protocol, 1);
    EXPECT_EQ (empty->transferProtocol, 4);
    EXPECT_EQ (empty->projectName, "QO Studio Project");
    EXPECT_EQ (empty->sourceFormat, "qostudio");
    EXPECT_EQ (empty->chunkSize, 1048576u);
    EXPECT_EQ (empty->packageBytes, 0u);

    // "sha256" is only the fallback: when both keys are present, "packageSha256" wins.
    EXPECT_EQ (parseTransferManifest (juce::JSON::parse (R"({"sha256": "ab"})"))->packageSha256, "ab");
    EXPECT_EQ (parseTransferManifest (juce::JSON::parse (R"({"sha256": "ab", "packageSha256": "cd"})"))->packageSha256,
               "cd");
    // A whole number written with a decimal point counts as whole.
    EXPECT_EQ (parseTransferManifest (juce::JSON::parse (R"({"packageBytes": 3145728.0})"))->packageBytes, 3145728u);
    // The default applies only to a missing key; an explicit 0 is kept.
    EXPECT_EQ (parseTransferManifest (juce::JSON::parse (R"({"chunkSize": 0})"))->chunkSize, 0u);
    EXPECT_TRUE (parseTransferManifest (juce::JSON::parse (R"({"sourceFormat": "OSTRA"})"))->isOstra());
}

TEST (QOTransferManifest, CountsThatAreNotWholeNumbersAreRefusedNotTruncated)
{
    // Text is refused even when it holds digits. 9007199254740993 is 2^53 + 1, the first whole
    // number a double cannot hold exactly.
    for (const char* text : {R"({"packageBytes": 1e300})", R"({"packageBytes": -5})", R"({"packageBytes": 2.5})",
                             R"({"packageBytes": "5"})", R"({"chunkSize": 1.5})", R"({"protocol": 2.5})",
                             R"({"packageBytes": 9007199254740993})", R"({"fileCount": -1})"})
        EXPECT_FALSE (parseTransferManifest (juce::JSON::parse (text)).has_value()) << text;

    // Exactly 2^53 is still accepted.
    EXPECT_TRUE (parseTransferManifest (juce::JSON::parse (R"({"packageBytes": 9007199254740992})")).has_value());
}

} // namespace qo::link::test
