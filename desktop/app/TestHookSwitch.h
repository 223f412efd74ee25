#pragma once

namespace qo::desktop
{

/** Whether an environment value switches a test hook of the real application on: "1", blanks
    around it allowed. Unset, empty or anything else leaves the hook out, so a stray value in a
    musician's environment never installs one. */
bool isTestHookSwitchedOn (const char* environmentValue) noexcept;

} // namespace qo::desktop
