/*
 * Supplies the starting values of an effect page: a fresh page copies the one shared table of
 * neutral controls and takes the six slot types of its kind.
 */
#include "project/foreign/OstraProjectState.h"

namespace qo::project
{

const std::array<float, ostraEffectCount>& ostraNeutralControls() noexcept
{
    // Built on first use and then shared; the position is the effect index, so index 3 rests at
    // 1.0 and index 19 at 0.55.
    static const std::array<float, ostraEffectCount> neutral{0.5f, 0.5f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f,
                                                             0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f,
                                                             0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.55f};
    return neutral;
}

float ostraNeutralControlValue (int effectIndex) noexcept
{
    return effectIndex >= 0 && effectIndex < ostraEffectCount ? ostraNeutralControls()[(size_t)effectIndex] : 0.0f;
}

std::array<std::int32_t, ostraPageSlots> ostraDefaultSlotTypes (OstraEffectPage::Kind kind) noexcept
{
    switch (kind)
    {
    case OstraEffectPage::Kind::bank:
        return {6, 3, 4, 8, 9, 10};
    case OstraEffectPage::Kind::master:
        return {7, 6, 3, 8, 9, 10};
    case OstraEffectPage::Kind::pad:
        break;
    }

    // Pad pages leave the switch and land here: slot i shows effect i.
    return {0, 1, 2, 3, 4, 5};
}

OstraEffectPage::OstraEffectPage (Kind kind)
    : slotTypes (ostraDefaultSlotTypes (kind))
    , controls (ostraNeutralControls())
{
}

} // namespace qo::project
