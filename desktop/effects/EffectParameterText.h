#pragma once

#include "domain/InsertEffectCatalogue.h"

#include <juce_core/juce_core.h>

/*
    The value texts of effect parameters, shared by the effect editors' knobs
    and the AI tool handlers: a number in a unit ("-12.5 dB", "1.2 kHz",
    "4.0:1", "35%") and an internal insert parameter's normalised value shown
    in its effect's units. Pure functions, any thread.
*/
namespace qo::desktop
{

/**
    ":1" one decimal and ":1"; "dB" one decimal and " dB", "+" above 0.05; "ms" one decimal and
    " ms"; "Hz" below 1000 the rounded integer and " Hz", from 1000 kHz with one decimal; "%"
    the rounded integer and "%"; any other unit one decimal. Integers round to the nearest,
    ties to even.
*/
juce::String formatParameterValue (double number, const juce::String& unit);

/** The text of parameter `index` of an internal insert of the type at the normalised value
    (clamped to 0..1); a type without a table shows the unclamped value with two decimals. */
juce::String formatInsertParameterValue (domain::InsertEffectType type, int index, float value);

} // namespace qo::desktop
