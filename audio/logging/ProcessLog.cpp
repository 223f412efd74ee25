#include "audio/logging/ProcessLog.h"

#include <mutex>
#include <utility>

namespace qo::audio
{
namespace
{
    /** juce::Logger::logMessage is protected; a class derived from Logger may name it, and the
        member pointer then reaches it on any logger. */
    struct LoggerAccess : juce::Logger
    {
        static void write (juce::Logger& logger, const juce::String& message)
        {
            (logger.*(&LoggerAccess::logMessage)) (message);
        }
    };

    /** JUCE's current logger for the whole run; never destroyed, so a thread still writing
        a line while the process ends finds it. */
    class ForwardingLogger final : public juce::Logger
    {
    public:
        juce::Logger* setDestination (juce::Logger* next)
        {
            const std::lock_guard<std::recursive_mutex> lock (mutex);
            return std::exchange (destination, next);
        }

        juce::Logger* getDestination()
        {
            const std::lock_guard<std::recursive_mutex> lock (mutex);
            return destination;
        }

    private:
        void logMessage (const juce::String& message) override
        {
            // Recursive, so a destination that itself writes a line does not deadlock.
            const std::lock_guard<std::recursive_mutex> lock (mutex);

            if (destination != nullptr)
                LoggerAccess::write (*destination, message);
            else
                juce::Logger::outputDebugString (message);
        }

        std::recursive_mutex mutex;
        juce::Logger* destination = nullptr;
    };

    ForwardingLogger& forwardingLogger()
    {
        static auto* logger = new ForwardingLogger();
        return *logger;
    }
} // namespace

void installProcessLog()
{
    static std::once_flag installed;
    std::call_once (installed, [] { juce::Logger::setCurrentLogger (&forwardingLogger()); });
}

juce::Logger* setProcessLogDestination (juce::Logger* destination)
{
    installProcessLog();
    return forwardingLogger().setDestination (destination);
}

juce::Logger* getProcessLogDestination()
{
    return forwardingLogger().getDestination();
}

ScopedProcessLogDestination::ScopedProcessLogDestination (juce::Logger& destination)
    : previous (setProcessLogDestination (&destination))
{
}

ScopedProcessLogDestination::~ScopedProcessLogDestination()
{
    setProcessLogDestination (previous);
}

} // namespace qo::audio
