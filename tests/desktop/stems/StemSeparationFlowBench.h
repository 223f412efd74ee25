#pragma once

#include "desktop/stems/StemSeparationContext.h"
#include "desktop/undo/DesktopEditTransactions.h"
#include "desktop/undo/DesktopUndoHistory.h"
#include "desktop/undo/UndoSnapshotRegistry.h"
#include "runtime/SessionJobPool.h"
#include "tests/runtime/render/TimelineRenderBench.h"
#include "tests/runtime/stems/FakeStemService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

/*
    A project, its engine and edits, and the stem service as a loopback fake, wired to a stem
    flow as the controller wires it: a worker thread of the bench's own, posts that are dropped
    once the bench is gone, the status line and key buttons recorded. The fake answers a whole
    separation whose two result tracks are real WAV files; the waits between status checks
    return at once.
*/
namespace qo::test::stem_flows
{

struct StemFlowBench
{
    StemFlowBench()
    {
        transactions.currentPage = [] { return desktop::Page::pads; };
        service.setWait ([] (const std::atomic<bool>& cancelled, int) { return ! cancelled.load(); });
        fake.script ("/api/v1/limits/minutes_left/", {200, R"({"minutes_left": 10})"});
        fake.script ("/api/v1/upload/", {200, R"({"status": "success", "id": "s1", "duration": 3})"});
        fake.script ("/api/v1/split/stem_separator/", {200, R"({"task_id": "t1"})"});
        fake.script ("/api/v1/delete/", {200, "{}"});
        fake.script ("/api/v1/cancel/", {200, "{}"});
        fake.script ("/files/stem.wav", {200, wavBytes ("stem.wav", 0.5f), "audio/wav"});
        fake.script ("/files/back.wav", {200, wavBytes ("back.wav", 0.25f), "audio/wav"});
    }

    ~StemFlowBench()
    {
        alive->store (false);
        service.abandon();

        for (auto* thread : {&worker, &deleter})
            if (thread->joinable())
                thread->join();
    }

    desktop::StemSeparationContext context()
    {
        desktop::StemSeparationContext made{
            bench.session, *bench.engine, transactions, service, fake.url ("/api/v1"), {}, {}, {}, {}, {}, {}, {}, {}};
        made.loadKey = [this] { return key; };
        made.holdService = [this] { return ! busy.exchange (true); };
        made.releaseService = [this] { busy.store (false); };
        made.showStatus = [this] (const juce::String& text, bool isError) { statuses.emplace_back (text, isError); };
        made.setControlsEnabled = [this] (bool enabled) { controlsEnabled = enabled; };
        made.startWorker = [this] (std::function<void()> work) { return start (worker, std::move (work)); };
        made.startDeletionWorker = [this] (std::function<void()> work) { return start (deleter, std::move (work)); };
        made.postToMessageThread = [weak = std::weak_ptr<std::atomic<bool>> (alive)] (std::function<void()> call)
        { runtime::callAsyncWhileAlive (weak, std::move (call)); };
        return made;
    }

    bool start (std::thread& slot, std::function<void()> work)
    {
        if (slot.joinable())
            slot.join();

        slot = std::thread (std::move (work));
        return true;
    }

    /** The check's answer: the task done with a stem and a back track, in the order given. */
    void scriptTracks (std::vector<std::pair<const char*, const char*>> typeAndFile)
    {
        std::string tracks;

        for (const auto& [type, file] : typeAndFile)
            tracks += (tracks.empty() ? "" : ", ") + std::string (R"({"type": ")") + type +
                      R"(", "label": "Vocals", "url": ")" + fake.url (juce::String ("/files/") + file).toStdString() +
                      "\"}";

        fake.script ("/api/v1/check/",
                     {200, R"({"result": {"t1": {"status": "success", "result": {"tracks": [)" + tracks + "]}}}}"});
    }

    std::string wavBytes (const juce::String& name, float peak) const
    {
        juce::MemoryBlock bytes;
        bench.tone ("served-" + name, 0.25, peak).loadFileAsData (bytes);
        return {static_cast<const char*> (bytes.getData()), bytes.getSize()};
    }

    /** Runs the message loop until the condition holds (at most 30 s). */
    template <typename Condition> bool runUntil (Condition&& condition)
    {
        for (int turn = 0; turn < 3000 && ! condition(); ++turn)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        return condition();
    }

    juce::StringArray paths() const
    {
        juce::StringArray list;

        for (const auto& request : fake.requests())
            list.add (juce::String (request.path));

        return list;
    }

    /** The folders and files the separation left beside its source renders. */
    int leftovers (const juce::String& folder) const
    {
        return bench.session.getSessionDirectory().getChildFile (folder).getNumberOfChildFiles (
            juce::File::findFilesAndDirectories);
    }

    const std::pair<juce::String, bool>& lastStatus() const
    {
        static const std::pair<juce::String, bool> none;
        return statuses.empty() ? none : statuses.back();
    }

    TimelineRenderBench bench{48000.0};
    desktop::DesktopUndoHistory history;
    desktop::DesktopEditTransactions transactions{bench.session, *bench.engine, history,
                                                  std::make_shared<desktop::UndoSnapshotRegistry>()};
    runtime::test::FakeStemService fake;
    runtime::LalalAiStemSeparationService service;
    juce::String key = "key-7Q3";
    std::atomic<bool> busy{false};
    bool controlsEnabled = true;
    std::vector<std::pair<juce::String, bool>> statuses;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    std::thread worker, deleter;
};

} // namespace qo::test::stem_flows
