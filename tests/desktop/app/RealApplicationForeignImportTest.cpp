#include "desktop/controller/DesktopProjectFlows.h"
#include "desktop/overlays/DesktopProblemOverlay.h"
#include "desktop/overlays/ProblemOverlayLayout.h"
#include "tests/desktop/app/RealApplicationMcpServer.h"
#include "tests/project/support/ForeignProjectFixtures.h"

#include <gtest/gtest.h>

// The real application with the tool server on, loading foreign projects the way File >
// Load... does: a generated ESPI project named "Groove.espi" is imported as "Groove.qostudio" in
// the library and its pads and patterns are what the state tool reads; a truncated Koala
// project is refused with its reason, and the window shows the problem overlay headed
// "Load failed".

using namespace qo::test;

namespace
{
/** The problem overlay as the window paints it for a failed load with `message`, at `size`. */
juce::Image paintedProblemOverlay (juce::Rectangle<int> size, const juce::String& heading, const juce::String& message)
{
    qo::ui::ThemeSettings theme;
    qo::desktop::DesktopProblemOverlay overlay (theme);
    overlay.setBounds (size.withZeroOrigin());
    overlay.showProblem (qo::desktop::DesktopProjectFlows::problemTitle, heading, message);

    juce::Image image (juce::Image::RGB, size.getWidth(), size.getHeight(), true);
    juce::Graphics g (image);
    overlay.paintEntireComponent (g, false);
    return image;
}

/** Pixels of `area` (local to the player) that differ between the screenshot and the image. */
int differingPixels (const Screenshot& shot, juce::Point<int> playerOrigin, const juce::Image& image,
                     juce::Rectangle<int> area)
{
    int differing = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            differing += nearColour (shot.at (playerOrigin.x + x, playerOrigin.y + y), image.getPixelAt (x, y)) ? 0 : 1;

    return differing;
}
} // namespace

TEST_F (RealApplicationMcpServer, AForeignProjectIsImportedThroughTheToolAndABrokenOneShowsLoadFailed)
{
    ASSERT_TRUE (waitForLowerPaneBackground().has_value()) << "the window never settled: " << lastSeen;

    const auto groove = foreign::typicalEspiProject().writeTo (folder.file.getChildFile ("Groove.espi"));
    auto truncated = foreign::typicalKoalaProject().bytes();
    truncated.resize (300);
    const auto bad = foreign::writeBytesTo (folder.file.getChildFile ("Bad.koala"), truncated);

    const auto results = callTools ({"qo_load_project", loadProjectArguments (groove), "qo_get_project_state", "{}",
                                     "qo_load_project", loadProjectArguments (bad)});
    ASSERT_EQ (results.size(), 3);

    const auto& loaded = results[0];
    EXPECT_TRUE (static_cast<bool> (loaded["ok"])) << juce::JSON::toString (loaded);
    EXPECT_EQ (loaded["message"].toString(), "ESPI project imported.");
    EXPECT_EQ (loaded["projectName"].toString(), "Groove");
    const auto package = RunningApplication::libraryIn (application->home).getChildFile ("Groove.qostudio");
    EXPECT_EQ (loaded["projectLocation"].toString(), package.getFullPathName());
    EXPECT_TRUE (package.getChildFile ("assets/Kick.wav").existsAsFile());

    // Kick and Snare on A1 and A2, the hat on B1; two segments of two banks make four patterns.
    const auto& state = results[1];
    EXPECT_EQ (state["groups"][0]["pads"][0]["sampleName"].toString(), "Kick");
    EXPECT_EQ (state["groups"][0]["pads"][1]["sampleName"].toString(), "Snare");
    EXPECT_EQ (state["groups"][1]["pads"][0]["sampleName"].toString(), "Hat");
    EXPECT_EQ (state["groups"][0]["pads"][2]["sampleName"].toString(), "");
    ASSERT_EQ (state["patterns"].size(), 4) << juce::JSON::toString (state["patterns"]);
    EXPECT_EQ (state["patterns"][0]["name"].toString(), "ESPI SEQ 1 A");
    EXPECT_EQ (state["sequences"].size(), 2);
    EXPECT_EQ (state["sequenceBlocks"].size(), 4);

    const juce::String reason ("Selected Koala project is empty or unreadable.");
    EXPECT_FALSE (static_cast<bool> (results[2]["ok"]));
    EXPECT_EQ (results[2]["error"].toString(), reason);

    // The overlay the window shows is the one painted for that failure: its heading reads "Load
    // failed" (the same painting with any other heading differs there).
    const auto player = window.withTrimmedTop (menuBarHeight);
    const auto layout = qo::desktop::computeProblemOverlayLayout (player.withZeroOrigin());
    const auto expected = paintedProblemOverlay (player, "Load failed", reason);
    const auto other = paintedProblemOverlay (player, "Save failed", reason);
    const auto headingDifference = [&] (const Screenshot& shot, const juce::Image& image)
    { return differingPixels (shot, player.getPosition(), image, layout.heading); };

    // The pointer rests in the screen's middle, over the message: it goes to a corner first.
    ASSERT_TRUE (runTool ({"xdotool", "mousemove", "0", "0"}).has_value());
    const auto shown = waitForScreen (
        player, [&] (const Screenshot& shot) { return headingDifference (shot, expected) == 0; }, 30000);
    ASSERT_TRUE (shown.has_value()) << "the window never showed the Load failed overlay";
    EXPECT_GT (headingDifference (*shown, other), 20) << "the heading comparison cannot tell headings apart";
    EXPECT_EQ (differingPixels (*shown, player.getPosition(), expected, layout.message), 0)
        << "the overlay shows another message";
}
