/*
 * Turns an effect page into a list of inserts. The two public builders share `buildChain`, which
 * goes through the slots in order and then the legacy effect, passing each to `appendOstraInsert`.
 * That function decides whether an insert is added, and takes its parameter values from
 * `mapOstraEffectControl`. Effect numbers are cast straight to `domain::InsertEffectType`, so the
 * enum must keep the same numbering. The tempo matters only to the two delay effects.
 */
#include "project/foreign/OstraInsertMapping.h"

#include <algorithm>
#include <cmath>

namespace qo::project
{
namespace
{
    constexpr float neutralTolerance = 0.0001f;

    float clamp01 (float value)
    {
        return std::isnan (value) ? 0.0f : std::clamp (value, 0.0f, 1.0f);
    }

    bool isNeutral (int effectIndex, float control)
    {
        const auto d = clamp01 (control);
        const auto n = ostraNeutralControlValue (effectIndex);

        if (n <= neutralTolerance && d <= neutralTolerance)
            return true;

        if (n >= 1.0f - neutralTolerance && d >= 1.0f - neutralTolerance)
            return true;

        return std::abs (d - n) <= neutralTolerance;
    }

    domain::InsertChain buildChain (const OstraEffectPage& page, const std::string& idPrefix, double bpm)
    {
        domain::InsertChain chain;
        std::array<bool, ostraEffectCount> used{};

        // Slots are taken in order, so the chain keeps the page's order. The control belongs to
        // the effect, not to the slot: two slots with effect 2 add two inserts with equal values
        // and different ids.
        for (int slot = 0; slot < ostraPageSlots; ++slot)
        {
            const auto effect = page.slotTypes[(size_t)slot];

            if (effect < 0 || effect >= ostraEffectCount)
                continue;

            // Marked only when an insert was really added; a slot skipped as neutral leaves the
            // legacy effect free to add its own.
            if (appendOstraInsert (chain, effect, page.controls[(size_t)effect],
                                   idPrefix + "-slot-" + std::to_string (slot + 1), bpm))
                used[(size_t)effect] = true;
        }

        const auto legacy = page.insertEffectType;

        if (page.enabled && legacy >= 0 && legacy < ostraEffectCount && ! used[(size_t)legacy])
            appendOstraInsert (chain, legacy, page.control, idPrefix + "-legacy", bpm);

        return chain;
    }
} // namespace

float ostraTempoSyncedDelayTime (float control, double bpm, double maxBeats)
{
    // At 120 BPM a beat is 500 ms; control 0.5 with `maxBeats` 1 gives 0.5625 beats, 281.25 ms, so
    // 0.28125. At 20 BPM a beat lasts 3 s, and control 1 is cut from 3 to 1.
    const auto tempo = std::isnan (bpm) ? 20.0 : std::clamp (bpm, 20.0, 300.0);
    const auto beatMilliseconds = 60000.0 / tempo;
    const auto beats = (maxBeats - 0.125) * static_cast<double> (clamp01 (control)) + 0.125;
    return clamp01 (static_cast<float> (beats * beatMilliseconds / 1000.0));
}

std::array<float, domain::insertEffectParameterSlots> mapOstraEffectControl (int effectIndex, float control, double bpm)
{
    const auto type = static_cast<domain::InsertEffectType> (std::clamp (effectIndex, 0, ostraEffectCount - 1));
    // Starts from the type's defaults, so parameters a case leaves out keep them. The index is
    // limited only for this lookup; the switch sees it as given.
    auto p = domain::defaultInsertEffectParameters (type);
    const auto c = clamp01 (control);

    switch (effectIndex)
    {
    case 1: // reverb
    {
        // Zero at the centre and 1 at both ends: control 0.75 gives h 0.5 and a first parameter of
        // 0.26 / 0.6, about 0.43.
        const auto h = clamp01 (2.0f * std::abs (c - 0.5f));
        p[0] = clamp01 (0.52f * h / 0.6f);
        p[1] = c;
        p[2] = clamp01 ((0.78f - 0.46f * c - 0.1f) / 0.8f);
        p[3] = 1.0f;
        break;
    }
    case 2: // delay
        p[0] = clamp01 ((0.18f + 0.30f * c) / 0.7f);
        p[1] = ostraTempoSyncedDelayTime (c, bpm, 1.0);
        p[2] = clamp01 ((0.28f + 0.44f * c) / 0.9f);
        break;
    case 3: // filter-low-pass
        p[0] = c;
        p[1] = clamp01 (0.65f * c / 2.8f);
        // Falls from 0.3 at control 0 to 0 at control 1. The limited control keeps the base of the
        // power from going negative, which would give not a number.
        p[2] = clamp01 (0.36f * std::pow (1.0f - c, 1.4f) / 1.2f);
        break;
    case 4: // filter-band-pass
        p[0] = c;
        p[1] = clamp01 (0.9f * c / 2.9f);
        break;
    case 5: // ring-mod
        p[0] = c;
        p[1] = 1.0f;
        break;
    case 6: // comp
        p[0] = clamp01 ((12.0f + 22.0f * c) / 40.0f);
        p[1] = clamp01 ((2.2f + 3.8f * c - 1.5f) / 8.5f);
        p[2] = 0.13924050f;
        p[3] = 0.65957445f;
        p[4] = clamp01 (8.0f * c / 12.0f);
        break;
    case 7: // limit
        p[0] = clamp01 ((0.5f + 9.5f * c) / 20.0f);
        p[1] = 0.31578946f;
        p[2] = 0.0f;
        break;
    case 8:  // eq-low
    case 9:  // eq-mid
    case 10: // eq-high
        p[0] = c;
        p[1] = 0.5f;
        break;
    case 13: // filter-high-pass
        p[0] = c;
        p[1] = c;
        break;
    case 14: // flanger
        p[0] = c;
        p[1] = 0.18f + 0.44f * c;
        break;
    case 15: // phaser
        p[0] = c;
        p[1] = 0.16f + 0.52f * c;
        break;
    case 16: // tape-delay
        p[0] = clamp01 ((0.16f + 0.36f * c) / 0.6f);
        // Timed like the delay above, but up to three quarters of a beat: 375 ms, so 0.375, at
        // control 1 and 120 BPM.
        p[1] = ostraTempoSyncedDelayTime (c, bpm, 0.75);
        p[2] = clamp01 ((0.22f + 0.56f * c) / 0.85f);
        p[3] = clamp01 (0.26f * c / 0.42f);
        p[4] = clamp01 ((1.5f + 7.5f * c) / 9.0f);
        break;
    case 17: // vinyl-sim
        p[0] = c;
        p[1] = c;
        p[2] = c;
        p[3] = c;
        break;
    case 19: // drum-compressor
        p[0] = c;
        p[1] = 0.09230768f;
        p[2] = 0.21518987f;
        p[3] = 0.42307693f;
        p[4] = 0.35f;
        break;
    default: // pitch, pitch-free, time-stretch, stutter: never offered in chains
        p[0] = c;
        break;
    }

    return p;
}

bool appendOstraInsert (domain::InsertChain& chain, int effectIndex, float control, const std::string& insertId,
                        double bpm)
{
    // The range is tested first, so neither the neutral value nor the cast below sees an unknown
    // index.
    if (effectIndex < 0 || effectIndex >= ostraEffectCount || isNeutral (effectIndex, control))
        return false;

    const auto type = static_cast<domain::InsertEffectType> (effectIndex);

    if (! domain::isAvailableInsertEffectType (type))
        return false;

    domain::InsertEffectState insert;
    insert.id = insertId;
    insert.kind = domain::InsertEffectKind::internalEffect;
    insert.type = type;
    insert.bypassed = false;
    insert.params = mapOstraEffectControl (effectIndex, control, bpm);
    chain.push_back (std::move (insert));
    return true;
}

domain::InsertChain buildOstraPadInsertChain (const OstraEffectPage& page, const std::string& idPrefix, double bpm)
{
    return buildChain (page, idPrefix, bpm);
}

domain::InsertChain buildOstraPageInsertChain (const OstraEffectPage& page, const std::string& idPrefix, double bpm)
{
    return buildChain (page, idPrefix, bpm);
}

} // namespace qo::project
