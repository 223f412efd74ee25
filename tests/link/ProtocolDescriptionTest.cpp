/*
 * Compares the label texts compiled into the link code with the table in the protocol description,
 * so that changing one without the other fails. The table is parsed into a map from label name to
 * text, and each label in the code is then looked up there.
 */
#include "link/crypto/SecureLabels.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace qo::link::test
{

/* The labels are written once, in the protocol description; the code must say the same. */
TEST (ProtocolDescription, TheCodeUsesTheLabelsTheDescriptionGives)
{
    const auto description = juce::File (QO_SOURCE_DIR).getChildFile ("link/PROTOCOL.md").loadFileAsString();
    ASSERT_TRUE (description.isNotEmpty());
    std::map<juce::String, juce::String> written;
    const auto labelSection =
        description.fromFirstOccurrenceOf ("### Labels", false, false).upToFirstOccurrenceOf ("\n#", false, false);

    for (const auto& line : juce::StringArray::fromLines (labelSection))
    {
        // | label | `text` | length |
        const auto cells = juce::StringArray::fromTokens (line, "|", {});

        // The leading bar makes cell 0 empty, so the name is cell 1, the text cell 2 and the
        // length cell 3. Heading and divider rows have no backtick and are skipped.
        if (cells.size() >= 4 && cells[2].trim().startsWith ("`"))
        {
            const auto text = cells[2].trim().unquoted().removeCharacters ("`");
            written[cells[1].trim()] = text;
            EXPECT_EQ (text.length(), cells[3].trim().getIntValue()) << cells[1];
        }
    }

    const std::pair<const char*, std::string_view> labelsInCode[] = {
        {"suite", labels::cryptoSuite},
        {"generator", labels::generator},
        {"salt", labels::salt},
        {"info", labels::info},
        {"transcript", labels::transcript},
        {"server proof", labels::serverProof},
        {"client proof", labels::clientProof},
        {"frame", labels::frame},
    };

    for (const auto& [name, text] : labelsInCode)
        EXPECT_EQ (written[name], juce::String (text.data(), text.size())) << name;
}

} // namespace qo::link::test
