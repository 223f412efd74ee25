/*
 * Checks how the processing block size is chosen and how the default device coordination reports
 * its state. The first test is pure arithmetic, while the second uses a real device manager and so
 * depends on the machine.
 */
#include "desktop/controller/DesktopAudioDeviceCoordination.h"

#include <gtest/gtest.h>

TEST (DesktopAudioDeviceCoordination, TheEffectiveProcessBlockSizeIsTheStoredOneOrTheFirstStepAboveTheBuffer)
{
    struct Case
    {
        // A stored 0 means that the size follows the buffer. A buffer equal to a step keeps that
        // step, 512 giving 512 and 513 giving 1024, and 4096 is the ceiling even for a buffer of
        // 8192.
        int stored, buffer, expected;
    };

    const Case cases[] = {
        {256, 2048, 256}, {0, 0, 512},     {0, 128, 512},   {0, 512, 512},
        {0, 513, 1024},   {0, 2048, 2048}, {0, 4096, 4096}, {0, 8192, 4096},
    };

    for (const auto& c : cases)
        EXPECT_EQ (qo::desktop::effectiveProcessBlockSize (c.stored, c.buffer), c.expected)
            << c.stored << " " << c.buffer;
}

TEST (DesktopAudioDeviceCoordination, WithoutAnyDeviceTheDefaultCoordinationReportsAnError)
{
    juce::AudioDeviceManager manager;
    auto coordination = qo::desktop::makeDefaultAudioDeviceCoordination (manager);
    EXPECT_EQ (coordination->getState(), "UNINITIALISED");

    const auto result = coordination->initialise (0, 2, true);

    // The machine running the test may have an audio device or none, so the expected result
    // follows from what the manager opened.
    if (manager.getCurrentAudioDevice() != nullptr)
    {
        EXPECT_TRUE (result.isEmpty());
        EXPECT_EQ (coordination->getState(), "ACTIVE");
    }
    else
    {
        EXPECT_FALSE (result.isEmpty());
        EXPECT_EQ (coordination->getState(), "ERROR");
    }

    manager.closeAudioDevice();
}
