/*
 * Tests the raw environment value for null before any text is built from it.
 */
#include "desktop/app/TestHookSwitch.h"

#include <juce_core/juce_core.h>

namespace qo::desktop
{

bool isTestHookSwitchedOn (const char* environmentValue) noexcept
{
    return environmentValue != nullptr && juce::String (environmentValue).trim() == "1";
}

} // namespace qo::desktop
