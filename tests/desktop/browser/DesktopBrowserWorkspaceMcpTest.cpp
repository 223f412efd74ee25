/*
 * Commands go to the page as a name and JSON text, and the tests compare the JSON that comes back,
 * the page's own state and the recorded undo steps. One fixture serves reading, opening, searching
 * and auditioning; the other adds settings and undo for commands that change tags and slots. Most
 * tests open the Drums folder made here, and their row numbers follow its listing: 0 is "..", 1
 * "Kicks", 2 "Loops", 3 "808 Kick Hard.wav", 4 "Kick 808.wav" and 5 "Snare.wav". Commands answer
 * at once, but an analysis delivers its result later through the message loop.
 */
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
    // 3 * 44100 gives 132300 samples, the length the audition test expects together with a
    // duration of 3.0 seconds.
    writeWav (drums.getChildFile ("Kick 808.wav"), 2, 3 * 44100);
    writeWav (drums.getChildFile ("Snare.wav"));
    // The word is in the text and not in the name, and the file is no audio, so it may appear
    // neither among the rows nor in a search for "kick".
    drums.getChildFile ("notes.txt").replaceWithText ("kick");
    // Two hidden cases: here the file itself is hidden, while the last kick.wav has an ordinary
    // name inside a hidden folder.
    writeWav (drums.getChildFile (".hidden kick.wav"));
    writeWav (makeFolder ("Drums/Kicks").getChildFile ("Deep Kick.wav"));
    writeWav (makeFolder ("Drums/Kicks/.secret").getChildFile ("kick.wav"));
    makeFolder ("Drums/Loops");
    return drums;
}

struct BrowserTools : BrowserPageFixture
{
    // Text that is not valid JSON does not fail here: JUCE parses it to a void value, and the
    // command runs with that as its arguments.
    juce::var run (const juce::String& command, const juce::String& json = "{}")
    {
        return page->handleMcpTool (command, juce::JSON::parse (json));
    }

    // Gives a JSON string literal with its quotes and escapes, so a path with backslashes or a tab
    // can be put into argument text.
    static juce::String quoted (const juce::String& text) { return juce::JSON::toString (text); }

    // A value that is no array gives an empty list, so a refused command shows up as a mismatch
    // and not as a crash.
    static juce::StringArray namesOf (const juce::var& list, const char* key = "name")
    {
        juce::StringArray names;

        if (const auto* array = list.getArray())
            for (const auto& item : *array)
                names.add (item[key].toString());

        return names;
    }

    // Keeps the order in which the properties were set, so comparing the result fixes the order of
    // the keys as well as their names. The value has to hold an object, since the pointer is used
    // unchecked.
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
    // The state is copied, changed and applied as a whole, which leaves the page's other tags and
    // filters as they were.
    auto tags = page->getTagState();
    tags.tagAssignments.push_back ({drums.getChildFile ("808 Kick Hard.wav").getFullPathName(), {"KICK"}});
    page->applyTagState (tags);

    const auto state = run ("get_state");
    // Both commands give the same answer. Comparing them as text includes the order of the keys.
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
    // The second argument asks JUCE for JSON on one line, which is what makes short literals like
    // this one comparable.
    EXPECT_EQ (juce::JSON::toString (state["items"][3]["tags"], true), "[\"KICK\"]");
    EXPECT_EQ (keysOf (state["items"][3]), "index type name path selected tags plugin");
    EXPECT_TRUE (state["items"][3]["plugin"].isVoid());
    EXPECT_EQ (state["folderSlots"].size(), 8);
    EXPECT_EQ (juce::JSON::toString (state["tagState"]["tags"], true),
               R"(["KICK", "SNARE", "HIHAT", "BASS", "PIANO"])");

    EXPECT_EQ (juce::JSON::toString (run ("nope"), true),
               R"({"ok": false, "error": "Unknown browser MCP tool: nope"})");

    page->instrumentPluginChoicesProvider = []
    {
        return std::vector<qo::domain::ExternalPluginInsertState>{
            qo::test::browser::instrument ("Synth", "Acme", "synth-id")};
    };
    // The rows are rebuilt by hand after the change of mode, so that the state read next lists the
    // instruments.
    page->setBrowserMode (Page::instrumentsMode);
    page->rebuildEntries();
    const auto instruments = run ("get_state");
    EXPECT_EQ (instruments["category"].toString(), "instruments");
    ASSERT_EQ (instruments["items"].size(), 1);
    // A row's name is the whole label as shown, while list_instruments below gives the plugin's
    // own name, "Synth".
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
    // Starts outside Drums, so that the command has a folder to change.
    page->openFolder (qo::test::browser::homeFolder());

    // The path has blanks on both sides, which are trimmed. Index 0 would have led to the parent
    // of the home folder, so the result also tells which argument was used.
    const auto opened =
        run ("open_folder", "{\"path\": " + quoted (" " + drums.getFullPathName() + " ") + ", \"index\": 0}");
    EXPECT_EQ (opened["currentFolder"].toString(), drums.getFullPathName()) << "the path wins over the index";

    // In turn: a row that holds an audio file, a number given as a string, an index below the
    // rows, one past the last row (5), a path that is not absolute, and no argument at all.
    const struct
    {
        const char* arguments;
        const char* error;
    } refused[] = {
        {R"({"index": 3})", "Folder is not available"},      {R"({"index": "1"})", "Folder is not available"},
        {R"({"index": -1})", "Folder is not available"},     {R"({"index": 6})", "Folder is not available"},
        {R"({"path": "Drums"})", "Folder is not available"}, {R"({})", "Folder is not available"},
    };

    for (const auto& c : refused)
    {
        EXPECT_EQ (run ("open_folder", c.arguments)["error"].toString(), c.error) << c.arguments;
        // A refusal must leave the folder alone. The next case also depends on it, since its index
        // refers to the rows of Drums.
        EXPECT_EQ (page->getCurrentFolder(), drums) << c.arguments;
    }

    // 1.7 becomes 1, the row of "Kicks".
    EXPECT_EQ (run ("open_folder", R"({"path": "   ", "index": 1.7})")["currentFolder"].toString(),
               drums.getChildFile ("Kicks").getFullPathName())
        << "a blank path falls back to the index, cut toward zero";
    // Row 0 is the parent row, so from "Kicks" this leads back to Drums.
    EXPECT_EQ (run ("open_folder", R"({"index": 0})")["currentFolder"].toString(), drums.getFullPathName());

    // The text is kept with its blanks, but they do not count when matching. "808 Kick Hard.wav"
    // matches too, so the words may stand in another order and case. The parent and the folders
    // stay whatever the search says; only "Snare.wav" drops out.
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
    // The duration follows from the other two values: 132300 samples at 44100 per second are 3.0
    // seconds.
    EXPECT_EQ (juce::JSON::toString (previewed["selectedAudio"]["metadata"], true),
               R"({"sampleRate": 44100.0, "channels": 2, "lengthSamples": 132300, "durationSeconds": 3.0, )"
               R"("detectedExtension": "wav"})");
    EXPECT_EQ (page->getPreviewFile(), drums.getChildFile ("Kick 808.wav"));
    // The selection outlasts the answer that made it: a later state still reports the file.
    EXPECT_EQ (run ("get_state")["selectedAudio"]["path"].toString(),
               drums.getChildFile ("Kick 808.wav").getFullPathName());

    // A file that is no audio, one that does not exist, and a folder all get the same refusal.
    for (const auto* file : {"notes.txt", "missing.wav", "Kicks"})
        EXPECT_EQ (
            run ("preview_audio", "{\"path\": " + quoted (drums.getChildFile (file).getFullPathName()) + "}")["error"]
                .toString(),
            "Audio file is not available")
            << file;

    EXPECT_EQ (juce::JSON::toString (run ("stop_preview"), true), R"({"ok": true})");

    const auto slots = run ("list_folder_slots");
    ASSERT_EQ (slots["folderSlots"].size(), 8);
    // Here slots are numbered as the tabs are counted from one, so the first slot, tab 2, is
    // slotIndex 3.
    EXPECT_EQ (juce::JSON::toString (slots["folderSlots"][0], true),
               R"({"slotIndex": 3, "buttonLabel": "EMPTY", "path": "", "assigned": false})");
}

TEST_F (BrowserTools, SamplesAreFoundAcrossFoldersWithoutTouchingThePage)
{
    build();
    const auto drums = qo::test::browser::makeDrumsFolder();
    page->openFolder (drums);
    // The page searches for another word than the command below, so a find that used or replaced
    // the page's own search would be noticed.
    run ("search", R"({"query": "snare"})");
    const auto rowsBefore = juce::JSON::toString (run ("get_state")["items"]);

    // No folder is given, so the search starts in the page's current folder. The upper case query
    // matches whatever the case of the names.
    const auto found = run ("find_samples", R"({"recursive": true, "query": "KICK"})");
    auto names = namesOf (found["results"]);
    // Sorted because the order in which a folder walk meets its files is not fixed.
    names.sort (true);
    EXPECT_EQ (names, juce::StringArray ({"808 Kick Hard.wav", "Deep Kick.wav", "Kick 808.wav"}))
        << "no hidden file, none in a hidden folder, no text file";
    EXPECT_TRUE (static_cast<bool> (found["recursive"]));
    EXPECT_EQ (found["folderPath"].toString(), drums.getFullPathName());
    EXPECT_FALSE (found.hasProperty ("truncated"));

    EXPECT_EQ (found.getDynamicObject()->getProperties().size(), 4);
    // The string "true" does not count, so the search stays in Drums and finds its two direct
    // matches, without "Deep Kick.wav".
    EXPECT_EQ (run ("find_samples", R"({"recursive": "true", "query": "kick"})")["results"].size(), 2)
        << "only the boolean true searches sub-folders";
    // A limit of 0 is raised to 1. With no query any audio file would match, so the single result
    // comes from the limit.
    EXPECT_EQ (run ("find_samples", R"({"recursive": true, "limit": 0})")["results"].size(), 1);
    // Blanks around the path are trimmed. "Kicks" gives one result, "Deep Kick.wav", as the other
    // file lies in the hidden folder.
    EXPECT_EQ (
        run ("find_samples",
             "{\"folderPath\": " + quoted (" " + drums.getChildFile ("Kicks").getFullPathName() + " ") + "}")["results"]
            .size(),
        1);
    EXPECT_EQ (run ("find_samples", R"({"folderPath": "Drums"})")["error"].toString(), "Folder is not available");

    EXPECT_EQ (page->getSearchText(), "snare");
    EXPECT_EQ (juce::JSON::toString (run ("get_state")["items"]), rowsBefore);
}

TEST_F (BrowserTools, AFindWalkCountsFoldersTowardsItsBound)
{
    build();
    const auto tree = qo::test::browser::makeFolder ("Empty Tree");

    for (const auto* name : {"a", "b", "c/d", "c/e"})
        tree.getChildFile (name).createDirectory();

    qo::test::browser::writeWav (tree.getChildFile ("c/e/Kick.wav"));
    const auto arguments =
        juce::JSON::parse ("{\"recursive\": true, \"folderPath\": " + quoted (tree.getFullPathName()) + "}");

    // The tree has six entries: a, b, c, c/d, c/e and the file. A bound of exactly 6 covers them
    // all and does not count as cut short.
    EXPECT_FALSE (page->findSamples (arguments, 6).hasProperty ("truncated"));
    EXPECT_EQ (page->findSamples (arguments, 6)["results"].size(), 1);

    // Even the shortest way to the file passes c and c/e before it, three entries in all. A bound
    // of 2 therefore ends the walk too early in whatever order the folders are read.
    const auto bounded = page->findSamples (arguments, 2);
    EXPECT_TRUE (static_cast<bool> (bounded["truncated"])) << "the file lies two folders down";
    EXPECT_EQ (bounded["results"].size(), 0);
}

namespace qo::test::browser
{
// The same helpers as above on a base that also keeps settings and undo steps, for commands that
// change something.
struct BrowserToolChanges : BrowserPageWithSettings
{
    juce::var run (const juce::String& command, const juce::String& json = "{}")
    {
        return page->handleMcpTool (command, juce::JSON::parse (json));
    }

    static juce::String quoted (const juce::String& text) { return juce::JSON::toString (text); }
};
} // namespace qo::test::browser

using qo::test::browser::BrowserToolChanges;

TEST_F (BrowserToolChanges, TagsAreAssignedRemovedAndFilteredAsBrowserStepsOnlyWhenSomethingChanged)
{
    build();
    const auto drums = qo::test::browser::makeDrumsFolder();
    page->openFolder (drums);
    // The object is left open on purpose: each use adds its tags and the closing brace.
    const auto hard = "{\"path\": " + quoted (drums.getChildFile ("808 Kick Hard.wav").getFullPathName());

    // A file holds two tags, so "bass" in third place is dropped, and the names are taken in any
    // case.
    const auto assigned = run ("assign_tags_to_audio", hard + R"(, "tags": ["kick", "snare", "bass"]})");
    EXPECT_TRUE (static_cast<bool> (assigned["ok"]));
    EXPECT_EQ (juce::JSON::toString (assigned["items"][3]["tags"], true), R"(["KICK", "SNARE"])");
    EXPECT_EQ (steps, juce::StringArray ("Assign browser tags to 808 Kick Hard.wav"));
    EXPECT_TRUE (stored ("desktopBrowser.audioTags").contains ("808 Kick Hard.wav"));

    // Gives SNARE, KICK: the same two tags in a new order, and the second step.
    run ("assign_tags_to_audio", hard + R"(, "tags": ["SNARE", "kick"]})");
    // "Kick" and "KICK " are one tag once trimmed and put in upper case, so the second place goes
    // to SNARE. The result KICK, SNARE turns the order round again, which is the third step.
    run ("assign_tags_to_audio", hard + R"(, "tags": ["Kick", "KICK ", "snare"]})");
    EXPECT_EQ (steps.size(), 3) << "a new order is a change, the same tags again are not";

    const std::pair<juce::String, const char*> refused[] = {
        {hard + R"(, "tags": ["NOPE", "kick"]})", "No valid existing tags were provided"},
        {"{\"path\": " + quoted (drums.getChildFile ("notes.txt").getFullPathName()) + R"(, "tags": ["KICK"]})",
         "Audio file is not available"},
        {R"({"index": 1, "tags": ["KICK"]})", "Audio file is not available"},
    };

    for (const auto& [arguments, error] : refused)
        EXPECT_EQ (run ("assign_tags_to_audio", arguments)["error"].toString(), error) << arguments;

    // A name the settings could not keep on one line is never tagged.
    const auto tabbed = qo::test::browser::writeWav (drums.getChildFile ("tab\tkick.wav"));
    EXPECT_EQ (run ("assign_tags_to_audio",
                    "{\"path\": " + quoted (tabbed.getFullPathName()) + R"(, "tags": ["KICK"]})")["error"]
                   .toString(),
               "Audio file is not available");
    EXPECT_EQ (steps.size(), 3);

    const auto filtered = run ("set_tag_filters", R"({"tags": ["kick", "nope", "KICK"]})");
    EXPECT_EQ (juce::JSON::toString (filtered["tagState"]["activeTagFilters"], true), R"(["KICK"])");
    EXPECT_EQ (steps.size(), 3) << "filters are no step";

    // A name with a comma is not added and makes no step, which is why the next tag added is
    // steps[3].
    EXPECT_EQ (juce::JSON::toString (run ("add_tag", R"({"tag": "A,B"})")["tags"], true),
               R"(["KICK", "SNARE", "HIHAT", "BASS", "PIANO"])");
    EXPECT_EQ (juce::JSON::toString (run ("add_tag", R"({"tag": " fx "})")["tags"], true),
               R"(["KICK", "SNARE", "HIHAT", "BASS", "PIANO", "FX"])");
    EXPECT_EQ (steps[3], "Add browser tag FX");

    // One step takes the tag out of the list, out of the active filters and off the files: "808
    // Kick Hard.wav" keeps only SNARE.
    const auto removed = run ("remove_tag", R"({"tag": "kick"})");
    EXPECT_FALSE (removed.hasProperty ("ok"));
    EXPECT_EQ (steps[4], "Remove browser tag KICK");
    EXPECT_EQ (juce::JSON::toString (removed["activeTagFilters"], true), "[]");
    EXPECT_EQ (juce::JSON::toString (run ("get_state")["items"][3]["tags"], true), R"(["SNARE"])");

    run ("remove_tag", R"({"tag": "nope"})");
    run ("prune_missing_tags");
    EXPECT_EQ (steps.size(), 5) << "nothing removed, nothing pruned";

    // The newest step is the removal of KICK, so undoing it puts the tag back on the file in its
    // old first place.
    undo.undo();
    EXPECT_EQ (juce::JSON::toString (run ("get_state")["items"][3]["tags"], true), R"(["KICK", "SNARE"])");
}

TEST_F (BrowserToolChanges, FolderSlotsTakeAFolderAndEmptyAgainAsSteps)
{
    build();
    const auto drums = qo::test::browser::makeDrumsFolder();
    page->openFolder (drums);

    // The folder is a real one, so the refusal can only come from the slot number, one below the
    // range.
    EXPECT_EQ (
        run ("assign_folder_slot", "{\"slotIndex\": 2, \"path\": " + quoted (drums.getFullPathName()) + "}")["error"]
            .toString(),
        "slotIndex must be 3-10");
    // Slot and folder are both wrong here, and the answer names the slot: its number is checked
    // first.
    EXPECT_EQ (run ("assign_folder_slot", R"({"slotIndex": 11, "path": "/nowhere"})")["error"].toString(),
               "slotIndex must be 3-10");
    // Row 3 is an audio file, which cannot fill a slot.
    EXPECT_EQ (run ("assign_folder_slot", R"({"slotIndex": 4, "index": 3})")["error"].toString(),
               "Folder is not available");

    // 4.5 is cut to 4. That slot is tab 3, so it stands at position 1 in the list of slots, which
    // starts at 3, and is stored under the key ending in 3.
    const auto assigned = run ("assign_folder_slot", R"({"slotIndex": 4.5, "index": 1})");
    EXPECT_EQ (juce::JSON::toString (assigned["folderSlots"][1], true),
               R"({"slotIndex": 4, "buttonLabel": "Kicks", "path": )" +
                   quoted (drums.getChildFile ("Kicks").getFullPathName()) + R"(, "assigned": true})");
    EXPECT_EQ (stored ("desktopBrowser.folderSlot.3"), drums.getChildFile ("Kicks").getFullPathName());
    EXPECT_EQ (steps, juce::StringArray ("Assign browser folder slot 4"));

    const auto cleared = run ("clear_folder_slot", R"({"slotIndex": 4})");
    EXPECT_EQ (cleared["folderSlots"][1]["buttonLabel"].toString(), "EMPTY");
    EXPECT_FALSE (static_cast<bool> (cleared["folderSlots"][1]["assigned"]));
    EXPECT_EQ (steps[1], "Clear browser folder slot 4");
    run ("clear_folder_slot", R"({"slotIndex": 4})");
    EXPECT_EQ (steps.size(), 2) << "an empty slot cleared again is no step";
}

TEST_F (BrowserToolChanges, OneAnalysisRunsAtATimeAndItsCompletionIsOneStep)
{
    build();
    const auto drums = qo::test::browser::makeDrumsFolder();
    page->openFolder (drums);

    // A refused start must not leave the page marked as busy, or the valid start on the next line
    // would be refused too.
    EXPECT_EQ (run ("analyze_tags", R"({"path": "/nowhere/at/all"})")["error"].toString(), "Folder is not available");
    const auto started = run ("analyze_tags", "{\"path\": " + quoted (drums.getFullPathName()) + "}");
    EXPECT_EQ (juce::JSON::toString (started, true), R"({"ok": true, "analyzeTagsInProgress": true})");
    // Row 1 is a valid folder, so the refusal is due to the running analysis. That one cannot have
    // ended yet, as no messages have run since it started.
    EXPECT_EQ (run ("analyze_tags", R"({"index": 1})")["error"].toString(), "Analyze tags is already in progress");
    EXPECT_TRUE (static_cast<bool> (run ("get_analyze_status")["analyzeTagsInProgress"]));

    // The result comes as a posted message, so each turn waits 10 ms and then runs what is queued.
    // After 400 turns, about four seconds, the loop gives up, and an analysis that never ends
    // fails the checks below without hanging the test.
    for (int turn = 0; turn < 400 && page->isTagAnalysisRunning(); ++turn)
    {
        juce::Thread::sleep (10);
        ASSERT_TRUE (qo::test::drainPostedMessages());
    }

    EXPECT_FALSE (static_cast<bool> (run ("get_analyze_status")["analyzeTagsInProgress"]));
    EXPECT_EQ (steps, juce::StringArray ("Analyze browser tags"));
    // Row 4 is "Kick 808.wav", whose name alone gives it the tag.
    EXPECT_EQ (juce::JSON::toString (run ("get_state")["items"][4]["tags"], true), R"(["KICK"])");
}
