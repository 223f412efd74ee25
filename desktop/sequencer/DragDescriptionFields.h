#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/*
    How the pattern and sequence drag readers read a description's fields.
    Every field is read through its text form, so a writer may put integers
    or texts; a missing field reads as the empty text, that is 0. Drops can
    come from anywhere in the window, so nothing here trusts a value's size.
    Any thread; no allocation beyond the text conversion.
*/
namespace qo::desktop
{

/** An integer as JUCE reads one (leading white space, an optional minus sign, digits up to the
    first other character, no digits as 0), held at the ends of the int range instead of
    wrapping. */
int readDragInteger (const juce::String& text) noexcept;

/** An unsigned 64-bit decimal (leading white space, then digits up to the first other
    character); 0 for no digits, a sign, or a value above 2^64 - 1. */
std::uint64_t readDragUnsignedId (const juce::String& text) noexcept;

/** The description's object when its "type" reads exactly `type`; else null. */
juce::DynamicObject* dragDescriptionOfType (const juce::var& description, const char* type);

/** A property's integer through its text form. */
int readDragIntegerProperty (const juce::DynamicObject& object, const juce::Identifier& key);

struct DragSignature
{
    int numerator = 4;
    int denominator = 4;
};

/** "signatureNumerator" and "signatureDenominator", each clamped to 1..16; 4/4 when the pair is
    not an allowed signature. */
DragSignature readDragSignature (const juce::DynamicObject& object);

} // namespace qo::desktop
