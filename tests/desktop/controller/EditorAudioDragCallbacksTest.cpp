/*
 * Checks the filter that picks drag descriptions for a file drag and the function that carries one
 * out. The start function is built from three callbacks, which the tests replace with ones that
 * write their names into a list. Comparing that list as a whole shows both the order of the calls
 * and that a failed first step prevents the others.
 */
#include "desktop/controller/EditorAudioDragCallbacks.h"

#include "desktop/timeline/drags/TimelineDragPayloads.h"

#include <gtest/gtest.h>

// Which internal drags an editor window turns into a file drag, judged on the description
// alone, and the order of the start: render, hold the windows, then the file drag.

namespace qo::desktop
{
namespace
{
    // The test has no project or session, so an audio clip with id 77 is accepted although nothing
    // could look it up. An id of 0 is refused.
    TEST (EditorAudioDragCallbacks, InterestDependsOnTheDescriptionAlone)
    {
        // A bounce needs a range that is not empty and at least one item: 96 to 96 fails despite
        // its clip, and 0 to 96 fails with all four lists empty. The last case is a bare string,
        // which is refused even though it equals a valid type, because the type has to be a
        // property of an object.
        const std::pair<const char*, bool> cases[] = {
            {R"({"type": "qostudio.timeline.audio-clip", "audioClipId": "77", "label": "GONE"})", true},
            {R"({"type": "qostudio.timeline.audio-clip", "audioClipId": "0"})", false},
            {R"({"type": "qostudio.timeline.bounce", "startTick": "0", "endTick": "96", "audioClipIds": ["4"]})", true},
            {R"({"type": "qostudio.timeline.bounce", "startTick": "96", "endTick": "96", "audioClipIds": ["4"]})",
             false},
            {R"({"type": "qostudio.timeline.bounce", "startTick": "0", "endTick": "96", "sequenceBlockIds": [],
                 "padClipIds": [], "audioClipIds": [], "midiClipIds": []})",
             false},
            {R"({"type": "qostudio.pad.timeline-render", "padTrackId": "1-1"})", true},
            {R"({"type": "qostudio.pad.timeline-render", "padTrackId": ""})", false},
            {R"({"type": "qostudio.browser.file", "path": "/tmp/a.wav"})", false},
            {R"("qostudio.timeline.audio-clip")", false},
        };

        for (const auto& [description, interested] : cases)
            EXPECT_EQ (isExternalAudioDragDescription (juce::JSON::parse (description)), interested) << description;
    }

    TEST (EditorAudioDragCallbacks, AFailedRenderHoldsNothingAndStartsNoDrag)
    {
        std::vector<std::string> calls;
        const auto start = makeEditorAudioDragStart ({.prepareFile =
                                                          [&] (const juce::var&)
                                                      {
                                                          calls.push_back ("render");
                                                          // A default result stands for a failed render: it
                                                          // has no files, and the start function has to return
                                                          // false on it.
                                                          return DesktopExternalAudioDrag{};
                                                      },
                                                      .holdEditorWindows = [&] { calls.push_back ("hold"); },
                                                      .performFileDrag =
                                                          [&] (const juce::StringArray&, juce::Component&)
                                                      {
                                                          calls.push_back ("drag");
                                                          return true;
                                                      }});

        juce::Component source;
        EXPECT_FALSE (start (juce::var(), source));
        EXPECT_EQ (calls, std::vector<std::string>{"render"});
    }

    TEST (EditorAudioDragCallbacks, ARenderedFileIsHeldThenDraggedFromTheGivenSource)
    {
        std::vector<std::string> calls;
        juce::Component source;
        const auto start = makeEditorAudioDragStart (
            {.prepareFile =
                 [&] (const juce::var& description)
             {
                 // Writing the label into the list proves that the description given to the start
                 // function reaches the render unchanged.
                 calls.push_back ("render " + description["label"].toString().toStdString());
                 return DesktopExternalAudioDrag{juce::StringArray ("/tmp/QO Studio Drag Exports/KICK.wav"), true};
             },
             .holdEditorWindows = [&] { calls.push_back ("hold"); },
             .performFileDrag =
                 [&] (const juce::StringArray& files, juce::Component& from)
             {
                 // The source is compared by address, so passing on any other component would show
                 // up in the list.
                 calls.push_back ("drag " + files.joinIntoString (",").toStdString() +
                                  (&from == &source ? " from source" : " from elsewhere"));
                 return true;
             }});

        EXPECT_TRUE (start (makeTimelineAudioClipDragDescription (5, "KICK"), source));
        EXPECT_EQ (calls, (std::vector<std::string>{"render KICK", "hold",
                                                    "drag /tmp/QO Studio Drag Exports/KICK.wav from source"}));
    }

} // namespace
} // namespace qo::desktop
