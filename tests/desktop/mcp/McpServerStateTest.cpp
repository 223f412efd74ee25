/*
 * Checks when the server state yields an endpoint address and when it yields empty text.
 */
#include "desktop/mcp/McpServerState.h"

#include <gtest/gtest.h>

namespace qo::desktop::test
{

TEST (McpServerState, TheEndpointExistsOnlyWhileTheServerListensOnAPort)
{
    struct Case
    {
        McpServerState state;
        const char* expected;
    };

    // The second row still gets an address with its first flag off and no token, whereas a port of
    // 0 or -1 gives none.
    const Case cases[] = {
        {{true, true, 55124, "abc"}, "http://127.0.0.1:55124/mcp"},
        {{false, true, 55125, ""}, "http://127.0.0.1:55125/mcp"},
        {{true, false, 55124, "abc"}, ""},
        {{true, true, 0, "abc"}, ""},
        {{true, true, -1, "abc"}, ""},
        {{}, ""},
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.state.endpointUrl(), c.expected) << c.state.port << " running " << c.state.running;
}

} // namespace qo::desktop::test
