#pragma once

#include "audio/engine/PadAuditionEngine.h"
#include "tests/audio/support/FakeAudioDevice.h"
#include "tests/audio/support/FakeExternalPluginInsertProcessor.h"
#include "tests/support/RealtimeAllocationGuard.h"

#include <gtest/gtest.h>

#include <memory>

namespace qo::test
{

/** A complete plug-in description, as a loaded project would carry it. */
inline domain::ExternalPluginInsertState completeTestPlugin()
{
    domain::ExternalPluginInsertState plugin;
    plugin.name = "Synth";
    plugin.formatName = "VST3";
    plugin.identifier = "synth-id";
    return plugin;
}

/**
    A live engine with a fake plug-in host, started on a fake 48 kHz stereo
    device, whose blocks the test renders itself on a thread marked as
    rendering (any allocation there fails the test).
*/
class PreparedEngineTest : public ::testing::Test
{
protected:
    static constexpr int block = 128;

    PreparedEngineTest()
    {
        engine->setExternalPluginProcessor (&host);
        engine->audioDeviceAboutToStart (&device);
    }

    ~PreparedEngineTest() override { engine->audioDeviceStopped(); }

    void renderBlock()
    {
        ScopedRealtimeThread rendering;
        runDeviceCallback (*engine, nullptr, outputs, block);
    }

    FakeExternalPluginInsertProcessor host;
    FakeAudioDevice device{48000.0, block, 2};
    std::unique_ptr<audio::PadAuditionEngine> engine = std::make_unique<audio::PadAuditionEngine>();
    CallbackBuffers outputs{2, block};
};

} // namespace qo::test
