#pragma once

/*
    The mark of a thread that renders offline with a private engine of its
    own (a bounce, a song export, a pad print).

    Such an engine shares the live engine's plug-in host, which otherwise
    tells the two apart by thread alone: the message thread prepares and
    releases the live engine's instances. A bounce runs on the message thread
    too, so the render marks its thread for as long as its engine lives; the
    host then gives that thread instances of its own (never touching the live
    ones the device thread plays) and a release asked for on it frees only
    those.

        {
            const qo::audio::ScopedPrivatePluginInstances privateInstances;
            auto engine = std::make_unique<PadAuditionEngine> (...);
            ... prepare, render, stop ...
        }   // the engine is gone before the mark is

    Any thread; the mark is the calling thread's own and scopes nest.
*/
namespace qo::audio
{

/** Any thread: the calling thread renders offline and must get plug-in instances of its own. */
bool usesPrivatePluginInstances() noexcept;

class ScopedPrivatePluginInstances
{
public:
    ScopedPrivatePluginInstances() noexcept;
    ~ScopedPrivatePluginInstances();

    ScopedPrivatePluginInstances (const ScopedPrivatePluginInstances&) = delete;
    ScopedPrivatePluginInstances& operator= (const ScopedPrivatePluginInstances&) = delete;

private:
    bool wasMarked;
};

} // namespace qo::audio
