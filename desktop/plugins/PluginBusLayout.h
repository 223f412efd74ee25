#pragma once

/*
    Whether a plug-in took the channel layout it was asked for, as the host
    and the probe child judge it after setting the play configuration. An
    instrument (asked for no inputs) may keep audio inputs as long as it has
    no more of them than outputs: the host never feeds them.
*/
namespace qo::desktop
{

/** `actualInputs`/`actualOutputs` are the instance's totals after the play configuration. */
constexpr bool isAcceptedBusLayout (int actualInputs, int actualOutputs, int wantedInputs, int wantedOutputs,
                                    bool instrument) noexcept
{
    if (actualInputs == wantedInputs && actualOutputs == wantedOutputs)
        return true;

    return instrument && wantedInputs == 0 && actualOutputs == wantedOutputs && actualInputs >= 0 &&
           actualInputs <= wantedOutputs;
}

/** True when the exact layout was not taken but the instrument rule accepted it. */
constexpr bool isAcceptedOnlyAsInstrument (int actualInputs, int actualOutputs, int wantedInputs, int wantedOutputs,
                                           bool instrument) noexcept
{
    return ! (actualInputs == wantedInputs && actualOutputs == wantedOutputs) &&
           isAcceptedBusLayout (actualInputs, actualOutputs, wantedInputs, wantedOutputs, instrument);
}

} // namespace qo::desktop
