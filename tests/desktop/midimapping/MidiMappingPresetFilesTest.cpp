/*
 * Exercises MIDI mapping presets on a real file system: names become file names, mapping lists are
 * written and read back, the folder is listed, and a copied preset gets a name that is free. The
 * fixture gives each test its own temporary root, and the preset folder below it starts out
 * missing. Failures are reported through a false or empty result plus a message in the error
 * string, which the tests compare word for word. The FIFO and /dev/zero checks need a POSIX
 * system.
 */
#include "desktop/midimapping/MidiMappingPresetFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace qo::desktop;
namespace domain = qo::domain;

namespace midi_mapping_preset_files_test
{
// Two of these differ only in their controller number, which is enough to make two mapping lists
// unequal.
domain::MidiMapping masterLevel (std::uint32_t controller)
{
    domain::MidiMapping mapping;
    mapping.source = {domain::MidiMappingSourceKind::controller, 1, controller};
    mapping.parameter.targetKind = domain::MidiMappingTargetKind::master;
    mapping.parameter.parameterId = "mix.levelDecibels";
    mapping.parameter.targetLabel = "MASTER";
    mapping.parameter.parameterLabel = "LEVEL";
    return mapping;
}

// The destructor removes the whole tree, so a test that stops at a fatal assertion leaves nothing
// behind either.
struct PresetFolder : ::testing::Test
{
    ~PresetFolder() override { root.deleteRecursively(); }

    juce::File root = juce::File::createTempFile ("presets");
    // Built from root, so it has to stay declared after it. This only forms a path; the folder is
    // not created here.
    juce::File folder = midiMappingPresetFolder (root);
};
} // namespace midi_mapping_preset_files_test

using namespace midi_mapping_preset_files_test;

TEST (MidiMappingPresetNames, AreSanitisedIntoFileNames)
{
    EXPECT_EQ (sanitiseMidiMappingPresetName ("a:b?c"), "a_b_c");
    EXPECT_EQ (sanitiseMidiMappingPresetName ("   "), "MIDI Mapping Preset");
    // The outer spaces go first, then each of the nine reserved characters becomes one underscore.
    EXPECT_EQ (sanitiseMidiMappingPresetName (" \\/:*?\"<>| "), "_________");
    EXPECT_EQ (sanitiseMidiMappingPresetName ("  Live Set  "), "Live Set");

    const auto folder = juce::File ("/presets");
    EXPECT_EQ (midiMappingPresetFile (folder, "a:b?c").getFileName(), "a_b_c.qomidimap");
    EXPECT_EQ (midiMappingPresetFile (folder, "KEYS.QOMIDIMAP").getFileName(), "KEYS.QOMIDIMAP")
        << "no second extension";
    EXPECT_EQ (midiMappingPresetFolder (juce::File ("/home/u/.config/QO Studio")).getFullPathName(),
               "/home/u/.config/QO Studio/MIDI Mapping Presets");
}

TEST_F (PresetFolder, WritesThroughARenameAndReadsBack)
{
    const auto file = midiMappingPresetFile (folder, "layout");
    juce::String error;
    // Nothing has made the folder yet, so the write has to create it.
    ASSERT_TRUE (writeMidiMappingPresetFile (file, {masterLevel (7), masterLevel (8)}, error)) << error;

    const auto read = readMidiMappingPresetFile (file, error);
    ASSERT_TRUE (read.has_value()) << error;
    EXPECT_EQ (*read, (domain::MidiMappingList{masterLevel (7), masterLevel (8)}));
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 1)
        << "no temporary file stays";

    // Saving over it replaces it whole.
    ASSERT_TRUE (writeMidiMappingPresetFile (file, {}, error));
    // An empty list is a valid preset and reads back as a list with no entries, unlike the nullopt
    // of a failed read.
    EXPECT_TRUE (readMidiMappingPresetFile (file, error)->empty());
}

TEST_F (PresetFolder, ReadsOnlySmallRegularFiles)
{
    folder.createDirectory();
    juce::String error;

    EXPECT_FALSE (readMidiMappingPresetFile (folder.getChildFile ("none.qomidimap"), error).has_value());
    EXPECT_EQ (error, "MIDI mapping preset file does not exist");

    // A FIFO would block the read and a device never ends: neither is opened.
    const auto fifo = folder.getChildFile ("fifo.qomidimap");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (readMidiMappingPresetFile (fifo, error).has_value());
    EXPECT_EQ (error, "MIDI mapping preset file is not a regular file");
    EXPECT_FALSE (readMidiMappingPresetFile (juce::File ("/dev/zero"), error).has_value());
    EXPECT_EQ (error, "MIDI mapping preset file is not a regular file");

    const auto huge = folder.getChildFile ("huge.qomidimap");
    {
        // The inner scope destroys the stream, which flushes it, so the file has its full size
        // before it is read.
        juce::FileOutputStream out (huge);
        // One byte over the limit is the smallest size that must be refused.
        juce::MemoryBlock block (largestPresetFileBytes + 1, true);
        out.write (block.getData(), block.getSize());
    }
    EXPECT_FALSE (readMidiMappingPresetFile (huge, error).has_value());
    EXPECT_EQ (error, "MIDI mapping preset file is too large");

    const auto array = folder.getChildFile ("array.json");
    // Well-formed JSON is not enough: a bare array is no preset.
    array.replaceWithText ("[1, 2]");
    EXPECT_FALSE (readMidiMappingPresetFile (array, error).has_value());
    EXPECT_EQ (error, "Invalid QO Studio MIDI mapping preset JSON.");
}

TEST_F (PresetFolder, ListsPresetsByNameIgnoringCase)
{
    EXPECT_TRUE (listMidiMappingPresetNames (folder).isEmpty());
    EXPECT_FALSE (folder.exists()) << "listing never creates the folder";

    folder.createDirectory();

    // Created out of order, so the expected order has to come from sorting. Both preset extensions
    // are accepted and cut off the name; notes.txt is left out.
    for (const auto* name : {"gamma.qomidimap", "beta.json", "Alpha.qomidimap", "notes.txt"})
        folder.getChildFile (name).replaceWithText ("{}");

    // The right extension on a directory does not make it a preset.
    folder.getChildFile ("folder.qomidimap").createDirectory();
    EXPECT_EQ (listMidiMappingPresetNames (folder), juce::StringArray ({"Alpha", "beta", "gamma"}));
}

TEST_F (PresetFolder, ACopyNeverOverwritesAnotherPreset)
{
    juce::String error;
    ASSERT_TRUE (writeMidiMappingPresetFile (midiMappingPresetFile (folder, "layout"), {masterLevel (7)}, error));
    // The file being copied in lies outside the preset folder, so it is not the preset already
    // called "layout".
    const auto chosen = root.getChildFile ("layout.json");

    // The same mappings: the preset is simply the same one.
    EXPECT_EQ (chooseMidiMappingPresetCopyName (folder, "layout", {masterLevel (7)}, chosen), "layout");
    // Other mappings: the first free name.
    EXPECT_EQ (chooseMidiMappingPresetCopyName (folder, "layout", {masterLevel (8)}, chosen), "layout 2");
    // With "layout" and "layout 2" both taken by other mappings, the search moves on to 3.
    ASSERT_TRUE (writeMidiMappingPresetFile (midiMappingPresetFile (folder, "layout 2"), {}, error));
    EXPECT_EQ (chooseMidiMappingPresetCopyName (folder, "layout", {masterLevel (8)}, chosen), "layout 3");
    // The preset file itself chosen again.
    EXPECT_EQ (
        chooseMidiMappingPresetCopyName (folder, "layout", {masterLevel (8)}, midiMappingPresetFile (folder, "layout")),
        "layout");
    EXPECT_EQ (chooseMidiMappingPresetCopyName (folder, "fresh", {masterLevel (8)}, chosen), "fresh");
}
