#include "desktop/pages/DesktopPadsPage.h"

#include "desktop/controller/DesktopPadAudition.h"
#include "tests/audio/support/UntrustedAudioFiles.h"
#include "tests/desktop/controller/ControllerTestFixture.h"

using qo::desktop::test::ControllerFixture;
using qo::domain::PadTrackId;
using qo::test::LogCapture;

namespace desktop_pads_page_test
{
struct PadsPageAssets : ControllerFixture
{
    qo::desktop::DesktopPadsPage& page()
    {
        return *dynamic_cast<qo::desktop::DesktopPadsPage*> (
            controller().getLowerWorkspaceHost().getPage (qo::desktop::Page::pads));
    }

    /** The line the page's details write when they resolve the pad's sample. */
    juce::String resolvedLine()
    {
        qo::test::LogCapture log;
        page().getPads().getPadDetails().refreshFromSession();

        for (const auto& line : log.lines())
            if (line.startsWith ("QO Studio waveform: pad details resolved pad=" + juce::String (pad.text())))
                return line.fromFirstOccurrenceOf (" path=", false, false);

        return {};
    }

    const PadTrackId pad = PadTrackId::fromGroupAndPad (1, 1);
};
} // namespace desktop_pads_page_test

using namespace desktop_pads_page_test;

TEST_F (PadsPageAssets, ThePageShowsTheFileTheAuditionPlays)
{
    open();
    const auto source = root.getChildFile ("sources/kick.wav");
    juce::WavAudioFormat wav;
    ASSERT_TRUE (qo::test::writeRampFile (wav, source, 48000.0, 1, 480, 16));
    ASSERT_TRUE (session().loadAudioFileIntoPad (pad, source, nullptr, "Kick", false).ok);
    const auto asset = session().findPadTrack (pad)->source().audioSample->asset;
    const auto played = controller().getPadAudition().resolveAsset (asset);
    ASSERT_TRUE (played.existsAsFile());

    EXPECT_EQ (resolvedLine(), "\"" + played.getFullPathName() + "\" exists=yes");

    // An "assets" folder that became a link to a folder outside the project: the audition
    // refuses the file, so the page must not show it as the pad's sample either.
    const auto assets = played.getParentDirectory();
    const auto outside = root.getChildFile ("elsewhere");
    ASSERT_TRUE (assets.moveFileTo (outside));
    ASSERT_TRUE (outside.createSymbolicLink (assets, true));
    ASSERT_TRUE (played.existsAsFile());
    ASSERT_EQ (controller().getPadAudition().resolveAsset (asset), juce::File());

    EXPECT_EQ (resolvedLine(), "\"\" exists=no");
}
