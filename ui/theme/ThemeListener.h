#pragma once

namespace qo::ui
{

/**
    Told when the interface palette really changed (never for a repeated
    preset choice or an unchanged colour). Components register with
    `ThemeSettings::addListener` in their constructor, unregister in their
    destructor, and usually just repaint here. Message thread.
*/
class ThemeListener
{
public:
    virtual ~ThemeListener() = default;

    /** Message thread. Called once per change, in registration order. */
    virtual void themeChanged() = 0;
};

} // namespace qo::ui
