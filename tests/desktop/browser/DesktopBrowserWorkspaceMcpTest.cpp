#include "desktop/browser/BrowserToolJson.h"
#include "tests/desktop/browser/BrowserPageFixture.h"

// The BROWSER page answering the AI browser commands, on small files of a private home: its
// state and rows, folders opened by path or row, a search typed for the user, an audition and
// its stop, the folder slots, and samples found across folders without touching the page.

namespace qo::test::browser
{
/** "Drums": "808 Kick Hard.wav", "Kick 808.wav" (44.1 kHz stereo, 3 s), "Snare.wav",
    notes.txt, .hidden kick.wav, folders "Kicks" (with "Deep Kick.wav" and ".secret/kick.wav")
    and "Loops". */
inline juce::File makeDrumsFolder()
{
    const auto drums = makeFolder ("Drums");
    writeWav (drums.getChildFile ("808 Kick Hard.wav"));
    writeWav (drums.getChildFile ("Kick 808.wav"), 2, 3 * 44100);
    writeWav (drums.getChildFile ("Snare.wav"));
    drums.getChildFile ("notes.txt").replaceWithText ("kick");
    writeWav (drums.getChildFile (".hidden kick.wav"));
    writeWav (makeFolder ("Drums/Kicks").getChildFile ("Deep Kick.wav"));
    writeWav (makeFolder ("Drums/Kicks/.secret").getChildFile ("kick.wav"));
    makeFolder ("Drums/Loops");
    return drums;
}

struct BrowserTools : BrowserPageFixture
{
    juce::var run (const juce::String& command, const juce::String& json = "{}")
    {
        return page->handleMcpTool (command, juce::JSON::parse (json));
    }

    static juce::String quoted (const juce::String& text) { return juce::JSON::toString (text); }

    static juce::StringArray namesOf (const juce::var& list, const char* key = "name")
    {
        juce::StringArray names;

        if (const auto* array = list.getArray())
            for (const auto& item : *array)
                names.add (item[key].toString());

        return names;
    }

    static juce::String keysOf (const juce::var& object)
    {
        juce::StringArray keys;

        for (const auto& property : object.getDynamicObject()->getProperties())
            keys.add (property.name.toString());

        return keys.joinIntoString (" ");
    }
};
} // namespace qo::test::browser

using qo::test::browser::BrowserTools;

TEST_F (BrowserTools, TheStateListsTheRowsAsThePageShowsThemAndUnknownWordsAreRefused)
{
    build();
    const auto drums = qo::test::browser::makeDrumsFolder();
    page->openFolder (drums);
    auto tags = page->getTagState();
    tags.tagAssignments.push_back ({drums.getChildFile ("808 Kick Hard.wav").getFullPathName(), {"KICK"}});
    page->applyTagState (tags);

    const auto state = run ("get_state");
    EXPECT_EQ (juce::JSON::toString (state), juce::JSON::toString (run ("list_current_folder")));
    EXPECT_EQ (keysOf (state),
               "ok category currentFolder search tagState folderSlots selectedAudio analyzeTagsInProgress items");
    EXPECT_EQ (state["category"].toString(), "files");
    EXPECT_EQ (state["currentFolder"].toString(), drums.getFullPathName());
    EXPECT_TRUE (state["selectedAudio"].isVoid());
    EXPECT_EQ (namesOf (state["items"]),
               juce::StringArray ({"..", "Kicks", "Loops", "808 Kick Hard.wav", "Kick 808.wav", "Snare.wav"}));
    EXPECT_EQ (namesOf (state["items"], "type"),
               juce::StringArray ({"parent", "folder", "folder", "audio", "audio", "audio"}));
    EXPECT_EQ (juce::JSON::toString (state["items"][3]["tags"], true), "[\"KICK\"]");
    EXPECT_EQ (keysOf (state["items"][3]), "index type name path selected tags plugin");
    EXPECT_TRUE (state["items"][3]["plugin"].isVoid());
    EXPECT_EQ (state["folderSlots"].size(), 8);
    EXPECT_EQ (juce::JSON::toString (state["tagState"]["tags"], true), R"(["KICK", "SNARE", "HIHAT", "BASS", "PIANO"])");

    EXPECT_EQ (juce::JSON::toString (run ("nope"), true), R"({"ok": false, "error": "Unknown browser MCP tool: nope"})");

    page->instrumentPluginChoicesProvider = []
    { return std::vector<qo::domain::ExternalPluginInsertState>{qo::test::browser::instrument ("Synth", "Acme", "synth-id")}; };
    page->setBrowserMode (Page::instrumentsMode);
    page->rebuildEntries();
    const auto instruments = run ("get_state");
    EXPECT_EQ (instruments["category"].toString(), "instruments");
    ASSERT_EQ (instruments["items"].size(), 1);
    EXPECT_EQ (instruments["items"][0]["name"].toString(), "Synth  Acme  VST3");
    EXPECT_EQ (instruments["items"][0]["path"].toString(), "/usr/lib/vst3/Synth.vst3");
    EXPECT_EQ (instruments["items"][0]["plugin"]["identifier"].toString(), "synth-id");

    const auto listed = run ("list_instruments");
    EXPECT_EQ (static_cast<int> (listed["count"]), 1);
    EXPECT_EQ (listed["instruments"][0]["name"].toString(), "Synth");
}

TEST_F (BrowserTools, FoldersOpenByPathOrRowAndASearchIsTypedForTheUser)
{
    build();
    const auto drums = qo::test::browser::makeDrumsFolder();
    page->openFolder (qo::test::browser::homeFolder());

    const auto opened = run ("open_folder", "{\"path\": " + quoted (" " + drums.getFullPathName() + " ") + ", \"index\": 0}");
    EXPECT_EQ (opened["currentFolder"].toString(), drums.getFullPathName()) << "the path wins over the index";

    const struct
    {
        const char* arguments;
        const char* error;
    } refused[] = {
        {R"({"index": 3})", "Folder is not available"},
        {R"({"index": "1"})", "Folder is not available"},
        {R"({"index": -1})", "Folder is not available"},
        {R"({"index": 6})", "Folder is not available"},
        {R"({"path": "Drums"})", "Folder is not available"},
        {R"({})", "Folder is not available"},
    };

    for (const auto& c : refused)
    {
        EXPECT_EQ (run ("open_folder", c.arguments)["error"].toString(), c.error) << c.arguments;
        EXPECT_EQ (page->getCurrentFolder(), drums) << c.arguments;
    }

    EXPECT_EQ (run ("open_folder", R"({"path": "   ", "index": 1.7})")["currentFolder"].toString(),
               drums.getChildFile ("Kicks").getFullPathName())
        << "a blank path falls back to the index, cut toward zero";
    EXPECT_EQ (run ("open_folder", R"({"index": 0})")["currentFolder"].toString(), drums.getFullPathName());

    const auto searched = run ("search", R"({"query": " kick 808 "})");
    EXPECT_EQ (searched["search"].toString(), " kick 808 ");
    EXPECT_EQ (page->getSearchText(), " kick 808 ");
    EXPECT_EQ (namesOf (searched["items"]),
               juce::StringArray ({"..", "Kicks", "Loops", "808 Kick Hard.wav", "Kick 808.wav"}));
}

TEST_F (BrowserTools, AnAuditionShowsTheFilesFactsAndAStopWithNothingPlayingIsFine)
{
    build();
    const auto drums = qo::test::browser::makeDrumsFolder();
    page->openFolder (drums);

    EXPECT_EQ (juce::JSON::toString (run ("stop_preview"), true), R"({"ok": true})");

    const auto previewed = run ("preview_audio", R"({"index": 4})");
    ASSERT_TRUE (static_cast<bool> (previewed["ok"]));
    EXPECT_EQ (previewed["selectedAudio"]["name"].toString(), "Kick 808.wav");
    EXPECT_EQ (juce::JSON::toString (previewed["selectedAudio"]["metadata"], true),
               R"({"sampleRate": 44100.0, "channels": 2, "lengthSamples": 132300, "durationSeconds": 3.0, )"
               R"("detectedExtension": "wav"})");
    EXPECT_EQ (page->getPreviewFile(), drums.getChildFile ("Kick 808.wav"));
    EXPECT_EQ (run ("get_state")["selectedAudio"]["path"].toString(), drums.getChildFile ("Kick 808.wav").getFullPathName());

    for (const auto* file : {"notes.txt", "missing.wav", "Kicks"})
        EXPECT_EQ (run ("preview_audio", "{\"path\": " + quoted (drums.getChildFile (file).getFullPathName()) + "}")["error"]
                       .toString(),
                   "Audio file is not available")
            << file;

    EXPECT_EQ (juce::JSON::toString (run ("stop_preview"), true), R"({"ok": true})");

    const auto slots = run ("list_folder_slots");
    ASSERT_EQ (slots["folderSlots"].size(), 8);
    EXPECT_EQ (juce::JSON::toString (slots["folderSlots"][0], true),
               R"({"slotIndex": 3, "buttonLabel": "EMPTY", "path": "", "assigned": false})");
}

TEST_F (BrowserTools, SamplesAreFoundAcrossFoldersWithoutTouchingThePage)
{
    build();
    const auto drums = qo::test::browser::makeDrumsFolder();
    page->openFolder (drums);
    run ("search", R"({"query": "snare"})");
    const auto rowsBefore = juce::JSON::toString (run ("get_state")["items"]);

    const auto found = run ("find_samples", R"({"recursive": true, "query": "KICK"})");
    auto names = namesOf (found["results"]);
    names.sort (true);
    EXPECT_EQ (names, juce::StringArray ({"808 Kick Hard.wav", "Deep Kick.wav", "Kick 808.wav"}))
        << "no hidden file, none in a hidden folder, no text file";
    EXPECT_TRUE (static_cast<bool> (found["recursive"]));
    EXPECT_EQ (found["folderPath"].toString(), drums.getFullPathName());
    EXPECT_FALSE (found.hasProperty ("truncated"));

    EXPECT_EQ (found.getDynamicObject()->getProperties().size(), 4);
    EXPECT_EQ (run ("find_samples", R"({"recursive": "true", "query": "kick"})")["results"].size(), 2)
        << "only the boolean true searches sub-folders";
    EXPECT_EQ (run ("find_samples", R"({"recursive": true, "limit": 0})")["results"].size(), 1);
    EXPECT_EQ (run ("find_samples", "{\"folderPath\": " + quoted (" " + drums.getChildFile ("Kicks").getFullPathName() + " ") + "}")
                   ["results"]
                       .size(),
               1);
    EXPECT_EQ (run ("find_samples", R"({"folderPath": "Drums"})")["error"].toString(), "Folder is not available");

    EXPECT_EQ (page->getSearchText(), "snare");
    EXPECT_EQ (juce::JSON::toString (run ("get_state")["items"]), rowsBefore);
}
