#pragma once

#include "domain/AudioAssetReference.h"

#include <juce_core/juce_core.h>

#include <string>

namespace qo::desktop
{

/** The identity of an audio file's waveform in the timeline's caches: the reference's asset
    id (else its package path, else the file's full path), "|", the full path, "|size=" and
    the file's size, "|mtime=" and its modification time in ms since 1970 (each 0 when it
    cannot be read). Empty when no identity could be formed. A file rewritten in place gets a
    new key. Message thread (it reads the file's attributes). */
std::string makeWaveformSourceKey (const domain::AudioAssetReference& asset, const juce::File& file);

} // namespace qo::desktop
