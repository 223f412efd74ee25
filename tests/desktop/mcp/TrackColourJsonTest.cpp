/*
 * Compares the JSON text of three colours with literal strings, so property order and letter case
 * are pinned along with the values.
 */
#include "desktop/mcp/TrackColourJson.h"
#include "tests/desktop/mcp/ProjectStateTestProject.h"

#include <gtest/gtest.h>

using qo::desktop::trackColourToJson;
using qo::desktop::test::jsonText;

namespace
{

TEST (TrackColourJson, ShowsTheHexTextOnlyForACustomColourButAlwaysTheComponents)
{
    struct Case
    {
        qo::domain::TrackColour colour;
        std::string json;
    };
    // The second row has components below 16: 10 and 11 must print as 0A and 0B, so a lost leading
    // zero fails.
    const Case cases[]{
        {{true, 0, 255, 127}, R"({"custom": true, "hex": "#00FF7F", "red": 0, "green": 255, "blue": 127})"},
        {{true, 10, 11, 171}, R"({"custom": true, "hex": "#0A0BAB", "red": 10, "green": 11, "blue": 171})"},
        {{false, 200, 100, 50}, R"({"custom": false, "hex": "", "red": 200, "green": 100, "blue": 50})"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (jsonText (trackColourToJson (c.colour)), c.json);
}

} // namespace
