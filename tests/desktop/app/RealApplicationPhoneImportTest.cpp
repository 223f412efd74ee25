#include "project/ProjectPackage.h"
#include "tests/desktop/app/ApplicationOnJack.h"
#include "tests/desktop/app/FakePhoneChild.h"
#include "tests/desktop/app/PhonePanelOnScreen.h"
#include "tests/desktop/app/RealApplicationMcpServer.h"
#include "tests/desktop/support/BeatProjects.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The real application importing from the phone, with the phone a program of its own on
// 127.0.0.1 (the application's transfer narrowed to loopback by its switch): the header's phone
// opens IMPORT FROM APP over the settings; the test reads the pairing code off the screen; the
// phone finds the desktop by its multicast-DNS answer, pairs and announces "Phone Song"; the
// panel names it; IMPORT is clicked; the project opens as sent and the library holds it. Then a
// second transfer whose phone drops after two chunks resumes on a new connection and opens too.

using namespace qo::test;
using namespace qo::test::phonescreen;

namespace phone_import_test
{
using namespace qo::test::phonescreen;

/** The archive the phone sends: the beat project (kick, snare and hat on A1 to A3) named `name`. */
juce::File writePhoneArchive (const juce::File& folder, const juce::String& name)
{
    BeatProjectWriter writer (48000);
    auto project = writer.session.getProject();
    project.setProjectName (name.toStdString());
    const auto package = folder.getChildFile ("packages").getChildFile (name + ".qostudio");
    EXPECT_TRUE (
        qo::project::saveProjectPackage (project, package, writer.session.getSessionDirectory(), {}).succeeded);
    const auto archive = archiveOf (package);
    EXPECT_TRUE (archive.existsAsFile());
    return archive;
}

class RealApplicationPhoneImport : public RealApplicationMcpServer
{
protected:
    void SetUp() override
    {
        // The application's transfer on 127.0.0.1: its responder listens at queryPort and
        // answers to answerPort, where the phone listens (this process runs this test alone).
        queryPort = freeLoopbackPort();
        answerPort = freeLoopbackPort();
        ::setenv ("QOSTUDIO_TRANSFER_LOOPBACK",
                  (juce::String (queryPort) + "," + juce::String (answerPort)).toRawUTF8(), 1);
        RealApplicationMcpServer::SetUp();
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
    const auto importButton = panel.importButton;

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

    const auto announced = waitForScreen (places.window, [&] (const Screenshot& shot)
                                          { return rowShows (shot, panel.projectValue, "Phone Song"); });
    ASSERT_TRUE (announced.has_value()) << "PROJECT never read Phone Song";
    EXPECT_FALSE (rowShows (*announced, panel.projectValue, "Phone Beat")) << "the comparison cannot tell names apart";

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
                                { return readPairingCode (shot, panel.codeRow).isEmpty(); })
                     .has_value());

    // A second transfer, opened by the header's phone: the phone goes away after two
    // acknowledged chunks and comes back.
    ASSERT_TRUE (clickPhoneIcon (windowId, places));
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
                                { return rowShows (shot, panel.projectValue, "Phone Beat"); })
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
