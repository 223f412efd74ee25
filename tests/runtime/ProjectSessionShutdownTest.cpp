#include "audio/engine/PadAuditionEngine.h"
#include "domain/ProjectFactory.h"
#include "runtime/ProjectSession.h"
#include "tests/runtime/SampleJobTestSupport.h"
#include "tests/support/BoundedChild.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using qo::domain::PadTrackId;
using qo::runtime::ProjectSession;

namespace
{
/** True while a thread of this process carries the name (the system keeps 15 characters). */
bool threadNamed (const juce::String& name)
{
    const auto wanted = name.substring (0, 15);

    for (const auto& entry :
         juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
        if (entry.getFile().getChildFile ("comm").loadFileAsString().trimCharactersAtEnd ("\n") == wanted)
            return true;

    return false;
}

/** The threads of this process. */
int threadCount()
{
    return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
}

/** Polls without spinning: the child's CPU limit counts every thread. */
void waitUntil (const std::function<bool()>& condition)
{
    while (! condition())
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

struct LongJob
{
    const char* jobName;
    /** Starts the job on the session; false when the request was refused. */
    std::function<bool (ProjectSession&, qo::audio::PadAuditionEngine&, const juce::File&)> start;
};
} // namespace

TEST (ProjectSessionShutdown, DestroyingTheSessionEndsItsLongJobAndNeverKillsItsThread)
{
    // Quitting during a long stretch, resample or clip stretch blocked for seconds, then JUCE's
    // pool killed the worker and the process aborted a little later. Each job here has minutes
    // of work before it; the session must stop it at once, and the process must live on.
    const PadTrackId pad = PadTrackId::fromGroupAndPad (1, 1);
    const LongJob jobs[] = {
        {"Sample stretch",
         [pad] (ProjectSession& session, qo::audio::PadAuditionEngine& engine, const juce::File& file)
         {
             return session.loadAudioFileIntoPad (pad, file, &engine, "Long", true).ok &&
                    session.requestPadSampleStretch (pad, nullptr, {2400.0}, {}).status == 0;
         }},
        {"Sample resample",
         [pad] (ProjectSession& session, qo::audio::PadAuditionEngine& engine, const juce::File& file)
         {
             return session.loadAudioFileIntoPad (pad, file, &engine, "Long", true).ok &&
                    session.requestPadSampleResample (pad, &engine, {}).status == 0;
         }},
        {"Timeline audio stretch",
         [] (ProjectSession& session, qo::audio::PadAuditionEngine& engine, const juce::File& file)
         {
             std::uint64_t track = 0;
             const auto clip = session.appendAudioTrack (engine, track, qo::domain::AudioTrackChannelMode::mono)
                                   ? session.addAudioClipFromFile (engine, file, 0, 0, track, "Long")
                                   : qo::runtime::TimelineAudioClipImportResult{};
             return clip.ok &&
                    session.requestTimelineAudioClipStretch (engine, clip.audioClipId, 0, 230400, {}).status == 0;
         }},
    };

    // Writing the file and starting each job may be slow on a loaded machine: every step that
    // could hang gets its own bound below, so set-up time never counts against it.
    qo::test::ChildLimits limits;
    limits.wallSeconds = 300;
    limits.cpuSeconds = 120;
    limits.maxFileBytes = std::uint64_t{256} << 20;

    qo::test::expectBoundedChild (
        limits,
        [&]
        {
            // Ten minutes at 8 kHz: minutes of stretching, seconds of rendering.
            const auto file = qo::runtime::test::writeTestWav ("ten-minutes.wav", 1, 600 * 8000, 8000.0,
                                                               qo::runtime::test::sineAt (0.5f));

            // ThreadSanitizer starts a helper thread of its own with the process's first thread,
            // and keeps it to the end: started here, it is counted before the jobs, not as theirs.
            std::thread ([] {}).join();
            const auto threadsBefore = threadCount();

            for (const auto& job : jobs)
            {
                // Each job's set-up (loading ten minutes of audio) has the whole bound again: the
                // short bound of the previous job's stop must not run on into it.
                qo::test::restartWallLimit (limits.wallSeconds);
                SCOPED_TRACE (job.jobName);
                auto engine = std::make_unique<qo::audio::PadAuditionEngine>();
                auto session = std::make_unique<ProjectSession> (qo::domain::makeNewProjectWithEightGroups());
                ASSERT_TRUE (job.start (*session, *engine, file));
                waitUntil ([&] { return threadNamed (job.jobName); });

                qo::test::restartWallLimit (30);
                session.reset();

                // The worker ends: told to stop, the job stops within a block of its work (a job
                // deaf to the signal would keep it for minutes, past the child's time limit).
                waitUntil ([&] { return ! threadNamed (job.jobName); });
                engine.reset();
            }

            // No worker outlives JUCE's shut-down (what it does first, before the message manager
            // goes): a thread still running a job past it would run on while the process ends.
            // A killed worker took the process down while its cancellation unwound, before the
            // thread left the process; so once every thread the sessions and engines started has
            // gone, none of them can abort it any more and the child ends normally.
            qo::test::restartWallLimit (30);
            juce::DeletedAtShutdown::deleteAll();
            waitUntil ([&] { return threadCount() <= threadsBefore; });
        });
}
