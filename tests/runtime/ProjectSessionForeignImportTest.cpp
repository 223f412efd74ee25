/*
 * Writes generated ESPI, Koala and OSTRA files to a temporary folder, loads each through a session
 * with a live engine, and counts what the sequencer state holds at each stage. The counts are
 * taken first from the package's project.json, then from the engine's own serialisation, and the
 * two must agree. The engine's text must also match what the session's project stores, and must
 * come back unchanged after a second engine restores it.
 */
#include "audio/engine/PadAuditionEngine.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "tests/project/support/ForeignProjectFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A foreign project opened through the session (File > Load..., the tool server's
// qo_load_project) is imported as a new package and its sequencer state is restored into the
// live engine: every pattern, sequence, event and song block the import wrote survives the
// restore and the next serialisation.

namespace
{
namespace fixtures = qo::test::foreign;
using fixtures::object;

/** What a sequencer state holds, counted. */
struct Contents
{
    int patterns = 0;
    int sequences = 0;
    int events = 0;
    int blocks = 0;
    int clips = 0;

    // Compares all five counts, so one EXPECT_EQ covers the whole state.
    bool operator== (const Contents&) const = default;
};

// GoogleTest finds this operator through the type's namespace and prints readable counts when a
// comparison fails.
std::ostream& operator<< (std::ostream& stream, const Contents& c)
{
    return stream << c.patterns << " patterns, " << c.sequences << " sequences, " << c.events << " events, " << c.blocks
                  << " blocks, " << c.clips << " clips";
}

// Reads the parsed JSON by key. A missing key yields a void var whose size is 0, so an absent
// section counts as empty.
Contents contentsOf (const juce::var& state)
{
    Contents contents;
    contents.patterns = state["PatternEngine"]["patterns"].size();
    contents.sequences = state["SequenceEngine"]["sequences"].size();
    contents.blocks = state["Arrangement"]["SequenceBlocks"].size();
    contents.clips = state["Arrangement"]["PadClips"].size();

    // Events lie two levels down, in the phrases of each pattern. Both "patterns" and "padPhrases"
    // must be arrays here, since getArray returns null for any other kind of var.
    for (const auto& pattern : *state["PatternEngine"]["patterns"].getArray())
        for (const auto& phrase : *pattern["padPhrases"].getArray())
            contents.events += phrase["events"].size();

    return contents;
}

Contents contentsOf (const std::string& text)
{
    return contentsOf (juce::JSON::parse (juce::String::fromUTF8 (text.c_str())));
}

/** The sequencer state the import wrote into the package's document. */
Contents importedContents (const juce::File& package)
{
    return contentsOf (juce::JSON::parse (package.getChildFile ("project.json"))["SequencerState"]);
}

// One import: the file to write, the function that makes its bytes, the success message and the
// counts expected in the imported package.
struct Case
{
    const char* fileName;
    std::function<std::string()> bytes;
    const char* message;
    Contents expected;
};

fixtures::KoalaFixture koalaWithBeats (int beatsPerBar)
{
    auto koala = fixtures::typicalKoalaProject();
    // getDynamicObject gives the object that the var refers to, so the property changes in the
    // fixture itself and not in a copy.
    koala.sequence.getDynamicObject()->setProperty ("beatsPerBar", beatsPerBar);
    // Multiplying before dividing keeps the precision: 383 * 4096 / 96 is 16341, just short of 4 *
    // 4096 = 16384, whereas 4096 / 96 on its own would round down to 42. The second offset is
    // 28672.
    koala.withSequence (juce::Array<juce::var> (
        {object ({{"num", 2}, {"timeOffset", 383 * 4096 / 96}}), object ({{"num", 18}, {"timeOffset", 7 * 4096}})}));
    return koala;
}

} // namespace

TEST (ProjectSessionForeignImport, AnImportedProjectKeepsItsPatternsSequencesAndSongInTheEngine)
{
    // The tempo of 310 leaves the counts equal to those of the plain ESPI project. The Koala
    // projects with 7 and 5 beats per bar both give 4 patterns, 2 sequences and 10 events, against
    // 2, 1 and 8 for the typical one.
    const Case cases[] = {
        {"Groove.espi",
         [] { return fixtures::typicalEspiProject().bytes(); },
         "ESPI project imported.",
         {4, 2, 32, 4, 8}},
        {"Fast.espi",
         []
         {
             auto espi = fixtures::typicalEspiProject();
             espi.uiState()["transport"].getDynamicObject()->setProperty ("bpm", 310);
             return espi.bytes();
         },
         "ESPI project imported.",
         {4, 2, 32, 4, 8}},
        {"Koala.koala",
         [] { return fixtures::typicalKoalaProject().bytes(); },
         "Koala project imported.",
         {2, 1, 8, 0, 0}},
        {"Seven.koala", [] { return koalaWithBeats (7).bytes(); }, "Koala project imported.", {4, 2, 10, 0, 0}},
        {"Five.koala", [] { return koalaWithBeats (5).bytes(); }, "Koala project imported.", {4, 2, 10, 0, 0}},
        {"Night.ostra",
         [] { return fixtures::typicalOstraProject().text().toStdString(); },
         "OSTRA project imported.",
         {3, 2, 12, 3, 7}},
    };

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("foreign-session");

    for (const auto& c : cases)
    {
        const auto file = fixtures::writeBytesTo (folder.getChildFile (c.fileName), c.bytes());
        // Engine and session are new for each file, so nothing restored from one import can add to
        // the counts of the next.
        auto engine = std::make_unique<qo::audio::PadAuditionEngine>();
        qo::runtime::ProjectSession session (qo::domain::makeNewProjectWithFourGroups());

        const auto outcome = session.loadProject (file, engine.get());

        ASSERT_TRUE (outcome.succeeded) << c.fileName << ": " << outcome.message;
        EXPECT_EQ (outcome.message, c.message) << c.fileName;
        EXPECT_EQ (session.getProjectLocation(), outcome.packageDirectory) << c.fileName;

        const auto imported = importedContents (outcome.packageDirectory);
        const auto restored = engine->serializeSequencerState();
        // The order of the checks tells where content went missing: in the import itself, in the
        // engine's restore, or in the text kept by the session's project.
        EXPECT_EQ (imported, c.expected) << c.fileName;
        EXPECT_EQ (contentsOf (restored), imported) << c.fileName;
        EXPECT_EQ (session.getProject().sequencerStateJson(), restored) << c.fileName;

        // Restoring what the engine wrote gives the same text again.
        qo::audio::PadAuditionEngine again;
        ASSERT_TRUE (again.restoreSequencerState (restored)) << c.fileName;
        EXPECT_EQ (again.serializeSequencerState(), restored) << c.fileName;
    }

    folder.deleteRecursively();
}
