#pragma once

#include "desktop/effects/InsertEffectKnobPanel.h"

/*
    The seven effect modals: knob panels that each accept one family of
    internal effect types and show its values in the family's units. The
    families are disjoint; pitch, pitch-free, time-stretch and stutter belong
    to none. Message thread.
*/
namespace qo::desktop::effects
{

#define QO_DECLARE_EFFECT_MODAL(Name)                                                                                  \
    class Name final : public InsertEffectKnobPanel                                                                    \
    {                                                                                                                  \
    public:                                                                                                            \
        explicit Name (ui::ThemeSettings& themeToUse)                                                                  \
            : InsertEffectKnobPanel (themeToUse)                                                                       \
        {                                                                                                              \
        }                                                                                                              \
        void configure (domain::InsertEffectType type, const std::array<float, knobCount>& values);                    \
        static bool handlesType (domain::InsertEffectType type) noexcept;                                              \
    };

/** Filter low pass, band pass and high pass. */
QO_DECLARE_EFFECT_MODAL (FilterEffectModal)
/** EQ low, mid and high. */
QO_DECLARE_EFFECT_MODAL (EqualizerEffectModal)
/** Comp, limit and drum compressor. */
QO_DECLARE_EFFECT_MODAL (CompressorEffectModal)
/** Delay and tape delay. */
QO_DECLARE_EFFECT_MODAL (DelayEffectModal)
QO_DECLARE_EFFECT_MODAL (VinylSimEffectModal)
QO_DECLARE_EFFECT_MODAL (ReverbEffectModal)
/** Ring mod, flanger and phaser. */
QO_DECLARE_EFFECT_MODAL (ModulationEffectModal)

#undef QO_DECLARE_EFFECT_MODAL

} // namespace qo::desktop::effects
