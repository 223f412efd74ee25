/*
 * Checks in one table how the label on a pad control becomes an automation parameter id, whether
 * that control may be automated, and whether its lane moves in steps. The first two questions are
 * asked with the label, the third with the id that the first one returned.
 */
#include "desktop/workspace/PadAutomationParameters.h"

#include <gtest/gtest.h>

TEST (PadAutomationParameters, ControlLabelsMapTrimmedAndUpperCased)
{
    struct Case
    {
        const char* label;
        const char* id;
        // Having an id is not enough to be automatable: SLICES, SENS and ADSR map to one and still
        // answer false. ADSR is stepped all the same, so the two flags must be decided separately.
        bool automatable;
        bool step;
    };

    // TYPE and POLY are switches stored as 0..1 values: their lanes are stepped although the
    // catalogue lists them as continuous.
    for (const auto& c : {Case{" pitch ", "pad.pitch", true, false},
                          Case{"TYPE", "pad.type", true, true},
                          Case{"poly", "pad.poly", true, true},
                          Case{"LOOP", "pad.loop", true, true},
                          Case{"REVERSE", "pad.reverse", true, true},
                          Case{"CHAR", "pad.character", true, false},
                          Case{"MUTE", "pad.muteGroup", true, false},
                          Case{"PAN", "pad.panMode", true, false},
                          Case{"LS", "pad.loopStart", true, false},
                          Case{"LOOP START", "pad.loopStart", true, false},
                          Case{"LOOP END", "pad.loopEnd", true, false},
                          Case{"LR", "pad.loopRelease", true, false},
                          Case{"LOOP CROSSFADE", "pad.loopCrossfade", true, false},
                          Case{"xfade", "pad.loopCrossfade", true, false},
                          Case{"LOOP ACTIVE", "pad.loopActive", true, true},
                          Case{"DECAY SUSTAIN", "pad.adsrDecaySustain", true, false},
                          Case{"ADSR", "pad.adsr", false, true},
                          Case{"SLICES", "pad.slices", false, false},
                          Case{"SENS", "pad.sensitivity", false, false},
                          Case{"CHOP CUE 3", "pad.chopCue3", true, false},
                          Case{"CHOP CUE 64", "pad.chopCue64", true, false},
                          Case{"CHOP CUE 0", "", false, false},
                          Case{"CHOP CUE 65", "", false, false},
                          Case{"VOLUME", "", false, false},
                          Case{"LEVEL", "", false, false},
                          Case{"", "", false, false}})
    {
        // Several labels may share an id, as LS and LOOP START do. Chop cues run from 1 to 64, so
        // 0 and 65 give an empty id, as do the mix labels VOLUME and LEVEL. The step question is
        // then asked with that empty id and has to answer false.
        const auto id = qo::desktop::padAutomationParameterForControl (c.label);
        EXPECT_EQ (id, c.id) << c.label;
        EXPECT_EQ (qo::desktop::isPadControlAutomatable (c.label), c.automatable) << c.label;
        EXPECT_EQ (qo::desktop::isPadParameterStepped (id), c.step) << c.label;
    }
}
