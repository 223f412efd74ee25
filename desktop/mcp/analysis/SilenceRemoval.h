#pragma once

#include "desktop/mcp/analysis/AudioClipSilenceAnalysis.h"

#include <cstdint>
#include <vector>

/*
    The ranges a silence analysis found, cut out of the clip they came from.
    Message thread: it edits the song arrangement through the session.
*/
namespace qo::desktop
{

/** Cuts `ranges` out of clip `audioClipId`, latest first so that the clip keeps its id for the
    earlier ones, and commits the arrangement when something was cut. Stops quietly when the
    clip is gone (a cut that took the whole clip); returns how many cuts were made. The caller
    holds the undo step. */
int applySilenceRemoval (runtime::ProjectSession& session, audio::PadAuditionEngine& engine, std::uint64_t audioClipId,
                         const std::vector<SilenceRange>& ranges);

} // namespace qo::desktop
