/*
 * Decides which marker handle a pointer position takes and moves that handle within its limits.
 * The edit mode selects one hit test, which measures distances to the places WaveformGeometry
 * gives and names a handle; dragWaveformHandle then turns the pointer back into a position, level
 * or crossfade and writes it to the markers. Limits are computed from the neighbouring markers as
 * they stand at each call, so nothing is remembered between calls. A drag returns true just when a
 * stored value has changed, which lets a caller skip needless updates.
 */
#include "ui/waveform/WaveformMarkers.h"

#include <algorithm>
#include <cmath>

namespace qo::ui
{
namespace
{
    constexpr float handleReach = 22.0f;
    constexpr float loopHandleTopOffset = 13.0f;
    constexpr float crossfadeBarReach = 10.0f;
    constexpr double noDecay = 1e-6;

    // The horizontal margin lets a handle at the content's edge be taken from its outer side too.
    juce::Rectangle<float> widenedContent (const WaveformGeometry& geometry, float horizontal, float vertical)
    {
        return geometry.getContent().toFloat().expanded (horizontal, vertical);
    }

    // The floor keeps an empty or reversed region from causing a division by zero in
    // dragEnvelopeHandle.
    double regionLength (const domain::SampleRegion& region) noexcept
    {
        return std::max (region.endNormalized - region.startNormalized, 1e-6);
    }

    // The envelope's shortest segment: 18 px of the content as a fraction, 0.001..0.08.
    double minimumEnvelopeSegment (const WaveformGeometry& geometry) noexcept
    {
        // A 400 px content gives 0.045; at 100 px the quotient 0.18 is cut to 0.08. The inner max
        // covers content without width.
        return std::clamp (18.0 / std::max (geometry.getContent().getWidth(), 1), 0.001, 0.08);
    }

    WaveformHandle hitTestLoop (const WaveformGeometry& geometry, const WaveformMarkers& markers,
                                juce::Point<float> point, bool loopReleaseDragged) noexcept
    {
        if (! widenedContent (geometry, handleReach, 46.0f).contains (point))
            return WaveformHandle::none;

        const auto handleY = static_cast<float> (geometry.getContent().getY()) + loopHandleTopOffset;
        const auto startX = geometry.xForPosition (markers.loopStart);
        const auto endX = geometry.xForPosition (markers.loopEnd);
        const auto releaseX = geometry.xForPosition (markers.loopRelease);
        const auto toStart = point.getDistanceFrom ({startX, handleY});
        const auto toEnd = point.getDistanceFrom ({endX, handleY});
        // Capping this distance at the reach makes one comparison test two things: the other
        // handle is within 22 px and no farther than the start. With the start 30 px away, an end
        // at 20 px is taken and one at 25 px is not.
        const auto toStartLimited = std::min (toStart, handleReach);

        // The release is tested first and wins ties, so this condition is needed: a release lying
        // on the loop end would otherwise take the presses meant for the end.
        if (isLoopReleaseShownSeparately (releaseX, endX, loopReleaseDragged) &&
            point.getDistanceFrom ({releaseX, handleY}) <= std::min (toStartLimited, toEnd))
            return WaveformHandle::loopRelease;

        if (toEnd <= toStartLimited)
            return WaveformHandle::loopEnd;

        if (toStart <= handleReach)
            return WaveformHandle::loopStart;

        const auto barY = geometry.crossfadeBarY (markers.loopCrossfade, markers.loopCrossfadeMaximum);

        // The bar comes after the three handles, so they win where their areas overlap it. Min and
        // max accept the loop ends in either order.
        if (point.x >= std::min (startX, endX) && point.x <= std::max (startX, endX) &&
            std::abs (point.y - barY) <= crossfadeBarReach)
            return WaveformHandle::loopCrossfade;

        return WaveformHandle::none;
    }

    WaveformHandle hitTestEnvelope (const WaveformGeometry& geometry, const WaveformMarkers& markers,
                                    juce::Point<float> point) noexcept
    {
        if (! widenedContent (geometry, handleReach, handleReach).contains (point))
            return WaveformHandle::none;

        const auto points = makeWaveformEnvelopePoints (geometry, markers);
        const auto toAttack = point.getDistanceFrom (points.attack);
        const auto toAttackLimited = std::min (toAttack, handleReach);
        const auto toDecaySustain = point.getDistanceFrom (points.decaySustain);
        const auto toRelease = point.getDistanceFrom (points.release);

        // Uses the same capped distance as hitTestLoop. When handles coincide, the release wins
        // over the decay end, and the decay end over the attack.
        if (toRelease <= std::min (toAttackLimited, toDecaySustain))
            return WaveformHandle::release;

        if (toDecaySustain <= toAttackLimited)
            return WaveformHandle::decaySustain;

        if (toAttack <= handleReach)
            return WaveformHandle::attack;

        return WaveformHandle::none;
    }

    WaveformHandle hitTestRegion (const WaveformGeometry& geometry, const WaveformMarkers& markers,
                                  juce::Point<float> point) noexcept
    {
        if (! widenedContent (geometry, handleReach, 6.0f).contains (point))
            return WaveformHandle::none;

        const auto startX = geometry.xForPosition (markers.region.startNormalized);
        const auto endX = geometry.xForPosition (markers.region.endNormalized);
        const auto toStart = std::abs (point.x - startX);
        const auto toEnd = std::abs (point.x - endX);

        if (toStart > handleReach && toEnd > handleReach)
            return WaveformHandle::none;

        if (toStart != toEnd)
            return toStart < toEnd ? WaveformHandle::regionStart : WaveformHandle::regionEnd;

        // Equal distances also occur when both edges share one x. The side of the press then
        // decides, so either edge can still be pulled outwards.
        return point.x <= (startX + endX) * 0.5f ? WaveformHandle::regionStart : WaveformHandle::regionEnd;
    }

    // The first cue, index 0, stays fixed. The range check also refuses a negative or outdated
    // selection, and dragWaveformHandle relies on it to read the cue before the selected one.
    bool isMovableChopCue (const WaveformMarkers& markers) noexcept
    {
        return markers.selectedChopCue.has_value() && *markers.selectedChopCue >= 1 &&
               *markers.selectedChopCue < static_cast<int> (markers.chopCues.size());
    }

    // Edits a copy and stores it at the end, so the caller's envelope stays untouched when the
    // result is false.
    bool dragEnvelopeHandle (domain::AdsrEnvelope& envelope, WaveformHandle handle, const WaveformGeometry& geometry,
                             const domain::SampleRegion& region, juce::Point<float> pointer) noexcept
    {
        const auto minimumSegment = minimumEnvelopeSegment (geometry);
        // The pointer as a share of the region, not of the sample: in region 0.2..0.6, position
        // 0.3 becomes 0.25.
        const auto fraction =
            std::clamp ((geometry.positionAt (pointer.x) - region.startNormalized) / regionLength (region), 0.0, 1.0);
        const auto level = geometry.levelAtY (pointer.y);
        auto moved = envelope;

        if (handle == WaveformHandle::attack)
        {
            // The attack may grow until one minimum segment is left before the release: decay 0.2,
            // release 0.3 and a segment of 0.045 cap it at 0.455.
            moved.attackFraction =
                std::min (std::max (1.0 - moved.decayFraction - moved.releaseFraction - minimumSegment, 0.0), fraction);
            moved.attackLevel = level;

            // An envelope without decay gets a real one here, of the length
            // waveformDecayEndFraction already shows, so the decay handle keeps its distance from
            // the attack. Attack 0.2 and release 0.3 give 0.1.
            if (moved.decayFraction <= noDecay)
                moved.decayFraction =
                    std::min (0.1, std::max (1.0 - moved.attackFraction - moved.releaseFraction, 0.0));
        }
        else if (handle == WaveformHandle::decaySustain)
        {
            const auto lowest = moved.attackFraction + minimumSegment;
            // Raising the upper limit to the lower keeps the clamp valid when space runs out.
            // Attack 0.5, release 0.48 and segment 0.045 force the decay end to 0.545; the
            // fractions then sum to 1.025 and are scaled back below.
            const auto highest = std::max (1.0 - moved.releaseFraction - minimumSegment, lowest);
            const auto decayEnd = std::clamp (fraction, lowest, highest);
            moved.decayFraction = std::max (decayEnd - moved.attackFraction, 0.0);
            moved.sustainLevel = level;
        }
        else if (handle == WaveformHandle::release)
        {
            // The release is measured back from the region's end, so a pointer at 0.7 asks for
            // 0.3. Its height is ignored.
            moved.releaseFraction = std::min (
                std::max (1.0 - moved.attackFraction - moved.decayFraction - minimumSegment, 0.0), 1.0 - fraction);
        }
        else
        {
            return false;
        }

        // Normalising comes before the comparison, so the result reflects what would really be
        // stored.
        moved = normaliseWaveformEnvelope (moved);

        if (moved == envelope)
            return false;

        envelope = moved;
        return true;
    }

    bool store (double& target, double value) noexcept
    {
        if (target == value)
            return false;

        target = value;
        return true;
    }
} // namespace

WaveformEditMode waveformEditMode (bool chopEditing, bool loopEditing, bool envelopeEditing) noexcept
{
    if (chopEditing)
        return WaveformEditMode::chop;

    if (loopEditing)
        return WaveformEditMode::loop;

    return envelopeEditing ? WaveformEditMode::envelope : WaveformEditMode::plain;
}

double clampWaveformGap (double gap) noexcept
{
    // The negated comparison sends NaN to the minimum as well.
    if (! (gap >= 1e-6))
        return 1e-6;

    return std::min (gap, 0.25);
}

domain::AdsrEnvelope normaliseWaveformEnvelope (domain::AdsrEnvelope envelope) noexcept
{
    for (auto* value : {&envelope.attackFraction, &envelope.attackLevel, &envelope.decayFraction,
                        &envelope.sustainLevel, &envelope.releaseFraction})
        *value = std::clamp (*value, 0.0, 1.0);

    // Summed after the clamp, so no negative fraction can distort the scale. Fractions 0.5, 0.4
    // and 0.6 sum to 1.5 and become about 0.333, 0.267 and 0.4; the levels are not scaled.
    const auto sum = envelope.attackFraction + envelope.decayFraction + envelope.releaseFraction;

    if (sum > 1.0)
    {
        envelope.attackFraction /= sum;
        envelope.decayFraction /= sum;
        envelope.releaseFraction /= sum;
    }

    return envelope;
}

double waveformDecayEndFraction (const domain::AdsrEnvelope& envelope) noexcept
{
    if (envelope.decayFraction > noDecay)
        return envelope.attackFraction + envelope.decayFraction;

    // With release 0.3, attack 0.2 gives 0.3, attack 0.65 stops at the release start 0.7, and
    // attack 0.8 gives 0.8.
    return std::min (std::max (1.0 - envelope.releaseFraction, envelope.attackFraction), envelope.attackFraction + 0.1);
}

WaveformEnvelopePoints makeWaveformEnvelopePoints (const WaveformGeometry& geometry,
                                                   const WaveformMarkers& markers) noexcept
{
    const auto& envelope = markers.envelope;
    const auto start = markers.region.startNormalized;
    const auto length = regionLength (markers.region);
    // Counted back from the region's end: region 0.2..0.6 with release 0.25 puts it at 0.5. Both
    // release points share this x.
    const auto releaseX = geometry.xForPosition (markers.region.endNormalized - length * envelope.releaseFraction);

    WaveformEnvelopePoints points;
    points.attack = {geometry.xForPosition (start + length * envelope.attackFraction),
                     geometry.yForLevel (envelope.attackLevel)};
    points.decaySustain = {geometry.xForPosition (start + length * waveformDecayEndFraction (envelope)),
                           geometry.yForLevel (envelope.sustainLevel)};
    points.release = {releaseX, geometry.middleY()};
    points.releaseOnSustain = {releaseX, geometry.yForLevel (envelope.sustainLevel)};
    return points;
}

WaveformHandle hitTestWaveformHandle (const WaveformGeometry& geometry, const WaveformMarkers& markers,
                                      WaveformEditMode mode, juce::Point<float> point, bool loopReleaseDragged) noexcept
{
    switch (mode)
    {
    case WaveformEditMode::chop:
    {
        // Just the selected cue can be dragged; waveformChopCueAt finds the others, including the
        // first.
        if (! isMovableChopCue (markers) || ! widenedContent (geometry, handleReach, 6.0f).contains (point))
            return WaveformHandle::none;

        const auto cueX = geometry.xForPosition (markers.chopCues[static_cast<size_t> (*markers.selectedChopCue)]);
        return std::abs (point.x - cueX) <= handleReach ? WaveformHandle::chopCue : WaveformHandle::none;
    }

    case WaveformEditMode::loop:
        return hitTestLoop (geometry, markers, point, loopReleaseDragged);

    case WaveformEditMode::envelope:
        return hitTestEnvelope (geometry, markers, point);

    case WaveformEditMode::plain:
        // Plain mode alone goes on to the region test, so the region edges cannot be taken in the
        // other modes.
        break;
    }

    return hitTestRegion (geometry, markers, point);
}

std::optional<int> waveformChopCueAt (const WaveformGeometry& geometry, const WaveformMarkers& markers,
                                      WaveformEditMode mode, juce::Point<float> point) noexcept
{
    if (mode != WaveformEditMode::chop || markers.chopCues.empty() ||
        ! widenedContent (geometry, handleReach, 6.0f).contains (point))
        return std::nullopt;

    std::optional<int> nearest;
    auto nearestDistance = handleReach;

    for (size_t index = 0; index < markers.chopCues.size(); ++index)
    {
        const auto distance = std::abs (point.x - geometry.xForPosition (markers.chopCues[index]));

        // The first hit may lie exactly at the reach; later cues must be strictly nearer, which
        // leaves a tie with the lower index.
        if (distance <= nearestDistance && (! nearest.has_value() || distance < nearestDistance))
        {
            nearest = static_cast<int> (index);
            nearestDistance = distance;
        }
    }

    return nearest;
}

bool dragWaveformHandle (WaveformMarkers& markers, WaveformHandle handle, const WaveformGeometry& geometry,
                         juce::Point<float> pointer) noexcept
{
    const auto position = geometry.positionAt (pointer.x);
    const auto gap = markers.minimumRegionGap;
    const auto& region = markers.region;

    switch (handle)
    {
    case WaveformHandle::regionStart:
    case WaveformHandle::regionEnd:
    {
        auto moved = region;

        // With the end at 0.5 and a gap of 0.01 the start stops at 0.49. The inner max and min
        // keep the clamp limits in order near 0 and 1.
        if (handle == WaveformHandle::regionStart)
            moved.startNormalized = std::clamp (position, 0.0, std::max (region.endNormalized - gap, 0.0));
        else
            moved.endNormalized = std::clamp (position, std::min (region.startNormalized + gap, 1.0), 1.0);

        if (! moved.isValid() || moved == region)
            return false;

        markers.region = moved;
        return true;
    }

    case WaveformHandle::attack:
    case WaveformHandle::decaySustain:
    case WaveformHandle::release:
        return dragEnvelopeHandle (markers.envelope, handle, geometry, region, pointer);

    case WaveformHandle::loopStart:
        // If the loop end leaves no room for the gap, both limits meet at the region start, and
        // the loop start goes there.
        return store (markers.loopStart, std::clamp (position, region.startNormalized,
                                                     std::max (markers.loopEnd - gap, region.startNormalized)));

    case WaveformHandle::loopEnd:
        return store (markers.loopEnd, std::clamp (position, std::min (markers.loopStart + gap, region.endNormalized),
                                                   region.endNormalized));

    case WaveformHandle::loopRelease:
        return store (markers.loopRelease,
                      std::clamp (position, markers.loopEnd, std::max (region.endNormalized, markers.loopEnd)));

    case WaveformHandle::loopCrossfade:
    {
        const auto bottom = static_cast<double> (geometry.getContent().getBottom());
        const auto maximum = markers.loopCrossfadeMaximum;
        // The inverse of crossfadeBarY: with the content bottom at 200, pointer y 152 gives (200 -
        // 36 - 152) / 24 = 0.5, half the maximum. Moving up lengthens the crossfade.
        const auto fraction = std::clamp ((bottom - 36.0 - pointer.y) / 24.0, 0.0, 1.0);
        return store (markers.loopCrossfade, maximum > 0.0 ? fraction * maximum : 0.0);
    }

    case WaveformHandle::chopCue:
    {
        if (! isMovableChopCue (markers))
            return false;

        const auto index = static_cast<size_t> (*markers.selectedChopCue);
        const auto cueGap = markers.minimumChopCueGap;
        const auto lower = markers.chopCues[index - 1] + cueGap;
        const auto upper = (index + 1 < markers.chopCues.size() ? markers.chopCues[index + 1] : 1.0) - cueGap;
        // Neighbours at 0.10 and 0.30 with a gap of 0.01 allow 0.11..0.29; the last cue is limited
        // by 1.0 instead. When the neighbours leave no room, the cue takes the lower limit,
        // because std::clamp requires ordered limits.
        return store (markers.chopCues[index], lower > upper ? lower : std::clamp (position, lower, upper));
    }

    case WaveformHandle::none:
        break;
    }

    return false;
}

} // namespace qo::ui
