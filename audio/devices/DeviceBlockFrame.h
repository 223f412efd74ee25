#pragma once

#include <cstdint>
#include <optional>

namespace qo::audio
{

/**
    The device's own frame clock, for placing what arrives by frame (a JACK MIDI event) where
    the device played that frame.

    A device that counts its frames (JACK: `jack_last_frame_time`, the frame of the cycle's
    first frame, on the server's clock every client of the server shares) tells its callback,
    on the callback's thread and for the length of the call, the frame its block begins at:
    JUCE's callback context has no place for it. Real-time safe: a thread-local value, set and
    read without locks or allocation.
*/
class ScopedDeviceBlockFrame
{
public:
    /** Device thread, around the callback: its block begins at `firstFrame`. */
    explicit ScopedDeviceBlockFrame (std::uint32_t firstFrame) noexcept;
    ~ScopedDeviceBlockFrame();

    ScopedDeviceBlockFrame (const ScopedDeviceBlockFrame&) = delete;
    ScopedDeviceBlockFrame& operator= (const ScopedDeviceBlockFrame&) = delete;

    /** The callback's thread: the frame its block begins at, when the device told it. */
    static std::optional<std::uint32_t> current() noexcept;

private:
    std::optional<std::uint32_t> previous;
};

/** Where a frame of the device's clock was heard, on the engine's clock. */
struct DeviceFrameMoment
{
    enum class Heard
    {
        /** Heard at `seconds`. */
        at,
        /** Not yet played: the device plays it within the next block or so. */
        notYet,
        /** Not a frame of the blocks kept: too old, another device's clock, or none. */
        unknown
    };

    Heard heard = Heard::unknown;
    double seconds = 0.0;
};

} // namespace qo::audio
