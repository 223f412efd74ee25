/*
 * Runs an httplib server on a loopback port so that a test can drive an HTTP client against
 * replies it chose itself. A test stores a list of answers per path, points its client at `url()`,
 * and later reads back what arrived. The server's threads and the test share the scripts, the
 * record and the release flag under one mutex. One condition variable announces both an arrived
 * request and the release of held replies, so its waiters check their own predicate when they
 * wake. A path without a script gets 404 but is recorded all the same.
 */
#pragma once

#include <httplib.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/*
    The stem-separation service as a loopback fake, from the service's description alone: every
    path answers as the test scripted it (a status and body, a body cut short of its announced
    length, a reply held until released, a redirect), and every request is recorded with its
    method, path, headers and body. The server answers from its own threads.
*/
namespace qo::runtime::test
{

struct ScriptedAnswer
{
    enum class Mode
    {
        whole,
        /** `announced` bytes are announced, the body alone is sent, then the connection drops. */
        truncated,
        /** The body is sent in chunks with no length announced. */
        unannounced,
        /** Nothing is answered until `release` (then 503). */
        held,
        /** 307 to `location`. */
        redirect
    };

    // Not explicit on purpose of use: a braced list such as `{200, "{}"}` converts straight into
    // an answer at a `script` call.
    ScriptedAnswer (int statusToUse = 200, std::string bodyToUse = {}, std::string type = "application/json")
        : status (statusToUse)
        , body (std::move (bodyToUse))
        , contentType (std::move (type))
    {
    }

    // `announcedBytes` has to exceed the size of `sent` for the reply to be cut short, for example
    // 600 bytes sent of 1000 announced.
    static ScriptedAnswer truncated (std::string sent, std::size_t announcedBytes)
    {
        ScriptedAnswer answer (200, std::move (sent), "audio/wav");
        answer.mode = Mode::truncated;
        answer.announced = announcedBytes;
        return answer;
    }

    static ScriptedAnswer unannounced (std::string sent)
    {
        ScriptedAnswer answer (200, std::move (sent), "audio/wav");
        answer.mode = Mode::unannounced;
        return answer;
    }

    static ScriptedAnswer held()
    {
        ScriptedAnswer answer;
        answer.mode = Mode::held;
        return answer;
    }

    static ScriptedAnswer redirectTo (std::string target)
    {
        ScriptedAnswer answer;
        answer.mode = Mode::redirect;
        answer.location = std::move (target);
        return answer;
    }

    // Used by the whole, truncated and unannounced modes; a held answer ends as 503 and a redirect
    // as 307 whatever stands here.
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    Mode mode = Mode::whole;
    std::size_t announced = 0;
    std::string location;
};

struct RecordedRequest
{
    std::string method, path, body;
    std::multimap<std::string, std::string> headers;

    // Header names are case-insensitive in HTTP but the map's keys are not, so this scans the
    // entries instead of using `find`. A header sent twice yields two values.
    std::vector<std::string> headerValues (const std::string& name) const
    {
        std::vector<std::string> values;

        for (const auto& [key, value] : headers)
            if (juce::String (key).equalsIgnoreCase (juce::String (name)))
                values.push_back (value);

        return values;
    }

    // A body that is not valid JSON gives a void `var`, whose properties read as empty.
    juce::var json() const
    {
        return juce::JSON::parse (juce::String::fromUTF8 (body.data(), static_cast<int> (body.size())));
    }
};

class FakeStemService
{
public:
    FakeStemService()
    {
        const auto handler = [this] (const httplib::Request& request, httplib::Response& response)
        { answer (request, response); };
        server.Get (R"(/.*)", handler);
        server.Post (R"(/.*)", handler);
        // Binding happens before the thread starts, so the port is fixed by the time the
        // constructor returns and `url()` can be used at once.
        port = server.bind_to_any_port ("127.0.0.1");
        thread = std::thread (
            [this]
            {
                server.listen_after_bind();
                // Set when listening ends, so the loop below also finishes if the server fails to
                // start instead of spinning forever.
                listenEnded = true;
            });

        // Waiting for the running state matters to the destructor too: `stop()` has no effect on a
        // server that is not running yet, and `join()` could then block. A failed bind leaves no
        // positive port and skips the loop.
        while (port > 0 && ! server.is_running() && ! listenEnded)
            std::this_thread::yield();
    }

    ~FakeStemService()
    {
        // Held handlers must be let go first, because the server waits for its workers before
        // `listen_after_bind` returns, and the join waits for that.
        release();
        server.stop();
        thread.join();
    }

    juce::String url (const juce::String& path) const { return "http://127.0.0.1:" + juce::String (port) + path; }

    void script (const std::string& path, ScriptedAnswer answer) { scriptInTurn (path, {std::move (answer)}); }

    /** Answers `path` with each of `inTurn` in order; the last one then answers every later request. */
    void scriptInTurn (const std::string& path, std::vector<ScriptedAnswer> inTurn)
    {
        const std::lock_guard lock (mutex);
        // Replaces what was left of an earlier script for the path. An empty list behaves like no
        // script and gives 404.
        answers[path] = std::move (inTurn);
    }

    // Stays in force: a held answer reached after this returns 503 without waiting.
    void release()
    {
        {
            const std::lock_guard lock (mutex);
            released = true;
        }
        changed.notify_all();
    }

    // Returns a copy in order of arrival, so the caller can inspect it while server threads go on
    // recording.
    std::vector<RecordedRequest> requests() const
    {
        const std::lock_guard lock (mutex);
        return recorded;
    }

    /** Waits (bounded) until `count` requests arrived. */
    bool waitForRequests (std::size_t count)
    {
        std::unique_lock lock (mutex);
        // `count` is the total since construction, so requests that arrived before the call count
        // as well. After 20 seconds without enough of them the result is false.
        return changed.wait_for (lock, std::chrono::seconds (20), [&] { return recorded.size() >= count; });
    }

private:
    void answer (const httplib::Request& request, httplib::Response& response)
    {
        ScriptedAnswer scripted;

        {
            std::unique_lock lock (mutex);
            RecordedRequest record{request.method, request.path, request.body, {}};

            for (const auto& [key, value] : request.headers)
                record.headers.emplace (key, value);

            recorded.push_back (std::move (record));
            // The waiter can proceed once this handler gives up the mutex, which also happens
            // inside the held wait below; a held request can thus be awaited before it is
            // answered.
            changed.notify_all();
            const auto found = answers.find (request.path);

            if (found == answers.end() || found->second.empty())
            {
                response.status = 404;
                return;
            }

            // Copied, since the entry may be erased just below and the list replaced by the test
            // once the lock is gone.
            scripted = found->second.front();

            // With answers A and B, the first request takes A and removes it; B is then the only
            // one left and stays for later requests.
            if (found->second.size() > 1)
                found->second.erase (found->second.begin());

            if (scripted.mode == ScriptedAnswer::Mode::held)
            {
                changed.wait (lock, [this] { return released; });
                response.status = 503;
                return;
            }
        }

        response.status = scripted.status;
        // The content providers run after this handler has returned, so they share ownership of
        // the body rather than refer to a local.
        auto body = std::make_shared<std::string> (std::move (scripted.body));

        switch (scripted.mode)
        {
        case ScriptedAnswer::Mode::whole:
            response.set_content (*body, scripted.contentType.c_str());
            break;
        case ScriptedAnswer::Mode::truncated:
            response.set_content_provider (scripted.announced, scripted.contentType.c_str(),
                                           [body] (size_t offset, size_t, httplib::DataSink& sink)
                                           {
                                               if (offset == 0)
                                                   sink.write (body->data(), body->size());
                                               // Failing here makes the server drop the connection.
                                               return false;
                                           });
            break;
        case ScriptedAnswer::Mode::unannounced:
            response.set_chunked_content_provider (scripted.contentType.c_str(),
                                                   [body] (size_t, httplib::DataSink& sink)
                                                   {
                                                       sink.write (body->data(), body->size());
                                                       // Ends the chunked body; without it the server would
                                                       // ask the provider for more.
                                                       sink.done();
                                                       return true;
                                                   });
            break;
        case ScriptedAnswer::Mode::redirect:
            response.status = 307;
            response.set_header ("Location", scripted.location);
            break;
        // Already answered under the lock above; listed so that the switch names each mode.
        case ScriptedAnswer::Mode::held:
            break;
        }
    }

    httplib::Server server;
    int port = -1;
    std::atomic<bool> listenEnded{false};
    // Started in the constructor's body, when the members below exist, and joined in the
    // destructor's body before they are destroyed.
    std::thread thread;

    // Guards `answers`, `recorded` and `released`; mutable so that `requests()` can lock it while
    // const.
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, std::vector<ScriptedAnswer>> answers;
    std::vector<RecordedRequest> recorded;
    bool released = false;
};

} // namespace qo::runtime::test
