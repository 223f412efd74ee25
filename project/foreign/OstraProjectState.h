#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

/*
    An ".ostra" project as read: 32 sample pads in four banks of eight with
    their embedded samples, per-pad, per-bank and master effect pages, step
    pattern slots and a song list. Plain values, built by
    `readOstraProjectState` and consumed by one conversion.
*/
namespace qo::project
{

inline constexpr int ostraEffectCount = 20;
inline constexpr int ostraPageSlots = 6;
inline constexpr int ostraPadCount = 32;
inline constexpr int ostraPatternRows = 32;
/** More slots than any project holds; a file with more is refused as too large. */
inline constexpr int maxOstraPatternSlots = 4096;

/** The control value at which each effect index changes nothing. */
const std::array<float, ostraEffectCount>& ostraNeutralControls() noexcept;

/** One entry of `ostraNeutralControls`; 0 outside 0..19. */
float ostraNeutralControlValue (int effectIndex) noexcept;

/** One page of effects: a pad's, a bank's or the master's. */
struct OstraEffectPage
{
    enum class Kind
    {
        pad,
        bank,
        master,
    };

    /** A fresh page of the kind: its default slots, neutral controls, no legacy effect. */
    explicit OstraEffectPage (Kind kind = Kind::pad);

    /** The effect index of the page's single legacy effect (not clamped when read). */
    std::int32_t insertEffectType = 0;
    bool enabled = false;
    float control = 0.0f;
    /** The effect index each of the six slots shows, each 0..19. */
    std::array<std::int32_t, ostraPageSlots> slotTypes{};
    /** One control value per effect index, each 0..1. */
    std::array<float, ostraEffectCount> controls{};
};

/** The default slot types of a page kind. */
std::array<std::int32_t, ostraPageSlots> ostraDefaultSlotTypes (OstraEffectPage::Kind kind) noexcept;

struct OstraPad
{
    juce::String sampleName;
    juce::String sampleAssetId;
    /** The WAV file's bytes in JUCE's MemoryBlock base-64 form (UTF-8): a view into the file's
        bytes as read, which `embeddedSampleOwner` keeps alive, so the samples of a large file
        are never copied into texts of their own. */
    std::string_view embeddedSampleData;
    std::shared_ptr<const void> embeddedSampleOwner;
    std::int64_t lengthInSamples = 0;
    std::int64_t trimStartSample = 0;
    std::int64_t trimEndSample = 0;
    double durationSeconds = 0.0;
    double pitchControl = 0.5;
    double gainDb = 0.0;
    std::int32_t qualityMode = 1;
    std::int32_t channelMode = 1;
    std::int32_t directionMode = 0;
    OstraEffectPage page{OstraEffectPage::Kind::pad};
};

/** Row vectors by pad row (bank r / 8, pad r mod 8); byte j belongs to step j. */
using OstraPatternRows = std::array<std::vector<std::uint8_t>, ostraPatternRows>;

struct OstraPatternSlot
{
    /** 1..64. */
    std::int32_t stepCount = 16;
    /** 50..75. */
    std::int32_t swingPercent = 50;
    OstraPatternRows rowMask, rowVelocities, rowGateLengths, rowNudges, rowPans;
};

struct OstraSongEntry
{
    /** Any value; only indexes of slots with a sequence place anything. */
    std::int32_t songPatternIndex = 0;
    /** At least 1. */
    std::int32_t songRepeatCount = 1;
};

struct OstraProjectState
{
    /** 20..320. */
    double bpm = 120.0;
    /** The first 32 pads of the file (the only ones converted; a file needs at least 32, and
        any further ones are counted but not kept). */
    std::vector<OstraPad> pads;
    /** The position is the slot index song entries name. */
    std::vector<OstraPatternSlot> patternSlots;
    std::vector<OstraSongEntry> songEntries;
    std::array<bool, 4> bankChoke{};
    std::array<OstraEffectPage, 4> bankPages{
        OstraEffectPage{OstraEffectPage::Kind::bank}, OstraEffectPage{OstraEffectPage::Kind::bank},
        OstraEffectPage{OstraEffectPage::Kind::bank}, OstraEffectPage{OstraEffectPage::Kind::bank}};
    OstraEffectPage masterPage{OstraEffectPage::Kind::master};
};

} // namespace qo::project
