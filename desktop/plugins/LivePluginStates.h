#pragma once

namespace qo::audio
{
class ExternalPluginInsertProcessor;
}

namespace qo::runtime
{
class ProjectSession;
}

namespace qo::desktop
{

/**
    Writes into the project the states the hosted plug-ins hold now: every
    plug-in insert of every chain, every pad's and every instrument track's
    plug-in. A plug-in's state changes inside the plug-in (its own editor,
    its presets) without passing through the project, so the project's copy
    is brought up to date before it is saved and before an undo step takes
    or gives back a picture of the project; otherwise a plug-in removed and
    brought back by undo would come back as it was when it was last saved.

    Only the state text is taken from the plug-in; the project keeps its own
    description of it (name, note, shared instance), and a plug-in whose
    state is what the project holds already, or which the host does not hold
    (or could not ask), is left alone, so nothing changes and no listener
    hears of it when no plug-in changed. True when any state was written.

    Message thread; the session's setters run after everything was read.
*/
bool writeLivePluginStates (runtime::ProjectSession& session, audio::ExternalPluginInsertProcessor& host);

} // namespace qo::desktop
