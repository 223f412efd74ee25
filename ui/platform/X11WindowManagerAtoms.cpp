#include "ui/platform/X11WindowManagerAtoms.h"

#include <cstdlib>
#include <dlfcn.h>
#include <initializer_list>

namespace qo::ui
{

void prepareX11WindowManagerAtoms() noexcept
{
#if defined(__linux__)
    if (std::getenv ("DISPLAY") == nullptr)
        return;

    // libX11 is loaded at run time, as JUCE itself does, so nothing links it.
    void* library = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr)
        return;

    using OpenDisplay = void* (*)(const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);

    auto openDisplay = reinterpret_cast<OpenDisplay> (::dlsym (library, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom> (::dlsym (library, "XInternAtom"));

    if (openDisplay == nullptr || internAtom == nullptr)
        return;

    // The connection stays open for the life of the process on purpose: a
    // bare server resets, and forgets its atoms, when its last client leaves.
    static void* display = openDisplay (nullptr);
    if (display == nullptr)
        return;

    for (const char* name :
         {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_STATE", "WM_CHANGE_STATE"})
        internAtom (display, name, 0);
#endif
}

} // namespace qo::ui
