#include "runtime/ProjectSession.h"

namespace qo::runtime
{

bool ProjectSession::setMidiMapping (domain::MidiMapping mapping)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! project.upsertMidiMapping (std::move (mapping)))
        return false;

    recordModelChange();
    callListeners ([] (Listener& l, ProjectSession& s) { l.projectChanged (s); });
    return true;
}

bool ProjectSession::replaceMidiMappings (domain::MidiMappingList mappings)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // A preset replaces the whole list; its invalid entries are dropped without a word.
    project.setMidiMappings (std::move (mappings));
    recordModelChange();
    callListeners ([] (Listener& l, ProjectSession& s) { l.projectChanged (s); });
    return true;
}

bool ProjectSession::removeMidiMapping (const domain::MidiMappedParameter& parameter)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! project.removeMidiMappingsForParameter (parameter))
        return false;

    recordModelChange();
    callListeners ([] (Listener& l, ProjectSession& s) { l.projectChanged (s); });
    return true;
}

} // namespace qo::runtime
