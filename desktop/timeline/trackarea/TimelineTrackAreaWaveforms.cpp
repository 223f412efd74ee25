/*
 * Paints audio clip waveforms from cached image tiles and keeps those tiles in step with the view,
 * the edits and the project. A clip's draw works out its source range and peaks, then goes through
 * the tiles under the area being painted. Each comes from the cache, from a tile of the previous
 * zoom step, or from direct drawing, and missing or stale tiles are requested from the tile
 * service. Finished tiles come back through a callback that stores them and repaints the areas
 * noted at request time. An epoch number refuses tiles from before a reset, and a ticket, renewed
 * on view changes, goes with each request.
 */
#include "desktop/timeline/trackarea/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/waveform/WaveformPreviewModel.h"
#include "desktop/timeline/waveforms/TimelineWaveformDetail.h"
#include "desktop/timeline/waveforms/TimelineWaveformDrawing.h"
#include "desktop/timeline/waveforms/TimelineWaveformSourceKey.h"
#include "desktop/timeline/waveforms/TimelineWaveformTileLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qo::desktop
{

// Waveform tiles: the level of detail of a paint, the tiles of each clip looked up, requested
// and drawn, the delivered tiles stored and their areas repainted, and the resets that drop
// tiles of another file, project or view.

namespace
{
    /** Merges an area into a list: into the first it overlaps or comes within 2 px of, else
        appended while fewer than `limit` are held, else into the first. */
    void mergeRepaintArea (std::vector<juce::Rectangle<int>>& areas, juce::Rectangle<int> area, std::size_t limit)
    {
        for (auto& held : areas)
        {
            // With a held area spanning x 0 to 10, one starting at 11 is merged and one starting
            // at 12 is not.
            if (held.expanded (2).intersects (area))
            {
                // The grown area is not compared with the later ones, so held areas can come to
                // overlap; that costs some repainting but loses nothing.
                held = held.getUnion (area);
                return;
            }
        }

        // At the limit the first area grows instead, which may cover pixels nobody asked for but
        // never drops an area. Only a limit of zero on an empty list discards it.
        if (areas.size() < limit)
            areas.push_back (area);
        else if (! areas.empty())
            areas.front() = areas.front().getUnion (area);
    }

    // Rounds outwards so that no partly covered pixel is cut off: 10.2 to 19.5 becomes 10 to 20.
    juce::Rectangle<int> roundedOut (juce::Rectangle<float> r)
    {
        return r.getSmallestIntegerContainer();
    }
} // namespace

/** What every tile of one clip's draw shares. */
struct TimelineTrackArea::WaveformTileDraw
{
    // Borrowed from the caller of drawClipWaveform, so this struct must not outlive that call.
    const ResolvedTimelineAudioAssetEntry* entry = nullptr;
    AudioClipDisplaySpan span;
    // The content is the part of the clip that may be painted; the layout is the full stretch that
    // the source range, the columns and the tiles are measured on.
    juce::Rectangle<float> content;
    juce::Rectangle<float> layout;
    juce::Rectangle<float> visible;
    audio::SharedWaveformPeakLevel peaks;
    double startFraction = 0.0;
    double endFraction = 1.0;
    std::int64_t assetLengthSamples = 0;
    bool reverse = false;
    float gainDb = 0.0f;
    sequencer::Tick fadeInTicks = 0;
    sequencer::Tick fadeOutTicks = 0;
    juce::Colour colour;
    TimelineWaveformTileVersion version;
    WaveformPaintState state;
    int zoomStep = 0;
    int columns = 2;
    int previousColumns = 0;
    int height = 0;
};

void TimelineTrackArea::initialiseWaveformTiles()
{
    waveformZoom = waveformZoomStep (view.pixelsPerBar);
    previousWaveformZoom = waveformZoom;
    lastWaveformScrollX = view.scrollX;
    tileTicket = waveformTileService->getMinimumTicket();
    waveformTileService->setEpoch (tileEpoch);
    // Delivered on the message thread by the service's own async update, which its shutdown
    // cancels before this area goes.
    waveformTileService->setTileReadyCallback ([this] (std::vector<TimelineWaveformCompletedTile> tiles)
                                               { handleCompletedWaveformTiles (std::move (tiles)); });
}

// Pending audio jobs count as editing too, so the state can outlast the pointer gesture. It also
// holds back model loading in processPendingWaveformModelRequests when the matching switch is on.
bool TimelineTrackArea::isAudioClipEditActive() const noexcept
{
    const auto audioResize = resizeState.isActive() && resizeState.item.kind == SelectedTimelineItem::audioClip;
    return audioResize || fadeState.active || gainState.active || ! pendingAudioJobs.empty();
}

// Decides how coarse a paint is and whether it may ask for tiles. The result depends on the time
// passed in, because the view counts as moving until the settle time has run out.
TimelineTrackArea::WaveformPaintState TimelineTrackArea::computeWaveformPaintState (double nowMilliseconds) const
{
    const auto lanes = getLanesViewport();
    const auto playing = engine != nullptr && engine->isPlaying();
    // Resizing an audio clip counts as an edit, resizing anything else as movement, so each falls
    // under its own switch.
    const auto nonAudioResize = resizeState.isActive() && resizeState.item.kind != SelectedTimelineItem::audioClip;
    const auto moving = isTimelineViewMoving (nowMilliseconds) || scrollDrag.kind != 0 || moveState.active ||
                        nonAudioResize || drawState.active || marqueeState.active;
    const auto editing = isAudioClipEditActive();
    const auto reduce = shouldReduceWaveformDetail (lodSwitches, playing, moving, editing);
    // The same question with playback left out. Tiles are requested only when both answers are no,
    // so movement or editing can block requests whatever the transport does.
    const auto busy = shouldReduceWaveformDetail (lodSwitches, false, moving, editing);

    WaveformPaintState state;
    state.detailLevel = waveformZoomClass (lanes.getWidth(), lanes.getHeight(), view.pixelsPerBar, reduce);
    state.drawStep =
        chooseWaveformDetailLevel (countVisibleAudioRows (rows, lanes, view.scrollY), state.detailLevel, reduce);
    state.requestTiles = ! reduce && ! busy;
    // Without full quality, drawWaveformDirectly uses a column step of at least 8: a draw step of
    // 2 becomes 8, while 16 stays 16.
    state.fullQuality = state.requestTiles ? 1 : 0;
    return state;
}

std::string TimelineTrackArea::makeWaveformSourceKey (const sequencer::ArrangementAudioAsset& asset,
                                                      const juce::File& resolvedFile)
{
    // The namespace is spelled out because the bare name would find this member function first.
    return qo::desktop::makeWaveformSourceKey (asset.asset, resolvedFile);
}

// Returns an empty key when there is no engine, the item is not an audio clip, the clip is gone or
// its asset does not resolve. dropCachedTiles and invalidateAudioClipWaveform ignore an empty key.
std::string TimelineTrackArea::waveformSourceKeyForItem (const SelectedTimelineItem& item)
{
    if (engine == nullptr || item.kind != SelectedTimelineItem::audioClip)
        return {};

    const auto& items = getArrangementIndex();
    const auto* clip = items.findAudioClip (item.audioClipId);

    if (clip == nullptr)
        return {};

    const auto* entry = waveformModels.resolve (*clip, items, engine->getArrangement().revision(), assetRoots());
    return entry != nullptr ? entry->waveformKey : std::string();
}

// Prepares what the clip's tiles share, draws the visible ones, then requests the neighbours.
// Missing peaks leave a faint centre line, and areas of one pixel or less are skipped.
void TimelineTrackArea::drawClipWaveform (juce::Graphics& g, const ResolvedTimelineAudioAssetEntry& entry,
                                          const AudioClipDisplaySpan& span, juce::Rectangle<int> content,
                                          juce::Rectangle<int> layout, const audio::WaveformPreviewModel& model,
                                          const sequencer::AudioClip& clip, juce::Colour colour,
                                          const WaveformPaintState& state)
{
    WaveformTileDraw draw;
    draw.entry = &entry;
    draw.span = span;
    draw.content = content.toFloat();
    draw.layout = layout.toFloat();
    draw.colour = colour;
    draw.state = state;
    draw.reverse = clip.reverse;
    // During a gain or fade gesture on this clip, the gesture's values replace the stored ones.
    // They also enter the tile key, so a preview cannot pick up a tile made for other values.
    draw.gainDb = gainState.active && gainState.item.audioClipId == clip.audioClipId ? gainState.gainDb : clip.gainDb;
    const auto fading = fadeState.active && fadeState.item.audioClipId == clip.audioClipId;
    draw.fadeInTicks = fading ? fadeState.fadeIn : clip.fadeInTicks;
    draw.fadeOutTicks = fading ? fadeState.fadeOut : clip.fadeOutTicks;
    // With no known source length, the end of the laid-out range stands in for it. A start of 1000
    // and a length of 3000 give 4000, so the fractions run from 0.25 to 1.
    draw.assetLengthSamples = entry.sourceLengthSamples > 0
                                  ? entry.sourceLengthSamples
                                  : span.layoutSourceStartSample + span.layoutSourceLengthSamples;

    // Without a usable length no fraction can be computed, so the defaults of 0 and 1 stay and the
    // whole source is spread over the layout.
    if (draw.assetLengthSamples <= 0)
    {
        draw.peaks = model.getPeaks();
    }
    else
    {
        const auto length = static_cast<double> (std::max<std::int64_t> (1, span.layoutSourceLengthSamples));
        // Picks peaks to suit the drawn density: 480000 samples over 960 pixels ask for 500 frames
        // per pixel. Both lower bounds of 1 keep the ratio positive and finite.
        draw.peaks = model.getPeaksForFramesPerPixel (length / std::max (1, layout.getWidth()));
        const auto total = static_cast<double> (draw.assetLengthSamples);
        // A start of 24000 and a length of 48000 in an asset of 96000 samples give 0.25 and 0.75.
        // The end is clamped to no less than the start, so the range cannot turn around.
        draw.startFraction = std::clamp (static_cast<double> (span.layoutSourceStartSample) / total, 0.0, 1.0);
        draw.endFraction =
            std::clamp (static_cast<double> (span.layoutSourceStartSample + span.layoutSourceLengthSamples) / total,
                        draw.startFraction, 1.0);
    }

    if (draw.peaks == nullptr || draw.peaks->empty())
    {
        // Nothing at this resolution: the baseline alone.
        const auto part =
            content.getIntersection ({layout.getX(), layout.getY(), layout.getWidth(), layout.getHeight()});

        if (part.getWidth() > 1 && part.getHeight() > 1)
        {
            juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (part);
            g.setColour (colour.withMultipliedAlpha (0.18f));
            g.drawHorizontalLine (juce::roundToInt (layout.getY() + layout.getHeight() * 0.5),
                                  static_cast<float> (part.getX()), static_cast<float> (part.getRight()));
        }

        return;
    }

    if (content.getWidth() <= 1 || content.getHeight() <= 1 || layout.getWidth() <= 1 || layout.getHeight() <= 1)
        return;

    // Cutting by the graphics clip means that the repaint of a single finished tile visits only
    // the tiles under that area, not the whole clip.
    draw.visible = draw.content.getIntersection (draw.layout).getIntersection (g.getClipBounds().toFloat());

    if (draw.visible.getWidth() <= 1.0f || draw.visible.getHeight() <= 1.0f)
        return;

    draw.zoomStep = waveformZoomStep (view.pixelsPerBar);
    draw.columns = waveformStripColumns (draw.layout.getWidth(), view.pixelsPerBar, draw.zoomStep);
    draw.height = static_cast<int> (std::ceil (draw.layout.getHeight()));

    if (draw.height < 2)
    {
        drawWaveformDirectly (g, draw, roundedOut (draw.visible));
        return;
    }

    const auto [firstColumn, lastColumn] = waveformVisibleColumns (draw.visible, draw.layout, draw.columns);

    if (firstColumn >= lastColumn)
        return;

    // Kept out of the key and passed beside it, so a tile made from other peaks or another draw
    // step can be reported as stale and still be shown until its replacement arrives.
    draw.version = {static_cast<std::uint64_t> (draw.peaks->size()), std::max (1, state.drawStep)};

    if (previousWaveformZoom != draw.zoomStep)
        draw.previousColumns = waveformStripColumns (draw.layout.getWidth(), view.pixelsPerBar, previousWaveformZoom);

    const auto firstTile = firstColumn / waveformTileColumns;
    // The last column is exclusive, hence the minus one. If tiles held 256 columns, a last column
    // of 512 would end in tile 1, not in tile 2.
    const auto lastTile = (lastColumn - 1) / waveformTileColumns;

    for (auto tile = firstTile; tile <= lastTile; ++tile)
        drawWaveformTile (g, draw, tile, true, 0);

    if (! state.requestTiles)
        return;

    // One neighbour on each side is fetched ahead, the one the scroll goes towards first.
    const auto lastOfStrip = (draw.columns - 1) / waveformTileColumns;
    // With tiles 3 to 5 visible, a scroll to the right asks for 6 and then 2, a scroll to the left
    // for 2 and then 6. Indexes outside the strip are skipped below.
    const auto ahead = waveformScrollDirection >= 0 ? lastTile + 1 : firstTile - 1;
    const auto behind = waveformScrollDirection >= 0 ? firstTile - 1 : lastTile + 1;

    for (const auto neighbour : {ahead, behind})
        if (neighbour >= 0 && neighbour <= lastOfStrip)
            drawWaveformTile (g, draw, neighbour, false, 2);
}

bool TimelineTrackArea::drawWaveformTile (juce::Graphics& g, const WaveformTileDraw& draw, int tileIndex, bool drawing,
                                          int priority)
{
    const auto firstColumn = tileIndex * waveformTileColumns;
    const auto width = waveformTileWidth (draw.columns, tileIndex);

    if (width <= 0)
        return false;

    const auto screen = waveformTileScreenBounds (draw.layout, draw.columns, firstColumn, width, draw.height);

    // A tile that fits no image is never looked up or requested, so it is drawn from the peaks on
    // every paint.
    if (! waveformTileFitsImage (width, draw.height))
    {
        if (drawing)
            drawWaveformDirectly (g, draw, screen);

        return drawing;
    }

    const auto key = makeTileKey (draw, draw.zoomStep, draw.columns, tileIndex, width);
    auto drawn = false;
    auto outdated = false;
    auto found = TimelineWaveformTileCache::LookupResult{};

    if (draw.state.useTileCache)
        found = waveformTileCache.lookup (key, draw.version);

    if (found.status != TimelineWaveformTileCache::LookupStatus::miss)
    {
        outdated = found.status == TimelineWaveformTileCache::LookupStatus::stale;

        if (drawing && found.image != nullptr && found.image->isValid() && found.image->getWidth() == width &&
            found.image->getHeight() == draw.height)
        {
            juce::Graphics::ScopedSaveState saved (g);
            // Tiles follow the layout, which can reach beyond the content, so the content has to
            // clip them.
            g.reduceClipRegion (roundedOut (draw.content));
            // The last argument of drawImage uses the image's alpha as a mask for this colour.
            // That is why neither key nor request carries a colour, and a recoloured clip can
            // reuse its tiles.
            g.setColour (draw.colour);
            g.drawImage (*found.image, screen.toFloat(), juce::RectanglePlacement::stretchToFit, true);
            drawn = true;
        }
    }

    if (draw.state.requestTiles && (found.status == TimelineWaveformTileCache::LookupStatus::miss || outdated))
    {
        // A neighbour fetched ahead passes an empty area: its tile is stored on arrival but causes
        // no repaint.
        const auto area = drawing ? screen.getIntersection (roundedOut (draw.content)) : juce::Rectangle<int>();
        // A visible missing tile goes out with 0, a visible stale one with 1 since something is
        // already on screen, and a neighbour with 2, stale or not.
        requestWaveformTile (draw, key, firstColumn, area, drawing && outdated ? 1 : priority);
    }

    if (drawing && ! drawn && ! drawPreviousLevelTile (g, draw, firstColumn))
        drawWaveformDirectly (g, draw, screen);

    return drawn;
}

// Looks for a cached tile of the zoom step shown before the current one. It never requests
// anything, and false sends the caller on to direct drawing.
bool TimelineTrackArea::drawPreviousLevelTile (juce::Graphics& g, const WaveformTileDraw& draw, int firstColumn)
{
    if (previousWaveformZoom == draw.zoomStep || draw.previousColumns < 2)
        return false;

    const auto standIn = waveformPreviousLevelTile (draw.previousColumns, draw.columns, firstColumn);

    if (! standIn.has_value())
        return false;

    const auto width = waveformTileWidth (draw.previousColumns, *standIn);
    const auto key = makeTileKey (draw, previousWaveformZoom, draw.previousColumns, *standIn, width);
    const auto found = waveformTileCache.lookup (key, draw.version);

    // Only a miss is turned down by status: a stale image will do here, as it is shown only until
    // the proper tile arrives.
    if (found.status == TimelineWaveformTileCache::LookupStatus::miss || found.image == nullptr ||
        ! found.image->isValid() || found.image->getWidth() != width || found.image->getHeight() != draw.height)
        return false;

    const auto screen = waveformTileScreenBounds (draw.layout, draw.previousColumns, *standIn * waveformTileColumns,
                                                  width, draw.height);
    const auto target = screen.getIntersection (roundedOut (draw.content));

    if (target.isEmpty())
        return false;

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (roundedOut (draw.content));
    g.setColour (draw.colour);
    g.drawImage (*found.image, target.toFloat(), juce::RectanglePlacement::stretchToFit, true);
    return true;
}

// Draws straight from the peaks, limited to the part of the area inside the layout and the
// graphics clip. The layout is still passed whole, because the source fractions describe its full
// width and not the cut area.
void TimelineTrackArea::drawWaveformDirectly (juce::Graphics& g, const WaveformTileDraw& draw,
                                              juce::Rectangle<int> area)
{
    const auto destination = area.toFloat().getIntersection (draw.layout).getIntersection (g.getClipBounds().toFloat());

    if (destination.isEmpty())
        return;

    TimelineWaveformDrawParameters parameters;
    parameters.drawArea = destination;
    parameters.clipArea = draw.content;
    parameters.contentArea = draw.layout;
    parameters.peaks = draw.peaks.get();
    parameters.sourceStartFraction = draw.startFraction;
    parameters.sourceEndFraction = draw.endFraction;
    parameters.reverse = draw.reverse;
    parameters.gainDb = draw.gainDb;
    parameters.fadeInTicks = draw.fadeInTicks;
    parameters.fadeOutTicks = draw.fadeOutTicks;
    parameters.clipLengthTicks = draw.span.lengthTicks;
    parameters.colour = draw.colour;
    // Reduced detail draws at least every eighth column: a moving view stays cheap.
    parameters.columnStep = std::max (draw.state.fullQuality != 0 ? 1 : 8, draw.state.drawStep);
    drawWaveform (g, parameters);
}

// Holds the values that shape the tile's image. No clip id is among them, so two clips with the
// same source range, size, gain and fades share tiles. A new setting that alters the picture must
// be added here, or old tiles would be taken for it.
TimelineWaveformTileKey TimelineTrackArea::makeTileKey (const WaveformTileDraw& draw, int zoomStep, int stripColumns,
                                                        int tileIndex, int tileWidth) const
{
    TimelineWaveformTileKey key;
    key.sourceKey = draw.entry->waveformKey;
    key.sourceStartSample = draw.span.layoutSourceStartSample;
    key.sourceLengthSamples = draw.span.layoutSourceLengthSamples;
    // The total length belongs in the key because the start and end fractions are divided by it.
    key.sourceEndSample = draw.assetLengthSamples;
    key.zoomStep = zoomStep;
    key.stripWidth = stripColumns;
    key.tileIndex = tileIndex;
    key.tileWidth = tileWidth;
    key.tileHeight = draw.height;
    key.reverse = draw.reverse;
    // Stored as whole hundredths of a decibel so that keys compare exactly: -3.456 dB becomes
    // -346. Gains that round to the same hundredth share a tile.
    key.gainCentiDb = static_cast<std::int32_t> (std::lround (static_cast<double> (draw.gainDb) * 100.0));
    key.fadeInTicks = draw.fadeInTicks;
    key.fadeOutTicks = draw.fadeOutTicks;
    key.clipLengthTicks = draw.span.lengthTicks;
    return key;
}

// Hands one tile to the service and notes which area to repaint when it is delivered. Empty peaks
// or sizes are ignored.
void TimelineTrackArea::requestWaveformTile (const WaveformTileDraw& draw, const TimelineWaveformTileKey& key,
                                             int firstColumn, juce::Rectangle<int> repaintArea, int priority)
{
    if (draw.peaks == nullptr || draw.peaks->empty() || key.tileWidth <= 0 || key.tileHeight <= 0)
        return;

    // Converts screen pixels to strip columns. With 1200 columns over 1000 pixels the factor is
    // 1.2, so content starting 100 pixels into the layout gets a clipX of 120. The width cannot be
    // zero, as drawClipWaveform returns early for narrow layouts.
    const auto perPixel = static_cast<double> (draw.columns) / static_cast<double> (draw.layout.getWidth());
    TimelineWaveformTileRequest request;
    request.key = key;
    request.version = draw.version;
    request.peaks = draw.peaks;
    request.sourceStartFraction = draw.startFraction;
    request.sourceEndFraction = draw.endFraction;
    request.stripWidth = draw.columns;
    request.clipX = static_cast<float> ((draw.content.getX() - draw.layout.getX()) * perPixel);
    request.clipWidth = static_cast<float> (draw.content.getWidth() * perPixel);
    request.tileX = firstColumn;
    request.tileWidth = key.tileWidth;
    request.tileHeight = key.tileHeight;
    request.reverse = draw.reverse;
    request.gainDb = draw.gainDb;
    request.fadeInTicks = draw.fadeInTicks;
    request.fadeOutTicks = draw.fadeOutTicks;
    request.clipLengthTicks = draw.span.lengthTicks;

    // The request is moved away here; the code below relies on the caller's own key, not on the
    // one inside the request.
    const auto result = waveformTileService->requestTile (std::move (request), priority, tileTicket);

    // A refused request leaves no trace: the next paint that needs the tile asks again.
    if (result.full || result.code == 7)
        return;

    const auto area = repaintArea.getIntersection (getLocalBounds());

    if (area.isEmpty())
        return;

    // Several paints, or clips sharing a tile, can wait for the same key, so their areas are
    // gathered under it, at most 8 of them.
    mergeRepaintArea (pendingTileRequests[key], area, 8);
}

// Stores a batch of finished tiles and repaints the places waiting for them. Areas are collected
// over the whole batch first, so neighbouring tiles lead to one merged repaint.
void TimelineTrackArea::handleCompletedWaveformTiles (std::vector<TimelineWaveformCompletedTile> tiles)
{
    std::vector<juce::Rectangle<int>> repaints;

    for (auto& tile : tiles)
    {
        const auto pending = pendingTileRequests.find (tile.key);
        std::vector<juce::Rectangle<int>> areas;

        if (pending != pendingTileRequests.end())
        {
            // The areas are taken out before the erase, which destroys the entry holding them.
            areas = std::move (pending->second);
            pendingTileRequests.erase (pending);
        }

        // Rendered for a project or engine that is gone.
        if (tile.epoch != tileEpoch)
            continue;

        // Stored even when no area is waiting, as with neighbours fetched ahead or tiles whose
        // areas were cleared by a view change.
        waveformTileCache.insert (tile);

        for (const auto& area : areas)
        {
            // Clipped again because this component may have changed size since the request was
            // made.
            const auto clipped = area.getIntersection (getLocalBounds());

            if (! clipped.isEmpty())
                mergeRepaintArea (repaints, clipped, std::numeric_limits<std::size_t>::max());
        }
    }

    for (const auto& area : repaints)
        repaint (area);
}

void TimelineTrackArea::dropPendingTileRequests (const std::string& sourceKey)
{
    // Erasing returns the next entry, so the loop header has no increment of its own. The whole
    // map is walked because the source is only one field of the key.
    for (auto pending = pendingTileRequests.begin(); pending != pendingTileRequests.end();)
        pending = pending->first.sourceKey == sourceKey ? pendingTileRequests.erase (pending) : std::next (pending);
}

// Forgets the stored tiles of one source together with the areas waiting for it, so the next paint
// has to draw or request them anew.
void TimelineTrackArea::dropCachedTiles (const std::string& sourceKey)
{
    if (sourceKey.empty())
        return;

    waveformTileCache.removeSource (sourceKey);
    dropPendingTileRequests (sourceKey);
}

// Cancels the source's work at the service and drops its waiting areas. Tiles already in the cache
// stay; dropCachedTiles is the call that removes those.
void TimelineTrackArea::invalidateAudioClipWaveform (const std::string& sourceKey)
{
    if (sourceKey.empty())
        return;

    waveformTileService->cancelSource (sourceKey);
    dropPendingTileRequests (sourceKey);
}

void TimelineTrackArea::resetWaveformTiles()
{
    // The service's own epoch moves with cancelAll; setting ours after it makes the epoch in
    // delivered tiles the one kept here, whatever was in flight.
    waveformTileService->cancelAll();
    waveformTileCache.clear();
    pendingTileRequests.clear();
    // Raised before it is handed on, so a tile that still carries the old number fails the
    // comparison in handleCompletedWaveformTiles.
    ++tileEpoch;
    waveformTileService->setEpoch (tileEpoch);
}

// Runs on each view change, before the repaint. An unchanged scroll position, as in a zoom that
// leaves it alone, keeps the last direction for the fetch ahead.
void TimelineTrackArea::updateWaveformZoomState()
{
    if (view.scrollX > lastWaveformScrollX)
        waveformScrollDirection = 1;
    else if (view.scrollX < lastWaveformScrollX)
        waveformScrollDirection = -1;

    lastWaveformScrollX = view.scrollX;
    const auto zoom = waveformZoomStep (view.pixelsPerBar);

    if (zoom != waveformZoom)
    {
        previousWaveformZoom = waveformZoom;
        waveformZoom = zoom;
    }

    tileTicket = waveformTileService->advanceTicket();
    // The waiting areas are in screen coordinates of the old view and would repaint the wrong
    // places. notifyTimelineViewChanged repaints everything afterwards anyway.
    pendingTileRequests.clear();
}

} // namespace qo::desktop
