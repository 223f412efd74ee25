#pragma once

#include "audio/engine/PadAuditionEngine.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qo::runtime
{

/**
    The engine's serialized sequencer state, serialized again only when the
    engine's sequencer state may have changed: the three stores' identities
    and revisions and every other value the text holds (tempo, signature,
    playhead, loop, playback choice, song name) are compared with those of
    the last text. An edit of the project that leaves the sequencer alone, or
    a save after one, then costs no serialization of a large song, which
    takes tens of milliseconds to seconds.

    A store replaced wholesale (a load or an undo reads a new one) takes a new
    identity, so its text is never taken for an earlier store's. The session
    stores a fresh text of the engine's state in the project right before it
    announces a sequencer change; whoever sees the announcement may take that
    text as it is (`sequencerStateAnnounced`), so the change costs no second
    serialization, and calls `projectReplaced` when the session replaced its
    project, whose text was stored before the engine took its state.

    Message thread only, like the engine's stores.
*/
class SequencerStateText
{
public:
    /** The text of the engine's state now; unchanged state gives the same text object. */
    std::shared_ptr<const std::string> of (const audio::PadAuditionEngine& engine);

    /** The text of the engine's state right after it restored `restoredFrom`, written in one
        pass: that very text when the engine writes its state as exactly those bytes (checked
        as it is written, without building a second copy), else the text written, grown in
        room for one the size of `restoredFrom` rather than by doubling. */
    std::shared_ptr<const std::string> restored (const std::shared_ptr<const std::string>& restoredFrom,
                                                 const audio::PadAuditionEngine& engine);

    /** The next `of` serializes. */
    void invalidate() noexcept { fingerprint.reset(); }

    /** The session announced a sequencer change. When it stored a text in the project since
        it last replaced the project or announced a change, that text is the engine's state
        now; otherwise the next `of` serializes. */
    void sequencerStateAnnounced (const std::shared_ptr<const std::string>& projectText,
                                  const audio::PadAuditionEngine& engine);
    /** The session replaced its project: the next `of` serializes, and the new project's text
        (stored before the engine took its state) is never taken for the engine's. */
    void projectReplaced (const std::shared_ptr<const std::string>& projectText);

private:
    std::optional<audio::PadAuditionEngine::SequencerStateFingerprint> fingerprint;
    std::shared_ptr<const std::string> text;
    /** The project's text when it was last looked at; identity only, never read. */
    const std::string* projectTextSeen = nullptr;
};

} // namespace qo::runtime
