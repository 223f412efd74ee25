#pragma once

namespace qo::ui
{

/**
    Stores `value` in `target` unless they are equal; true when it stored.
    The setters of the widgets use it to repaint (and tell) only on a real
    change.
*/
template <typename Value> bool assignIfChanged (Value& target, const Value& value)
{
    if (target == value)
        return false;

    target = value;
    return true;
}

} // namespace qo::ui
