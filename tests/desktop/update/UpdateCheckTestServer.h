// A web server on the loopback interface that serves update feeds and
// signatures for the update-check tests, plus the test signing keys. The
// server answers from its own threads; files can be swapped at any time.
#pragma once

#include <httplib.h>
#include <juce_core/juce_core.h>
#include <sodium.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace qo::desktop::test
{

/** How the server hands out one file. */
struct ServedFile
{
    enum class Mode
    {
        /** The whole body with its length announced. */
        whole,
        /** The whole body in chunks, no length announced. */
        chunked,
        /** The body's length is announced, half of it sent, then the
            connection is dropped. */
        truncated,
        /** Waits until `release` is called, then answers 503. */
        held
    };

    std::string body;
    Mode mode = Mode::whole;
    int status = 200;
};

/** An Ed25519 key pair made for one test. */
struct TestSigningKey
{
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey{};

    TestSigningKey()
    {
        if (sodium_init() >= 0)
            crypto_sign_keypair (publicKey.data(), secretKey.data());
    }

    static juce::String toBase64 (const unsigned char* bytes, size_t size)
    {
        std::string text (sodium_base64_ENCODED_LEN (size, sodium_base64_VARIANT_ORIGINAL), '\0');
        sodium_bin2base64 (text.data(), text.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
        return juce::String (text.c_str());
    }

    juce::String publicKeyBase64() const { return toBase64 (publicKey.data(), publicKey.size()); }

    /** The Base64 detached signature of these bytes, as a signature file holds it. */
    std::string sign (const std::string& bytes) const
    {
        std::array<unsigned char, crypto_sign_BYTES> signature{};
        crypto_sign_detached (signature.data(), nullptr, reinterpret_cast<const unsigned char*> (bytes.data()),
                              bytes.size(), secretKey.data());
        return toBase64 (signature.data(), signature.size()).toStdString() + "\n";
    }
};

class UpdateCheckTestServer
{
public:
    UpdateCheckTestServer()
    {
        server.Get (R"(/.*)", [this] (const httplib::Request& request, httplib::Response& response)
                    { answer (request.path, response); });
        port = server.bind_to_any_port ("127.0.0.1");
        thread = std::thread (
            [this]
            {
                server.listen_after_bind();
                listenEnded = true;
            });
        // A stop before the accept loop runs would be lost and the join
        // below would wait forever.
        while (port > 0 && ! server.is_running() && ! listenEnded)
            std::this_thread::yield();
    }

    ~UpdateCheckTestServer()
    {
        release();
        server.stop();
        thread.join();
    }

    bool isListening() const { return port > 0; }
    int getPort() const { return port; }

    juce::String url (const juce::String& path) const { return "http://127.0.0.1:" + juce::String (port) + path; }

    void serve (const std::string& path, ServedFile file)
    {
        const std::lock_guard lock (filesLock);
        files[path] = std::move (file);
    }

    /** Lets every held request answer. */
    void release()
    {
        {
            const std::lock_guard lock (filesLock);
            released = true;
        }
        releasedChanged.notify_all();
    }

    /** How many requests have reached a held file. */
    int heldRequestCount() const
    {
        const std::lock_guard lock (filesLock);
        return heldRequests;
    }

private:
    void answer (const std::string& path, httplib::Response& response)
    {
        ServedFile file;
        {
            std::unique_lock lock (filesLock);
            const auto found = files.find (path);
            if (found == files.end())
            {
                response.status = 404;
                return;
            }
            file = found->second;
            if (file.mode == ServedFile::Mode::held)
            {
                ++heldRequests;
                releasedChanged.wait (lock, [this] { return released; });
                response.status = 503;
                return;
            }
        }

        response.status = file.status;
        auto body = std::make_shared<std::string> (std::move (file.body));
        switch (file.mode)
        {
        case ServedFile::Mode::whole:
            response.set_content (*body, "application/xml");
            break;
        case ServedFile::Mode::chunked:
            response.set_chunked_content_provider ("application/xml",
                                                   [body] (size_t offset, httplib::DataSink& sink)
                                                   {
                                                       if (offset >= body->size())
                                                       {
                                                           sink.done();
                                                           return true;
                                                       }
                                                       const auto size = std::min<size_t> (4096, body->size() - offset);
                                                       return sink.write (body->data() + offset, size);
                                                   });
            break;
        case ServedFile::Mode::truncated:
            response.set_content_provider (body->size(), "application/xml",
                                           [body] (size_t offset, size_t, httplib::DataSink& sink)
                                           {
                                               if (offset == 0)
                                                   sink.write (body->data(), body->size() / 2);
                                               // Failing here makes the server drop the connection.
                                               return false;
                                           });
            break;
        case ServedFile::Mode::held:
            break;
        }
    }

    httplib::Server server;
    int port = -1;
    std::atomic<bool> listenEnded{false};
    std::thread thread;

    mutable std::mutex filesLock;
    std::condition_variable releasedChanged;
    std::map<std::string, ServedFile> files;
    bool released = false;
    int heldRequests = 0;
};

} // namespace qo::desktop::test
