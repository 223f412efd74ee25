#pragma once

#include <juce_core/juce_core.h>

/*
    Frozen files kept under tests/<layer>/fixtures: one stored file per format
    version, written once by the version that introduced it and never
    regenerated, so that every later version proves it still reads them.
*/
namespace qo::test
{

/** A fixture by its path below tests/, for example "audio/fixtures/sequencer-state-1.json". */
inline juce::File testFixture (const char* pathBelowTests)
{
    return juce::File (QO_SOURCE_DIR).getChildFile ("tests").getChildFile (pathBelowTests);
}

/** The fixture's whole text. */
inline std::string readFixtureText (const char* pathBelowTests)
{
    return testFixture (pathBelowTests).loadFileAsString().toStdString();
}

} // namespace qo::test
