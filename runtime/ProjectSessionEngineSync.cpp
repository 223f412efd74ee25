#include "runtime/ProjectSession.h"

#include "audio/mixer/EngineMixStateBuilder.h"

/*
    The session's side of engine synchronisation: the whole engine mix state,
    rebuilt from the open project and the send returns only the session keeps.
    Message thread. The caller keeps the (large) record, adds the recording
    inputs of armed tracks and publishes it; nothing here talks to an engine.
*/
namespace qo::runtime
{

void ProjectSession::applyAutomationToEngine (audio::EngineMixState& state, std::optional<std::int64_t> tick) const
{
    audio::applyAutomationToEngine (project, state, tick, sendReturnMixes[0], sendReturnMixes[1]);
}

void ProjectSession::applyAutomationToEngineAtTick (audio::EngineMixState& state, std::int64_t tick) const
{
    applyAutomationToEngine (state, tick);
}

} // namespace qo::runtime
