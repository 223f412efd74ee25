/*
 * Pins down how free text such as computer names becomes the display name, host label and TXT
 * values used for discovery, including the fallbacks for blank input and the length limits.
 */
#include "link/discovery/TransferTxtRecord.h"

#include <gtest/gtest.h>

namespace qo::link::test
{

TEST (TransferTxtRecord, DisplayNamesFallBackAndAreCut)
{
    // Blank names fall back to the computer name, then to "Desktop". The last name has 52 letters
    // and keeps 42.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"  Studio PC  ", "other", "QO Studio - Studio PC"},
        {"", "Desk.local Name", "QO Studio - Desk.local Name"},
        {" ", "", "QO Studio - Desktop"},
        {"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz", "",
         "QO Studio - abcdefghijklmnopqrstuvwxyzabcdefghijklmnop"},
    };

    for (const auto& [name, computer, shown] : cases)
        EXPECT_EQ (makeServerDisplayName (name, computer), shown) << name;
}

TEST (TransferTxtRecord, HostLabelsKeepLettersDigitsAndHyphens)
{
    EXPECT_EQ (makeMdnsHostLabel ("My Desk.lan-2"), "VI-Vidiza-MyDesklan-2");

    // Nothing usable remains of this name, so 32 random hex digits follow the ten-character
    // prefix.
    const auto random = makeMdnsHostLabel (" .");
    ASSERT_TRUE (random.startsWith ("VI-Vidiza-"));
    EXPECT_EQ (random.length(), 10 + 32);
    EXPECT_TRUE (random.substring (10).containsOnly ("0123456789abcdef"));

    EXPECT_EQ (makeMdnsHostLabel (juce::String::repeatedString ("a", 80)).length(), 63);
}

TEST (TransferTxtRecord, ValuesAreTrimmedFlattenedAndCut)
{
    // CR and LF each become a space, hence two spaces.
    EXPECT_EQ (cleanTxtValue ("  two\r\nlines "), "two  lines");
    EXPECT_EQ (cleanTxtValue (juce::String::repeatedString ("z", 200)).length(), 180);

    const auto entries = makeTransferTxtRecord ("", "linux", "id", "0.1.0");
    EXPECT_EQ (entries.size(), 15u);
    EXPECT_EQ (entries.at ("platform"), "linux");
    EXPECT_EQ (entries.at ("proto"), "2");
    EXPECT_EQ (entries.at ("transferProtocol"), "4");
}

} // namespace qo::link::test
