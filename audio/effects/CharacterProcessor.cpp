#include "audio/effects/CharacterProcessor.h"

// The base carries no state; this unit anchors its header in the build so a
// header that stops compiling on its own is caught at once.
