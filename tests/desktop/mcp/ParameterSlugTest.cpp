#include "desktop/mcp/ParameterSlug.h"

#include <gtest/gtest.h>

// A parameter's id in tool results: the parameter tools match names against it, so a name
// with punctuation or blanks around it finds the same parameter and one with a blank inside
// does not.

namespace qo::desktop
{
namespace
{
    TEST (ParameterSlug, RunsOfOtherCharactersBecomeOneDashNeverAtEitherEnd)
    {
        const std::pair<const char*, const char*> cases[] = {
            {"Cutoff", "cutoff"},
            {"  Low Cut (Hz)  ", "low-cut-hz"},
            {"Tempo", "tempo"},
            {"feed back", "feed-back"},
            {"--Feedback!!", "feedback"},
            {"EQ  2 / Q", "eq-2-q"},
            {"Größe", "gr-e"},
            {"", ""},
            {"()", ""},
        };

        for (const auto& [text, slug] : cases)
            EXPECT_EQ (makeSlug (juce::String::fromUTF8 (text)), slug) << text;
    }
} // namespace
} // namespace qo::desktop
