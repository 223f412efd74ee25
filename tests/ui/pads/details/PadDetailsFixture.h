#pragma once

#include "ui/pads/details/PadDetailsComponent.h"

#include "audio/engine/PadAuditionEngine.h"
#include "domain/ProjectFactory.h"
#include "ui/widgets/DropdownMenuOverlay.h"

#include "tests/audio/support/FakeAudioDevice.h"
#include "tests/audio/support/PadAuditionEngineTestAccess.h"
#include "tests/audio/support/WaveformTestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/RealtimeAllocationGuard.h"
#include "tests/support/UiEvents.h"
#include "tests/ui/support/DropdownMenuItemTexts.h"
#include "tests/ui/support/ManualUiClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

/*
    The pad details panel in a window on the (virtual) desktop with the
    window's menu overlay, a real session of eight groups, samples imported
    from generated WAV files and hand-moved time. The host callbacks append
    to `log`.
*/
namespace qo::test
{

inline domain::PadTrackId padId (int pad, int group = 1)
{
    return domain::PadTrackId::fromGroupAndPad (static_cast<std::uint16_t> (group), static_cast<std::uint16_t> (pad));
}

// A live engine on a fake device whose blocks the test renders, with a pad voice it can start.
struct PadDetailsTestEngine
{
    PadDetailsTestEngine() { engine.audioDeviceAboutToStart (&device); }
    ~PadDetailsTestEngine() { engine.audioDeviceStopped(); }

    void renderBlock()
    {
        ScopedRealtimeThread rendering;
        runDeviceCallback (engine, nullptr, outputs, 128);
    }

    /** Starts a live voice of one second of silence on the pad and renders one block. */
    void playPad (const qo::domain::PadTrackId& pad)
    {
        auto sample = std::make_shared<juce::AudioBuffer<float>> (2, 48000);
        sample->clear();
        qo::audio::PadPlaybackSettings settings;
        settings.valid = true;
        settings.padTrackId = pad;
        settings.sourceSampleRate = 48000.0;
        settings.regionLengthFrames = sample->getNumSamples();
        settings.sample = std::move (sample);
        settings.voice.maxVoices = 4;

        qo::audio::PadTrigger trigger;
        trigger.voiceKey = 1;
        trigger.note = 60;
        ASSERT_TRUE (engine.postPadNoteOn (settings, trigger));
        renderBlock();
    }

    FakeAudioDevice device{48000.0, 128, 2};
    qo::audio::PadAuditionEngine engine;
    CallbackBuffers outputs{2, 128};
};

class PadDetailsFixture : public ::testing::Test
{
protected:
    using Log = std::vector<std::string>;

    PadDetailsFixture() { WaveformLogCapture::get(); }

    ~PadDetailsFixture() override
    {
        overlay.dismiss();
        panel.reset();
        window.removeFromDesktop();
    }

    /** A new panel filling a window of that size. */
    ui::PadDetailsComponent& build (bool wide = false, int width = 300, int height = 220)
    {
        panel.reset();
        panel = std::make_unique<ui::PadDetailsComponent> (theme, session, wide, manualClockFactory (time));
        window.setBounds (0, 0, width, height);
        window.addAndMakeVisible (*panel);
        panel->setBounds (window.getLocalBounds());
        window.addChildComponent (overlay);
        overlay.setBounds (window.getLocalBounds());

        if (! window.isOnDesktop())
        {
            window.addToDesktop (0);
            window.setVisible (true);
        }

        panel->setAudioAssetResolver ([this] (const domain::AudioSampleSource& sample) { return assetFile (sample); });
        panel->setDropdownOverlay (&overlay);
        panel->onParameterGestureStarted = [this] { log.push_back ("begin"); };
        panel->onParameterGestureEnded = [this] { log.push_back ("end"); };
        panel->onBrowseSample = [this] (domain::PadTrackId pad) { log.push_back ("browse " + pad.text()); };
        panel->onOpenInstrument = [this] (domain::PadTrackId pad) { log.push_back ("open " + pad.text()); };
        panel->onChopRequested = [this] (domain::PadTrackId pad) { log.push_back ("chop " + pad.text()); };
        panel->onSliceSelected = [this] (domain::PadTrackId pad, int slice)
        { log.push_back ("slice " + pad.text() + " " + std::to_string (slice)); };
        panel->onChopCreationTypeChanged = [this] (ui::PadChopCreationType type)
        { log.push_back ("type " + ui::padChopCreationTypeText (type).toStdString()); };
        return *panel;
    }

    juce::File assetFile (const domain::AudioSampleSource& sample) const
    {
        return session.getAssetRootDirectory().getChildFile (juce::String (sample.asset.packageRelativeAssetPath));
    }

    /** Writes a WAV of `frames` frames (channel c, frame f = signal) and imports it onto the pad,
        which becomes the selected pad. */
    void loadSample (
        int pad, int channels = 1, int frames = 4800,
        const std::function<float (int, int)>& signal = [] (int, int f) { return f % 2 == 0 ? 0.5f : -0.5f; })
    {
        std::vector<std::vector<float>> data (static_cast<size_t> (channels));

        for (int c = 0; c < channels; ++c)
            for (int f = 0; f < frames; ++f)
                data[static_cast<size_t> (c)].push_back (signal (c, f));

        const auto file = writeFloatWav (
            makeScratchFolder ("pad-details-source").getChildFile ("pad" + juce::String (pad) + ".wav"), data);
        const auto result =
            session.loadAudioFileIntoPad (padId (pad), file, nullptr, "SAMPLE " + juce::String (pad), false);
        ASSERT_TRUE (result.ok) << result.message;
    }

    /** The selected pad's sample, as stored. */
    domain::AudioSampleSource sample (int pad = 1) { return *session.findPadTrack (padId (pad))->source().audioSample; }

    ui::ValueStepperComponent& stepper (int slot) { return panel->getStepper (slot); }

    /** "CAPTION value <>" of a visible stepper ("<" and ">" for the enabled arrows), "-" when hidden. */
    std::string describe (int slot)
    {
        auto& s = stepper (slot);

        if (! s.isVisible())
            return "-";

        return (s.getCaption() + " " + s.getValueText() + " " + (s.getDecrementButton().isEnabled() ? "<" : "") +
                (s.getIncrementButton().isEnabled() ? ">" : ""))
            .trimEnd()
            .toStdString();
    }

    std::vector<std::string> describeRow()
    {
        std::vector<std::string> row;

        for (int slot = 1; slot <= (panel->isWideLayout() ? 7 : 4); ++slot)
            row.push_back (describe (slot));

        return row;
    }

    void stepNext (int slot) { click (stepper (slot).getIncrementButton()); }
    void stepPrevious (int slot) { click (stepper (slot).getDecrementButton()); }

    /** Chooses an item of a stepper's automation menu ("EDIT AUTOMATION" .. "RESET"). */
    void chooseFromStepperMenu (int slot, const std::string& item)
    {
        auto& s = stepper (slot);
        s.mouseDown (makeMouseEvent (s, centreOf (s), juce::ModifierKeys::rightButtonModifier));
        ASSERT_TRUE (overlay.isShowingMenu()) << "no menu on slot " << slot;
        choose (item);
    }

    void choose (const std::string& item)
    {
        const auto items = dropdownMenuItemTexts (overlay);

        for (size_t index = 0; index < items.size(); ++index)
            if (items[index].find (item) != std::string::npos)
            {
                click (*overlay.getMainList().getItemButton (static_cast<int> (index)));
                return;
            }

        ADD_FAILURE() << "no menu item " << item;
    }

    /** Return or Escape in the BPM editor; the editor tells its listener through the message
        loop, so this waits for the edit to end. */
    void endBpmEditWith (int keyCode)
    {
        pressKey (panel->getBpmEditor(), juce::KeyPress (keyCode));
        EXPECT_TRUE (runMessagesUntil ([this] { return ! panel->isBpmEditing(); }));
    }

    bool waitUntilWaveformIs (audio::WaveformPreviewModel::Status status)
    {
        return runMessagesUntil ([&] { return panel->getWaveform().getPreviewModel().getStatus() == status; });
    }

    ui::ThemeSettings theme;
    runtime::ProjectSession session{domain::makeNewProjectWithEightGroups()};
    ManualTime time;
    // A window that can host drags, as the main window does.
    struct DragWindow final : juce::Component, juce::DragAndDropContainer
    {
    };

    DragWindow window;
    ui::DropdownMenuOverlay overlay{theme};
    std::unique_ptr<ui::PadDetailsComponent> panel;
    Log log;
};

} // namespace qo::test
