#include "desktop/chrome/DesktopHeaderLayout.h"
#include "desktop/settings/ImportFromPhoneLayout.h"
#include "desktop/settings/SettingsModalLayout.h"
#include "desktop/settings/SettingsText.h"
#include "project/PortableArchive.h"
#include "project/ProjectPackage.h"
#include "tests/desktop/app/ApplicationOnJack.h"
#include "tests/desktop/app/FakePhoneChild.h"
#include "tests/desktop/app/RealApplicationMcpServer.h"
#include "tests/desktop/support/BeatProjects.h"
#include "ui/text/UiFont.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The real application importing from the phone, with the phone a program of its own on
// 127.0.0.1 (the application's transfer narrowed to loopback by its switch): the header's phone
// opens IMPORT FROM APP over the settings; the test reads the pairing code off the screen; the
// phone finds the desktop by its multicast-DNS answer, pairs and announces "Phone Song"; the
// panel names it; IMPORT is clicked; the project opens as sent and the library holds it. Then a
// second transfer whose phone drops after two chunks resumes on a new connection and opens too.

using namespace qo::test;

namespace phone_import_test
{
/** Whether a pixel is nearer the text colour than the background: the text's shape. */
bool isInk (juce::Colour pixel, juce::Colour ink, juce::Colour background)
{
    const auto distance = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) +
               std::abs (a.getBlue() - b.getBlue());
    };
    return distance (pixel, ink) < distance (pixel, background);
}

/** A glyph cut out of a row: its mask, row by row. */
struct Glyph
{
    int width = 0, height = 0;
    std::vector<bool> ink;

    bool at (int x, int y) const { return x < width && y < height && ink[static_cast<size_t> (y * width + x)]; }
};

/** The glyphs of a row of text, left to right, split at columns without ink. */
std::vector<Glyph> glyphsIn (const std::function<bool (int, int)>& inkAt, int width, int height)
{
    std::vector<Glyph> glyphs;
    int x = 0;

    while (x < width)
    {
        const auto columnHasInk = [&] (int column)
        {
            for (int y = 0; y < height; ++y)
                if (inkAt (column, y))
                    return true;
            return false;
        };

        if (! columnHasInk (x))
        {
            ++x;
            continue;
        }

        const auto left = x;

        while (x < width && columnHasInk (x))
            ++x;

        int top = height, bottom = 0;

        for (int y = 0; y < height; ++y)
            for (int column = left; column < x; ++column)
                if (inkAt (column, y))
                {
                    top = std::min (top, y);
                    bottom = std::max (bottom, y + 1);
                }

        Glyph glyph;
        glyph.width = x - left;
        glyph.height = bottom - top;

        for (int y = top; y < bottom; ++y)
            for (int column = left; column < x; ++column)
                glyph.ink.push_back (inkAt (column, y));

        glyphs.push_back (std::move (glyph));
    }

    return glyphs;
}

int glyphDifference (const Glyph& a, const Glyph& b)
{
    int difference = 0;

    for (int y = 0; y < std::max (a.height, b.height); ++y)
        for (int x = 0; x < std::max (a.width, b.width); ++x)
            difference += a.at (x, y) != b.at (x, y) ? 1 : 0;

    return difference;
}

/** A text drawn as the panel draws it into a row of `size`, in `ink` on `background`. */
juce::Image renderedRow (juce::Point<int> size, const juce::String& text, const juce::Font& font, bool centred,
                         juce::Colour ink, juce::Colour background)
{
    juce::Image image (juce::Image::RGB, size.x, size.y, true);
    juce::Graphics g (image);
    g.fillAll (background);
    g.setColour (ink);

    if (centred)
        qo::desktop::drawSettingsText (g, text, image.getBounds(), font);
    else
        qo::desktop::drawSettingsTextLeft (g, text, image.getBounds(), font);

    return image;
}

/**
    The six digits shown in `codeRow` (screen coordinates): each glyph on the screen is matched
    against the digits drawn with the panel's own font and text routine; empty unless six
    glyphs were found.
*/
juce::String readPairingCode (const Screenshot& shot, juce::Rectangle<int> codeRow)
{
    const auto ink = themeColour (qo::ui::ThemeColourRole::accent);
    const auto background = themeColour (qo::ui::ThemeColourRole::inactiveControlBackground);
    const auto font = qo::ui::makeUiFont (42.0f, juce::Font::bold);
    const auto onScreen = glyphsIn (
        [&] (int x, int y) { return isInk (shot.at (codeRow.getX() + x, codeRow.getY() + y), ink, background); },
        codeRow.getWidth(), codeRow.getHeight());

    if (onScreen.size() != 6)
        return {};

    std::vector<Glyph> digits;

    for (int digit = 0; digit < 10; ++digit)
    {
        const auto image =
            renderedRow ({codeRow.getWidth(), codeRow.getHeight()}, juce::String (digit), font, true, ink, background);
        const auto found = glyphsIn ([&] (int x, int y) { return isInk (image.getPixelAt (x, y), ink, background); },
                                     image.getWidth(), image.getHeight());
        digits.push_back (found.empty() ? Glyph() : found.front());
    }

    juce::String code;

    for (const auto& glyph : onScreen)
    {
        int best = 0;

        for (int digit = 1; digit < 10; ++digit)
            if (glyphDifference (glyph, digits[static_cast<size_t> (digit)]) <
                glyphDifference (glyph, digits[static_cast<size_t> (best)]))
                best = digit;

        code << best;
    }

    return code;
}

/** Whether the screen shows `text` in the row `area` as the panel draws a value there. */
bool rowShows (const Screenshot& shot, juce::Rectangle<int> area, const juce::String& text)
{
    const auto ink = themeColour (qo::ui::ThemeColourRole::primaryText);
    const auto background = themeColour (qo::ui::ThemeColourRole::modalBackground);
    const auto image = renderedRow ({area.getWidth(), area.getHeight()}, text,
                                    qo::ui::makeUiFont (12.0f, juce::Font::bold), false, ink, background);
    int inkPixels = 0, differing = 0;

    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const bool expected = isInk (image.getPixelAt (x, y), ink, background);
            inkPixels += expected ? 1 : 0;
            differing += expected != isInk (shot.at (area.getX() + x, area.getY() + y), ink, background) ? 1 : 0;
        }

    return inkPixels > 20 && differing * 10 < inkPixels;
}

/** The archive the phone sends: the beat project (kick, snare and hat on A1 to A3) named `name`. */
juce::File writePhoneArchive (const juce::File& folder, const juce::String& name)
{
    BeatProjectWriter writer (48000);
    auto project = writer.session.getProject();
    project.setProjectName (name.toStdString());
    const auto package = folder.getChildFile ("packages").getChildFile (name + ".qostudio");
    EXPECT_TRUE (
        qo::project::saveProjectPackage (project, package, writer.session.getSessionDirectory(), {}).succeeded);
    const auto archive = folder.getChildFile (name + ".archive");
    EXPECT_TRUE (qo::project::exportProjectArchive (package, archive).succeeded);
    return archive;
}

class RealApplicationPhoneImport : public RealApplicationMcpServer
{
protected:
    void SetUp() override
    {
        // The application's transfer on 127.0.0.1: its responder listens at queryPort and
        // answers to answerPort, where the phone listens (this process runs this test alone).
        queryPort = freePort();
        answerPort = freePort();
        ::setenv ("QOSTUDIO_TRANSFER_LOOPBACK",
                  (juce::String (queryPort) + "," + juce::String (answerPort)).toRawUTF8(), 1);
        RealApplicationMcpServer::SetUp();
    }

    static int freePort()
    {
        juce::DatagramSocket probe (false);
        probe.bindToPort (0, "127.0.0.1");
        return probe.getBoundPort();
    }

    /** The import panel's places on the screen, over the settings modal over the player. */
    struct PanelPlaces
    {
        qo::desktop::ImportFromPhoneLayout layout;
        juce::Rectangle<int> codeRow, projectValue;
    };

    PanelPlaces panelPlaces (const WindowPlaces& places) const
    {
        const auto frame = qo::desktop::computeSettingsModalFrameLayout (places.player().withZeroOrigin()).panel;
        const auto offset = places.onScreen (places.inWindow (frame).getPosition());
        PanelPlaces panel;
        panel.layout = qo::desktop::computeImportFromPhoneLayout (frame.getWidth(), frame.getHeight());
        const auto page = panel.layout.pageArea + offset;
        panel.codeRow = juce::Rectangle<int> (page.getX() + 16, page.getY() + 10 + 18, page.getWidth() - 32, 58);
        // Below the code card, the two cards, five status rows and PROGRESS, after a gap of 6.
        const auto projectRow = page.getY() + 128 + 12 + 88 + 12 + 5 * 27 + 27 + 6;
        panel.projectValue = juce::Rectangle<int> (page.getX() + 104, projectRow, page.getWidth() - 104, 27);
        return panel;
    }

    /** Clicks the header's phone. */
    bool clickPhoneIcon (const WindowPlaces& places) const
    {
        const auto header = places.playerLayout().headerArea;
        const auto phone =
            places.inWindow (qo::desktop::computeDesktopHeaderLayout (header.withZeroOrigin()).importFromAppButton +
                             header.getPosition());
        return clickAt (windowId, phone.getCentre());
    }

    /** The code the panel shows once it shows one; empty when it never did. */
    static juce::String readShownCode (const WindowPlaces& places, const PanelPlaces& panel)
    {
        juce::String code;
        waitForScreen (places.window, [&] (const Screenshot& shot)
                       { return (code = readPairingCode (shot, panel.codeRow)).isNotEmpty(); });
        return code;
    }

    int queryPort = 0, answerPort = 0;
};
} // namespace phone_import_test

using phone_import_test::RealApplicationPhoneImport;

TEST_F (RealApplicationPhoneImport, APhonesProjectOpensAfterImportAndACutTransferResumes)
{
    const auto places = waitForLaidOutWindow (windowId);
    ASSERT_FALSE (places.window.isEmpty()) << "the window never settled";
    const auto panel = panelPlaces (places);
    const auto importButton =
        places.inWindow (panel.layout.importButton) +
        places.inWindow (qo::desktop::computeSettingsModalFrameLayout (places.player().withZeroOrigin()).panel)
            .getPosition() -
        juce::Point<int> (0, places.menuBarHeight);

    // File > Import From App: New, Load..., then (with the library still empty, Load Recent is
    // off) Import From App.
    ASSERT_EQ (walkMenuBar (windowId, places.window, places.menuBarHeight, {"Down", "Down", "Down", "Return"}), "");
    const auto code = readShownCode (places, panel);
    ASSERT_EQ (code.length(), 6) << "no code on the screen";

    const auto song = phone_import_test::writePhoneArchive (folder.file, "Phone Song");
    FakePhoneChild phone ({"--discover", juce::String (queryPort), "--answer-port", juce::String (answerPort), "--code",
                           code, "--send", song.getFullPathName(), "--project-name", "Phone Song"});
    const auto discovered = phone.waitForEvent ("discovered");
    ASSERT_FALSE (discovered.isVoid()) << phone.output();
    EXPECT_EQ (discovered["address"].toString(), "127.0.0.1");
    EXPECT_GE (static_cast<int> (discovered["port"]), 49320);
    ASSERT_FALSE (phone.waitForEvent ("prepare-sent").isVoid()) << phone.output();

    const auto announced =
        waitForScreen (places.window, [&] (const Screenshot& shot)
                       { return phone_import_test::rowShows (shot, panel.projectValue, "Phone Song"); });
    ASSERT_TRUE (announced.has_value()) << "PROJECT never read Phone Song";
    EXPECT_FALSE (phone_import_test::rowShows (*announced, panel.projectValue, "Phone Beat"))
        << "the comparison cannot tell names apart";

    ASSERT_TRUE (clickAt (windowId, importButton.getCentre()));
    const auto committed = phone.waitForEvent ("committed");
    ASSERT_FALSE (committed.isVoid()) << phone.output();
    EXPECT_TRUE (static_cast<bool> (committed["body"]["ok"])) << phone.output();
    EXPECT_EQ (phone.waitForExit(), 0);

    const auto library = RunningApplication::libraryIn (application->home);
    EXPECT_EQ (committed["body"]["importedPath"].toString(),
               library.getChildFile ("Phone Song.qostudio").getFullPathName());
    const auto state = waitForState ([] (const juce::var& s) { return s["projectName"].toString() == "Phone Song"; });
    EXPECT_EQ (state["projectName"].toString(), "Phone Song");
    EXPECT_EQ (state["groups"][0]["pads"][0]["sampleName"].toString(), "beat-tone-0");
    EXPECT_EQ (state["groups"][0]["pads"][2]["sampleName"].toString(), "beat-tone-2");
    EXPECT_TRUE (library.getChildFile ("Phone Song.qostudio").isDirectory());

    // The panel closed with the load: its code is gone from the screen.
    EXPECT_TRUE (waitForScreen (places.window, [&] (const Screenshot& shot)
                                { return phone_import_test::readPairingCode (shot, panel.codeRow).isEmpty(); })
                     .has_value());

    // A second transfer, opened by the header's phone: the phone goes away after two
    // acknowledged chunks and comes back.
    ASSERT_TRUE (clickPhoneIcon (places));
    const auto secondCode = readShownCode (places, panel);
    ASSERT_EQ (secondCode.length(), 6);
    const auto beat = phone_import_test::writePhoneArchive (folder.file, "Phone Beat");
    ASSERT_GT (beat.getSize(), 3 * 1024) << "the package must take more than two chunks";
    const juce::StringArray common{"--connect",      "127.0.0.1:" + discovered["port"].toString(),
                                   "--code",         secondCode,
                                   "--send",         beat.getFullPathName(),
                                   "--project-name", "Phone Beat",
                                   "--transfer-id",  "beat-1",
                                   "--chunk-size",   "1024"};
    auto dropping = common;
    dropping.addArray ({"--drop-after", "2"});
    FakePhoneChild first (dropping);
    ASSERT_FALSE (first.waitForEvent ("prepare-sent").isVoid()) << first.output();
    ASSERT_TRUE (waitForScreen (places.window, [&] (const Screenshot& shot)
                                { return phone_import_test::rowShows (shot, panel.projectValue, "Phone Beat"); })
                     .has_value());
    ASSERT_TRUE (clickAt (windowId, importButton.getCentre()));
    const auto prepared = first.waitForEvent ("prepared");
    const auto dropped = first.waitForEvent ("dropped");
    ASSERT_FALSE (dropped.isVoid()) << first.output();
    EXPECT_EQ (static_cast<int> (dropped["acked"]), 2);

    auto resuming = common;
    resuming.addArray ({"--resume", "--resume-token", prepared["body"]["resumeToken"].toString()});
    FakePhoneChild second (resuming);
    const auto resumed = second.waitForEvent ("resumed");
    ASSERT_FALSE (resumed.isVoid()) << second.output();
    EXPECT_TRUE (static_cast<bool> (resumed["body"]["accepted"])) << second.output();
    EXPECT_EQ (static_cast<int> (resumed["body"]["committedOffset"]), 2048);
    EXPECT_EQ (static_cast<int> (resumed["body"]["nextChunkIndex"]), 2);
    const auto resumedCommit = second.waitForEvent ("committed");
    EXPECT_TRUE (static_cast<bool> (resumedCommit["body"]["ok"])) << second.output();

    const auto beatState =
        waitForState ([] (const juce::var& s) { return s["projectName"].toString() == "Phone Beat"; });
    EXPECT_EQ (beatState["projectName"].toString(), "Phone Beat");
    EXPECT_TRUE (library.getChildFile ("Phone Beat.qostudio").isDirectory());
    EXPECT_EQ (whyItDidNotEndCleanly (*application), "");
}
