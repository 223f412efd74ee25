/*
 * Turns a preset index into one flag per button; the range check precedes the cast, which would
 * make a negative index huge.
 */
#include "desktop/controller/DesktopSettingsModalView.h"

namespace qo::desktop
{

std::array<bool, 4> themePresetButtonSelection (int presetIndex) noexcept
{
    std::array<bool, 4> selected{};

    if (presetIndex >= 0 && presetIndex < static_cast<int> (selected.size()))
        selected[static_cast<size_t> (presetIndex)] = true;

    return selected;
}

} // namespace qo::desktop
