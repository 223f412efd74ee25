#pragma once

namespace qo::ui
{

/** The stem a separation request asks for, in the order of the stems menu; the values are
    what the menu's item ids and the controller exchange. */
enum class StemSeparationTarget : int
{
    vocal = 0,
    drums = 1,
    bass = 2,
    piano = 3,
    electricGuitar = 4,
    acousticGuitar = 5,
    synth = 6,
    strings = 7,
    wind = 8,
};

} // namespace qo::ui
