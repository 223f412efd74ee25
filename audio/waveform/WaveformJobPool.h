#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

/*
    The threads that decode waveform previews and write peak cache files.

    It runs `juce::ThreadPoolJob`s, but ends differently from a
    `juce::ThreadPool` kept in a function static. Such a pool ends after
    `main` returns: on a loaded machine a pool thread may be first scheduled
    only then, when JUCE's own static registry of running threads (created
    after the pool, so destroyed before it) is already gone, and the process
    crashes at exit. JUCE's pool also kills a thread that has not ended
    500 ms after being told to, and deletes its object regardless.

    Stopping this pool drops the queued jobs, asks the running ones to exit
    (`shouldExit` turns true) and joins every thread, however long that
    takes: waveform jobs check the request between blocks of a few thousand
    frames. The process-wide pools end with JUCE's other shut-down objects,
    on the message thread and before the message manager goes, so no job
    posts its result into a message system being taken down, and nothing a
    job uses is destroyed before the jobs have ended.
*/
namespace qo::audio
{

class WaveformJobPool
{
public:
    /** Starts `threadCount` threads named `threadName`. */
    WaveformJobPool (int threadCount, const juce::String& threadName);

    /** Calls `stop`. */
    ~WaveformJobPool();

    WaveformJobPool (const WaveformJobPool&) = delete;
    WaveformJobPool& operator= (const WaveformJobPool&) = delete;

    /** Any thread. Queues `job` behind the jobs already queued; deleted after it has run when
        `deleteJobWhenFinished`. A stopped pool deletes (or drops) the job without running it. */
    void addJob (juce::ThreadPoolJob* job, bool deleteJobWhenFinished);

    /** Jobs queued or running. */
    int getNumJobs() const;

    /** Any thread but the pool's own. Drops the queued jobs, asks the running ones to exit and
        waits for every thread to end. The pool takes no jobs afterwards. */
    void stop();

private:
    struct Entry
    {
        juce::ThreadPoolJob* job = nullptr;
        bool owned = false;
    };

    void run (juce::String threadName);
    static void release (const Entry& entry);

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<Entry> queue;
    std::vector<Entry> running;
    bool stopping = false;
    std::vector<std::thread> threads;
};

/** The process-wide pool of two threads that every waveform preview model shares: at most two
    files decode at once in the whole process, further loads queue. */
WaveformJobPool& getWaveformLoadPool();

/** The process-wide pool of one thread for peak cache writes, the only writer and pruner of the
    cache folders. */
WaveformJobPool& getPeakCacheWritePool();

} // namespace qo::audio
