#include "audio/devices/DeviceBlockFrame.h"

namespace qo::audio
{
namespace
{
    // Trivially constructed and in the program's static TLS block: no allocation on first use by
    // a device thread.
    thread_local bool deviceBlockFrameKnown = false;
    thread_local std::uint32_t deviceBlockFrameNumber = 0;
} // namespace

ScopedDeviceBlockFrame::ScopedDeviceBlockFrame (std::uint32_t firstFrame) noexcept
    : previous (current())
{
    deviceBlockFrameNumber = firstFrame;
    deviceBlockFrameKnown = true;
}

ScopedDeviceBlockFrame::~ScopedDeviceBlockFrame()
{
    deviceBlockFrameKnown = previous.has_value();
    deviceBlockFrameNumber = previous.value_or (0);
}

std::optional<std::uint32_t> ScopedDeviceBlockFrame::current() noexcept
{
    return deviceBlockFrameKnown ? std::optional<std::uint32_t> (deviceBlockFrameNumber) : std::nullopt;
}

} // namespace qo::audio
