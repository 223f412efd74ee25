#pragma once

#include "link/server/TransferServerEnvironment.h"

/*
    The phone transfer as the application runs it: the process's network
    settings (the loopback switch included) and the project layer's folders,
    names and import for received packages. Any thread.
*/
namespace qo::desktop
{

link::TransferServerEnvironment makeApplicationTransferEnvironment();

/** The project layer's services alone, for an environment made elsewhere. */
link::TransferProjectServices makeProjectTransferServices();

} // namespace qo::desktop
