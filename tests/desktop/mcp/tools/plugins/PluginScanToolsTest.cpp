/*
 * Replaces the plug-in host with hooks that work on the members of the test class, so a tool call
 * can be checked both by its JSON answer and by what it left in `mode`, `paths` and
 * `enabledCalls`. A setter hook reports whether anything changed; the tool answers with the
 * settings as the getter hooks give them and adds that flag. The last test takes hooks away to
 * show that the change is made even when its reader is missing.
 */
#include "desktop/mcp/tools/plugins/PluginScanTools.h"

#include "tests/desktop/mcp/McpToolTestHost.h"

#include <gtest/gtest.h>

// The plug-in scan settings tools over a host that keeps its settings as the plug-in host does
// (paths compared ignoring case, the mode as given): the checks and texts of each tool, and
// every change answered with the reader's object and "changed".

namespace qo::desktop
{
namespace
{
    class PluginScanToolsTest : public qo::test::McpToolTestHost
    {
    protected:
        // The folder must exist before the tools are called, as qo_add_vst_scan_path takes only
        // existing directories.
        PluginScanToolsTest()
        {
            folder.createDirectory();
            useHooks (scanHooks());
        }

        // Deletes the temporary directory above the folder, and with it the sibling that one test
        // creates there.
        ~PluginScanToolsTest() override { folder.getParentDirectory().deleteRecursively(); }

        // Builds a fresh set on top of the recording hooks, so a test can take some away and
        // install the rest. The lambdas capture `this` and read the members when called, so they
        // must not be called after the test object is gone.
        desktop::DesktopMcpHostHooks scanHooks()
        {
            auto hooks = recordingHooks();
            hooks.getPluginScanFormatMode = [this] { return mode; };
            // Only vst_au needs its own text; the other modes are their own label in capitals, so
            // "au" gives "AU".
            hooks.getPluginScanFormatLabel = [this]
            { return mode == "vst_au" ? juce::String ("VST + AU") : mode.toUpperCase(); };
            hooks.setPluginScanFormat = [this] (const juce::String& wanted)
            {
                const auto changed = wanted != mode;
                mode = wanted;
                return changed;
            };
            hooks.getVstScanPaths = [this] { return paths; };
            // Returns false and leaves the list alone when a known path differs at most in letter
            // case.
            hooks.addVstScanPath = [this] (const juce::File& path)
            {
                for (const auto& known : paths)
                    if (known.getFullPathName().equalsIgnoreCase (path.getFullPathName()))
                        return false;

                paths.push_back (path);
                return true;
            };
            hooks.removeVstScanPath = [this] (const juce::File& path)
            {
                // Taken first, as a different size afterwards is what shows that something was
                // erased.
                const auto before = paths.size();
                std::erase_if (paths, [&] (const juce::File& known)
                               { return known.getFullPathName().equalsIgnoreCase (path.getFullPathName()); });
                return paths.size() != before;
            };
            hooks.listScannedPlugins = [this] { return plugins; };
            // Returns true for every identifier, listed or not, and leaves `plugins` as it is; the
            // call is just recorded.
            hooks.setScannedPluginEnabled = [this] (const juce::String& identifier, bool enabled)
            {
                enabledCalls.push_back (identifier.toStdString() + (enabled ? " on" : " off"));
                return true;
            };
            return hooks;
        }

        // createTempFile only picks a name; createDirectory in the constructor makes both levels.
        // The capitals matter, since a test lower-cases the name to get a different folder.
        juce::File folder = juce::File::createTempFile ("scan-tools").getChildFile ("VST3 Folder");
        juce::String mode = "vst";
        std::vector<juce::File> paths;
        std::vector<McpExternalPluginListItem> plugins{{"id.gain", "Gain", "VST3", "QO", "Fx", "/x/Gain.vst3", true}};
        std::vector<std::string> enabledCalls;
    };

    TEST_F (PluginScanToolsTest, TheScanFormatIsReadAsOneOfThreeWordsInAnyCase)
    {
        const auto answer = call ("qo_set_plugin_scan_format", R"({"mode": " VST_AU "})");
        EXPECT_EQ (qo::test::oneLineJson (answer),
                   R"({"ok": true, "scanFormatMode": "vst_au", "scanFormatLabel": "VST + AU", "changed": true})");
        EXPECT_FALSE (static_cast<bool> (call ("qo_set_plugin_scan_format", R"({"mode": "vst_au"})")["changed"]));
        // The words are matched whole, so a text close to the label is refused and the mode stays.
        EXPECT_EQ (refusal ("qo_set_plugin_scan_format", R"({"mode": "vst+au"})"),
                   "mode must be one of: vst, au, vst_au");
        EXPECT_EQ (mode, "vst_au");
        EXPECT_EQ (qo::test::oneLineJson (call ("qo_get_plugin_scan_format", "{}")),
                   R"({"ok": true, "scanFormatMode": "vst_au", "scanFormatLabel": "VST + AU"})");
    }

    TEST_F (PluginScanToolsTest, AFolderIsAddedOnceAndRemovedByItsText)
    {
        const auto path = folder.getFullPathName();
        const auto added = call ("qo_add_vst_scan_path", ("{\"path\": \"" + path + "\"}").toRawUTF8());
        EXPECT_TRUE (static_cast<bool> (added["changed"]));
        EXPECT_EQ (qo::test::oneLineJson (added["customPaths"]), "[{\"path\": \"" + path + "\", \"exists\": true}]");
        EXPECT_EQ (added["note"].toString(),
                   "Default locations for the selected plugin format are scanned in addition to customPaths.");

        // The same folder in another case is already there (here, where letter case makes another
        // folder, one that exists too).
        const auto otherCase = folder.getSiblingFile (folder.getFileName().toLowerCase());
        // Without this folder the tool would refuse the path as no existing directory, and the
        // comparison that ignores case would not be tested.
        ASSERT_TRUE (otherCase.createDirectory());
        EXPECT_FALSE (static_cast<bool> (call (
            "qo_add_vst_scan_path", ("{\"path\": \"" + otherCase.getFullPathName() + "\"}").toRawUTF8())["changed"]));

        // A deleted folder stays listed, shown as missing.
        folder.deleteRecursively();
        // The flag is worked out on reading, not kept from when the folder was added.
        EXPECT_FALSE (static_cast<bool> (call ("qo_list_vst_scan_paths", "{}")["customPaths"][0]["exists"]));

        EXPECT_FALSE (static_cast<bool> (call ("qo_remove_vst_scan_path", R"({"path": "/not/listed"})")["changed"]));
        // The folder is gone from the disk by now, yet it can be removed from the list. Blanks
        // round the path are trimmed, which adding does not do.
        EXPECT_TRUE (static_cast<bool> (
            call ("qo_remove_vst_scan_path", ("{\"path\": \"  " + path + "  \"}").toRawUTF8())["changed"]));
        EXPECT_TRUE (paths.empty());
    }

    TEST_F (PluginScanToolsTest, PathAndIdentifierArgumentsAreRefusedWithTheirTexts)
    {
        const auto file = folder.getChildFile ("plugin.txt");
        ASSERT_TRUE (file.replaceWithText ("x"));

        struct Case
        {
            juce::String tool;
            juce::String arguments;
            std::string refusal;
        };

        // The first path exists but is a file. The second is the existing folder with a blank in
        // front, refused because adding takes the text as it is.
        const Case cases[] = {
            {"qo_add_vst_scan_path", "{\"path\": \"" + file.getFullPathName() + "\"}",
             "path must be an existing directory"},
            {"qo_add_vst_scan_path", "{\"path\": \" " + folder.getFullPathName() + "\"}",
             "path must be an existing directory"},
            {"qo_add_vst_scan_path", R"({"path": "relative/folder"})", "path must be an existing directory"},
            {"qo_add_vst_scan_path", R"({"path": 4})", "path must be a string"},
            {"qo_remove_vst_scan_path", R"({"path": "   "})", "path must not be empty"},
            {"qo_remove_vst_scan_path", R"({})", "Missing required argument: path"},
            {"qo_set_scanned_plugin_enabled", R"({"identifier": "  ", "enabled": true})",
             "identifier must not be empty"},
            {"qo_set_scanned_plugin_enabled", R"({"identifier": 3, "enabled": true})", "identifier must be a string"},
            {"qo_set_scanned_plugin_enabled", R"({"identifier": "id.gain", "enabled": "no"})",
             "enabled must be a boolean"},
        };

        for (const auto& c : cases)
            EXPECT_EQ (refusal (c.tool, c.arguments.toRawUTF8()), c.refusal) << c.tool << " " << c.arguments;

        EXPECT_TRUE (paths.empty());
        EXPECT_TRUE (enabledCalls.empty());
    }

    TEST_F (PluginScanToolsTest, EnablingAnswersTheListingEvenForAnUnknownIdentifier)
    {
        const auto answer = call ("qo_set_scanned_plugin_enabled", R"({"identifier": " id.none ", "enabled": false})");
        EXPECT_EQ (enabledCalls, std::vector<std::string>{"id.none off"});
        // The listing is unchanged; "changed" is what the hook returned, not a comparison of the
        // lists.
        EXPECT_EQ (qo::test::oneLineJson (answer),
                   R"({"ok": true, "plugins": [{"identifier": "id.gain", "name": "Gain", "format": "VST3", )"
                   R"("manufacturer": "QO", "category": "Fx", "fileOrIdentifier": "/x/Gain.vst3", "enabled": true}], )"
                   R"("changed": true})");
    }

    TEST_F (PluginScanToolsTest, AChangeWhoseReaderIsMissingFailsAfterTheChange)
    {
        auto hooks = scanHooks();
        // The setter stays in place: the mode is stored, and it is the answer that cannot be
        // built.
        hooks.getPluginScanFormatLabel = nullptr;
        hooks.getVstScanPaths = nullptr;
        useHooks (hooks);

        EXPECT_EQ (refusal ("qo_set_plugin_scan_format", R"({"mode": "au"})"),
                   "Plugin scan format provider is unavailable");
        EXPECT_EQ (mode, "au");
        EXPECT_EQ (refusal ("qo_list_vst_scan_paths", "{}"), "VST scan path provider is unavailable");

        useHooks (recordingHooks());
        EXPECT_EQ (refusal ("qo_set_plugin_scan_format", R"({"mode": "au"})"),
                   "Plugin scan format setter is unavailable");
        // The empty arguments lack a required path too, so this text shows that the hook is looked
        // for first.
        EXPECT_EQ (refusal ("qo_add_vst_scan_path", "{}"), "VST scan path add provider is unavailable");
        EXPECT_EQ (refusal ("qo_remove_vst_scan_path", "{}"), "VST scan path remove provider is unavailable");
        EXPECT_EQ (refusal ("qo_list_scanned_plugins", "{}"), "Scanned plugin provider is unavailable");
        EXPECT_EQ (refusal ("qo_set_scanned_plugin_enabled", "{}"), "Scanned plugin enabled setter is unavailable");
    }

} // namespace
} // namespace qo::desktop
