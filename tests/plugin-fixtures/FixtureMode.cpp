/*
 * Works out from the file name of the loaded shared object which fault this copy of a plug-in
 * should show. findMode asks the dynamic loader for the path, modeFromFileName searches it for a
 * token, and currentFixtureMode keeps the answer for the life of the process.
 */
#include "FixtureMode.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <thread>

namespace qo::fixtures
{

namespace
{
    FixtureMode modeFromFileName (const char* path)
    {
        if (path == nullptr)
            return FixtureMode::normal;

        // Tokens are looked for after the last slash, so a folder called "HalfGain" above a
        // plainly named file has no effect.
        const auto* slash = std::strrchr (path, '/');
        const auto* name = slash != nullptr ? slash + 1 : path;

        struct Token
        {
            const char* text;
            FixtureMode mode;
        };

        static constexpr Token tokens[] = {
            {"MonoOnly", FixtureMode::monoOnly},           {"CrashOnCreate", FixtureMode::crashOnCreate},
            {"HangOnCreate", FixtureMode::hangOnCreate},   {"AbortInProcess", FixtureMode::abortInProcess},
            {"ThrowInEditor", FixtureMode::throwInEditor}, {"HalfGain", FixtureMode::halfGain}};

        for (const auto& token : tokens)
            if (std::strstr (name, token.text) != nullptr)
                return token.mode;

        return FixtureMode::normal;
    }

    FixtureMode findMode()
    {
        Dl_info info{};

        // The address of this very function makes dladdr report the plug-in's shared object rather
        // than the host's executable. It returns 0 when it finds no match.
        if (::dladdr (reinterpret_cast<const void*> (&findMode), &info) == 0)
            return FixtureMode::normal;

        return modeFromFileName (info.dli_fname);
    }
} // namespace

FixtureMode currentFixtureMode()
{
    static const auto mode = findMode();
    return mode;
}

void applyCreationFault()
{
    switch (currentFixtureMode())
    {
    case FixtureMode::crashOnCreate:
        std::raise (SIGSEGV);
        break;
    case FixtureMode::hangOnCreate:
        for (;;)
            std::this_thread::sleep_for (std::chrono::seconds (1));
    default:
        break;
    }
}

} // namespace qo::fixtures
