#pragma once

namespace qo::desktop
{

/** A service the controller owns and destroys before anything else (the AI tool service,
    whose destructor stops its jobs and its server). */
class DesktopControllerService
{
public:
    virtual ~DesktopControllerService() = default;
};

} // namespace qo::desktop
