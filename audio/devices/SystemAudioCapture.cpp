#include "audio/devices/SystemAudioCapture.h"

namespace qo::audio
{

std::unique_ptr<SystemAudioCapture> makeSystemAudioCapture()
{
    return std::make_unique<UnsupportedSystemAudioCapture>();
}

} // namespace qo::audio
