#pragma once

#include "desktop/settings/TimelineWaveformLodSettings.h"
#include "desktop/timeline/rows/TimelineRow.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace qo::desktop
{

/**
    How finely the timeline draws its waveforms: a level 1 (finest) .. 6 from
    the zoom, the number of audio rows in view and whether detail is reduced
    while the view moves, a clip is edited or the song plays. Many rows in
    view raise the level even at rest, so a large song stays cheap to paint.
    Pure functions; message thread.
*/

/** What one paint of the audio lanes draws its waveforms with. */
struct TimelineWaveformPaintState
{
    /** The zoom class: 0 coarse (reduced, nothing in view or 20 bars or more) .. 3 finest. */
    int detailLevel = 0;
    /** The column step of tiles and of direct drawing: `chooseWaveformDetailLevel`, 1..6. */
    int drawStep = 1;
    bool useTileCache = true;
    /** No tiles are asked for while detail is reduced or the view is busy. */
    bool requestTiles = true;
    /** 1 when tiles are asked for; direct drawing then steps by 1, else by 8 at least. */
    int fullQuality = 1;
};

/** Whether detail is reduced now: while playing, the on-play switch decides; otherwise the
    on-movement switch while the view moves, else the on-edit switch while an audio clip is
    edited or a stretch or bend job runs. */
bool shouldReduceWaveformDetail (const TimelineWaveformLodSwitches& switches, bool playing, bool viewMoving,
                                 bool audioClipEditActive) noexcept;

/** 0 when nothing is visible, the zoom is not positive, detail is reduced or 20 bars or more
    show; else 1 for more than a bar, 2 for more than half a bar, 3 for less. */
int waveformZoomClass (int visibleWidth, int visibleHeight, int pixelsPerBar, bool reduce) noexcept;

/** The audio rows with a lane that overlap the visible rectangle vertically. Rows start at the
    rectangle's top less scrollY. */
int countVisibleAudioRows (const std::vector<TimelineRow>& rows, juce::Rectangle<int> visible, int scrollY) noexcept;

/** The level for the counted rows: 3 for zoom class 0, else 1; reduced: 4, 5 with 3 or 4 rows,
    6 with 5 or more; then at least 3 (class 0) with 16 rows or more, at least 4 (class 0) or 2
    (class 1) with 48 or more, at least 3 (class 0) or 2 (class 1) with 32 to 47. */
int chooseWaveformDetailLevel (int countedRows, int zoomClass, bool reduce) noexcept;

} // namespace qo::desktop
