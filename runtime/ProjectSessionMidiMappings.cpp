/*
 * Changes the project's MIDI mappings on the owner thread, then records the model change and tells
 * the listeners that the project changed.
 */
#include "runtime/ProjectSession.h"

namespace qo::runtime
{

bool ProjectSession::setMidiMapping (domain::MidiMapping mapping)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    // A refused mapping leaves before the record and the callback.
    if (! project.upsertMidiMapping (std::move (mapping)))
        return false;

    recordModelChange();
    callListeners ([] (Listener& l, ProjectSession& s) { l.projectChanged (s); });
    return true;
}

bool ProjectSession::replaceMidiMappings (domain::MidiMappingList mappings)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    // A preset replaces the whole list; its invalid entries are dropped without a word.
    project.setMidiMappings (std::move (mappings));
    // No comparison is made, so even an equal list counts as a change and the result is true.
    recordModelChange();
    callListeners ([] (Listener& l, ProjectSession& s) { l.projectChanged (s); });
    return true;
}

bool ProjectSession::removeMidiMapping (const domain::MidiMappedParameter& parameter)
{
    QO_ASSERT_OWNER_THREAD (ownerThread);

    if (! project.removeMidiMappingsForParameter (parameter))
        return false;

    recordModelChange();
    callListeners ([] (Listener& l, ProjectSession& s) { l.projectChanged (s); });
    return true;
}

} // namespace qo::runtime
