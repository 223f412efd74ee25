/*
 * Turns a request for a plug-in at a given rate, block size and channel count into a running
 * instance in a slot. loadAndPrepare clamps the request, has the plug-in probed unless it already
 * runs as asked, then finds a slot and creates, configures and publishes the instance under the
 * table and slot locks. configureAndPrepare is shared with the path taken after an editor opens;
 * it withdraws the slot from the audio thread first, and its callers publish it again only on
 * success. Outcomes are recorded per effect id and also returned.
 */
#include "desktop/plugins/DesktopExternalPluginHostImpl.h"

#include "desktop/plugins/PluginBusLayout.h"
#include "desktop/plugins/PluginFileLocation.h"
#include "desktop/plugins/probing/PluginProbeRunner.h"
#include "project/Utf8Text.h"

#include <algorithm>
#include <cmath>

// Loading and preparing a plug-in for an insert position or an instrument key (message thread).
namespace qo::desktop
{

using project::toJuceString;

namespace
{
    // Reserves 16 bytes for each event the queue may hold; both MIDI buffers of a slot get this
    // size.
    constexpr int midiQueueBytes = ExternalPluginSlot::midiQueueCapacityEvents * 16;

    juce::String preparedDisplayNameOf (const domain::ExternalPluginInsertState& plugin)
    {
        return toJuceString (plugin.displayName());
    }

    // The tolerance grows with the rate: at 48000 it is about 0.00000000001, so only rounding
    // noise passes and 44100 against 48000 counts as a change.
    bool sameRate (double a, double b) noexcept
    {
        return std::abs (a - b) <= std::numeric_limits<double>::epsilon() * std::max (std::abs (a), std::abs (b));
    }

    /** Keeps the allocation when it is large enough (then clears), else allocates again. */
    void sizeBuffer (juce::AudioBuffer<float>& buffer, int channels, int samples)
    {
        buffer.setSize (channels, samples, false, true, true);
        buffer.clear();
    }
} // namespace

// Brings any request into a range the rest of the code can rely on. An instrument asking for 12
// channels, block size 0 and a NaN rate gets 0 inputs, 8 outputs, block size 1 and rate 1.0; a
// stereo insert gets 2 inputs and 2 outputs.
DesktopExternalPluginHost::Impl::Settings
DesktopExternalPluginHost::Impl::clampSettings (const Preparation& preparation)
{
    Settings settings;
    settings.outputs = std::clamp (preparation.channels, 1, 8);
    settings.inputs = preparation.instrument ? 0 : settings.outputs;
    settings.blockSize = std::max (preparation.blockSize, 1);
    // The finite test has to come first: std::max with NaN as its first argument returns NaN, and
    // infinity would pass through as well.
    settings.sampleRate = std::isfinite (preparation.sampleRate) ? std::max (preparation.sampleRate, 1.0) : 1.0;
    return settings;
}

ExternalPluginLoadResult DesktopExternalPluginHost::Impl::loadAndPrepare (const Preparation& preparation)
{
    const auto& id = preparation.effectId;
    const auto& plugin = preparation.plugin;

    // Refused before a probe is started or a slot is taken.
    if (id.empty() || ! plugin.isValid())
    {
        writeRuntimeLog ("prepare skipped invalid effect=" + toJuceString (id) +
                         " plugin=" + preparedDisplayNameOf (plugin));
        const ExternalPluginLoadResult result{false, "INVALID PLUGIN INSERT"};
        recordStatus (id, result);
        return result;
    }

    const auto settings = clampSettings (preparation);

    // A plug-in already running here as asked is neither created nor prepared again: nothing
    // new happens in the program, so no child needs to try it first (a saved state that changed
    // is only stored then, never restored into the running plug-in).
    if (! isAlreadyPreparedAs (preparation, settings))
    {
        const auto verdict = probeBeforeLoad (plugin, {settings.sampleRate, settings.blockSize, settings.inputs,
                                                       settings.outputs, preparation.instrument});

        // The slot table has not been touched yet, so a refusal leaves any instance already held
        // under this id as it was.
        if (! verdict.loaded)
        {
            recordStatus (id, verdict);
            writeRuntimeLog ("prepare skipped probe-failed effect=" + toJuceString (id) + " plugin=" +
                             preparedDisplayNameOf (plugin) + " message=" + toJuceString (verdict.message));
            return verdict;
        }
    }

    // Taken only after the probe, which may wait a long time for its child, so other users of the
    // table are not held up meanwhile. The slot may have changed since the earlier check;
    // prepareFoundSlot therefore compares everything again.
    const juce::ScopedLock table (tableLock);
    auto* slot = findSlotByEffectId (id);

    // A slot already holding this id comes first, so preparing an effect again does not use up a
    // second one.
    if (slot == nullptr)
        slot = findFreeSlot();

    if (slot == nullptr)
    {
        writeRuntimeLog ("prepare skipped no-slot effect=" + toJuceString (id) +
                         " plugin=" + preparedDisplayNameOf (plugin));
        const ExternalPluginLoadResult result{false, "NO FREE EXTERNAL PLUGIN SLOT"};
        recordStatus (id, result);
        return result;
    }

    const juce::ScopedLock slotLock (slot->lock);
    // Stored before the outcome is known; primeInsert uses these values for plug-ins that arrive
    // without settings of their own.
    lastSettings = settings;
    return prepareFoundSlot (*slot, preparation, settings, true);
}

// Decides whether the probe can be skipped: the slot must hold an instance of this same plug-in,
// prepared with these very settings.
bool DesktopExternalPluginHost::Impl::isAlreadyPreparedAs (const Preparation& preparation, const Settings& settings)
{
    const juce::ScopedLock table (tableLock);
    auto* slot = findSlotByEffectId (preparation.effectId);

    if (slot == nullptr)
        return false;

    const juce::ScopedLock slotLock (slot->lock);
    return slot->instance != nullptr && ! slotDiffersFrom (*slot, preparation.effectId, preparation.plugin) &&
           isPreparedWith (*slot, settings, preparation.instrument);
}

// Compares against the values configureAndPrepare stored at its last success. A cleared prepared
// flag overrules them, which is how a failure forces a new preparation.
bool DesktopExternalPluginHost::Impl::isPreparedWith (const ExternalPluginSlot& slot, const Settings& settings,
                                                      bool instrument) noexcept
{
    return slot.prepared.load() && sameRate (slot.sampleRate, settings.sampleRate) &&
           slot.blockSize == settings.blockSize && slot.inputs == settings.inputs && slot.outputs == settings.outputs &&
           slot.instrument == instrument;
}

// Expects the slot's lock to be held, as loadAndPrepare does. Creates an instance only if there is
// none or the slot holds something else, and configures it only if the settings differ, so a
// repeated request merely refreshes the description, latency, publication and route.
ExternalPluginLoadResult DesktopExternalPluginHost::Impl::prepareFoundSlot (ExternalPluginSlot& slot,
                                                                            const Preparation& preparation,
                                                                            const Settings& settings, bool routed)
{
    const auto& id = preparation.effectId;
    const auto& plugin = preparation.plugin;

    if (slot.instance == nullptr || slotDiffersFrom (slot, id, plugin))
    {
        writeRuntimeLog ("create begin effect=" + toJuceString (id) + " plugin=" + preparedDisplayNameOf (plugin) +
                         " thread=" + threadWord());
        // Read before releaseSlot, so that a slot made for another thread can be given back to
        // that thread and counted as in use again. A default thread id means no other thread owns
        // it.
        const auto owner = slot.owner.load();

        // A window showing the old instance's editor must not outlive it.
        if (owner == std::thread::id())
            closeEditorsForEffect (slot.effectId.empty() ? id : slot.effectId);

        releaseSlot (slot);

        if (owner != std::thread::id())
        {
            slot.owner.store (owner);
            privateSlotsInUse.fetch_add (1);
        }

        // The slot takes on its new identity before the instance exists. If creation fails it
        // keeps the id without an instance, and the next prepare of that id enters this branch
        // again.
        slot.effectId = id;
        slot.description = plugin;
        slot.engineTag = preparation.engineTag;
        slot.descriptionValid = plugin.isValid();

        juce::String error;
        slot.instance = createPluginInstance (plugin, settings.sampleRate, settings.blockSize, error);

        if (slot.instance == nullptr && error.isNotEmpty())
            recordStatus (id, {false, error.toStdString()});

        slot.prepared.store (false);
        writeRuntimeLog ("create done effect=" + toJuceString (id) + " ok=" + (slot.instance != nullptr ? "1" : "0"));

        // Slots owned by another thread get no monitor, as parameter undo belongs to the message
        // thread.
        if (owner == std::thread::id())
            attachParameterMonitor (slot, id);

        if (slot.instance == nullptr)
        {
            writeRuntimeLog ("prepare skipped no-instance effect=" + toJuceString (id) +
                             " plugin=" + preparedDisplayNameOf (plugin));
            const ExternalPluginLoadResult result{
                false, error.isNotEmpty() ? error.toStdString() : std::string ("PLUGIN INSTANCE COULD NOT BE CREATED")};
            recordStatus (id, result);
            return result;
        }
    }
    else
    {
        // The instance is kept; only what is stored about it is renewed.
        slot.description = plugin;
        slot.engineTag = preparation.engineTag;
        slot.descriptionValid = plugin.isValid();

        // Gives a monitor that could not be built earlier another try.
        if (slot.monitor == nullptr && slot.owner.load() == std::thread::id())
            attachParameterMonitor (slot, id);
    }

    // A newly created instance always passes through here, because its prepared flag was cleared
    // above.
    if (! isPreparedWith (slot, settings, preparation.instrument))
    {
        writeRuntimeLog ("prepare begin effect=" + toJuceString (id) +
                         " rate=" + juce::String (settings.sampleRate, 1) +
                         " block=" + juce::String (settings.blockSize) + " inputs=" + juce::String (settings.inputs) +
                         " outputs=" + juce::String (settings.outputs) + " thread=" + threadWord());

        if (auto result = configureAndPrepare (slot, id, settings, preparation.instrument, false); ! result.loaded)
            return result;

        writeRuntimeLog ("prepare done effect=" + toJuceString (id));
    }

    // Read after preparation, since plug-ins often set their latency in prepareToPlay.
    updateLatency (slot, id, true);
    publishSlot (slot);

    // Routing is indexed by chain first, then insert position. With either out of range, or with
    // routed false, the plug-in is still made ready but no route points to it.
    if (routed && preparation.chainIndex >= 0 && preparation.chainIndex < routingRows &&
        preparation.insertPosition >= 0 && preparation.insertPosition < routingColumns)
        routing[(std::size_t)preparation.chainIndex][(std::size_t)preparation.insertPosition].store (&slot);

    const ExternalPluginLoadResult result{true, "PLUGIN READY"};
    recordStatus (id, result);
    return result;
}

// Needs a non-null instance in the slot. On return the slot is unpublished whatever the outcome,
// so a caller that gets success must publish it.
ExternalPluginLoadResult DesktopExternalPluginHost::Impl::configureAndPrepare (ExternalPluginSlot& slot,
                                                                               const std::string& id,
                                                                               const Settings& settings,
                                                                               bool instrument, bool afterEditor)
{
    // The editor flow's preparation reports in its own words.
    const juce::String logPrefix = afterEditor ? "editor reprepare" : "prepare";
    const std::string failure = afterEditor ? "PLUGIN PREPARE FAILED AFTER EDITOR INIT" : "PLUGIN PREPARE FAILED";

    // New audio blocks must stop finding the slot before the wait begins; after both steps the
    // settings and buffers can be changed without a block still using them.
    unpublishSlot (slot);
    waitForAudioThread();

    // Ends both catch branches alike. The instance stays in the slot, but with prepared false it
    // must be configured again before it counts as ready.
    const auto fail = [&] (const std::exception* exception)
    {
        slot.prepared.store (false);
        const ExternalPluginLoadResult result{false,
                                              exception != nullptr ? failure + ": " + exception->what() : failure};
        recordStatus (id, result);
        writeRuntimeLog (
            logPrefix + " exception effect=" + toJuceString (id) +
            (exception != nullptr ? " message=" + juce::String::fromUTF8 (exception->what()) : juce::String()));
        return result;
    };

    try
    {
        auto& instance = *slot.instance;

        if (afterEditor)
            instance.releaseResources();

        // Asks for the layout first, because a plug-in may keep channels of its own;
        // checkBusLayout then reads what it really has. prepareToPlay runs only if that is
        // acceptable.
        instance.setPlayConfigDetails (settings.inputs, settings.outputs, settings.sampleRate, settings.blockSize);
        juce::String message;

        if (! checkBusLayout (instance, settings.inputs, settings.outputs, instrument, message,
                              afterEditor ? "editor-reprepare" : "prepare"))
        {
            slot.prepared.store (false);
            const ExternalPluginLoadResult result{false, message.toStdString()};
            recordStatus (id, result);
            writeRuntimeLog (logPrefix + " layout rejected effect=" + toJuceString (id) + " message=" + message);
            return result;
        }

        instance.prepareToPlay (settings.sampleRate, settings.blockSize);
        // Stored only once prepareToPlay has returned, since these are the values isPreparedWith
        // and reprepareAfterEditorInit take as the running ones.
        slot.sampleRate = settings.sampleRate;
        slot.blockSize = settings.blockSize;
        slot.inputs = settings.inputs;
        slot.outputs = settings.outputs;
        slot.instrument = instrument;

        // An instrument with 2 outputs at 512 samples gets a 2 by 512 instrument buffer and a work
        // buffer of the same size. An insert gets an empty instrument buffer.
        sizeBuffer (slot.instrumentBuffer, instrument ? settings.outputs : 0, instrument ? settings.blockSize : 0);
        sizeBuffer (slot.workBuffer, std::max ({settings.inputs, settings.outputs, 1}), settings.blockSize);

        // The rendering threads queue notes and hand MIDI to the plug-in without allocating.
        slot.midiQueue.clear();
        slot.midiQueue.ensureSize (midiQueueBytes);
        slot.midiQueueEvents = 0;
        slot.insertMidi.clear();
        slot.insertMidi.ensureSize (midiQueueBytes);

        // The timing figures start again, so they describe only this preparation.
        slot.calls.store (0);
        slot.totalMicroseconds.store (0);
        slot.maximumMicroseconds.store (0);
        slot.maximumBlock.store (0);
        // Set last, when every field isPreparedWith compares already has its new value.
        slot.prepared.store (true);
    }
    catch (const std::exception& exception)
    {
        return fail (&exception);
    }
    catch (...)
    {
        return fail (nullptr);
    }

    return {true, "PLUGIN READY"};
}

// Gives false with a message for the user both on a mismatch and when the plug-in throws, so
// callers need no handler of their own. The context word only tells the log which flow asked.
bool DesktopExternalPluginHost::Impl::checkBusLayout (juce::AudioPluginInstance& instance, int inputs, int outputs,
                                                      bool instrument, juce::String& message, const char* context)
{
    try
    {
        const auto ins = instance.getTotalNumInputChannels();
        const auto outs = instance.getTotalNumOutputChannels();

        // This only adds a log line; the decision is made by the next test.
        if (isAcceptedOnlyAsInstrument (ins, outs, inputs, outputs, instrument))
            writeRuntimeLog (juce::String ("instrument layout accepted context=") + context + " expected 0/" +
                             juce::String (outputs) + " got " + juce::String (ins) + "/" + juce::String (outs));

        if (isAcceptedBusLayout (ins, outs, inputs, outputs, instrument))
            return true;

        // A plug-in refused with 1 input and 1 output where 2 and 2 were asked reads "expected 2/2
        // got 1/1".
        message = "PLUGIN LAYOUT MISMATCH: expected " + juce::String (inputs) + "/" + juce::String (outputs) + " got " +
                  juce::String (ins) + "/" + juce::String (outs);
        writeRuntimeLog (juce::String ("layout mismatch context=") + context + " " + message);
    }
    catch (const std::exception& exception)
    {
        message = "PLUGIN LAYOUT CHECK FAILED: " + juce::String::fromUTF8 (exception.what());
        writeRuntimeLog (juce::String ("layout check exception context=") + context +
                         " message=" + juce::String::fromUTF8 (exception.what()));
    }
    catch (...)
    {
        message = "PLUGIN LAYOUT CHECK FAILED";
        writeRuntimeLog (juce::String ("layout check exception context=") + context);
    }

    return false;
}

// With log set it reads the slot's own instance, so the caller should hold the slot lock. Without
// it, it reads the atomically published instance and writes no log line. No instance, or a
// negative figure, counts as 0.
void DesktopExternalPluginHost::Impl::updateLatency (ExternalPluginSlot& slot, std::string_view effectId,
                                                     bool log) noexcept
{
    auto* instance = log ? slot.instance.get() : slot.activeInstance.load();
    const auto latest = instance != nullptr ? std::max (instance->getLatencySamples(), 0) : 0;

    // Only a real change raises the generation: going from 0 to 256 does, reporting 256 again does
    // not. Whoever compares generations can so skip work while nothing moved.
    if (slot.latency.exchange (latest) == latest)
        return;

    latencyGeneration.fetch_add (1);

    if (log)
        writeRuntimeLog ("latency effect=" + toJuceString (effectId) + " samples=" + juce::String (latest));
}

//==============================================================================
ExternalPluginLoadResult DesktopExternalPluginHost::Impl::primeInsert (const std::string& effectId,
                                                                       const domain::ExternalPluginInsertState& plugin)
{
    writeRuntimeLog ("prime begin effect=" + toJuceString (effectId) + " plugin=" + preparedDisplayNameOf (plugin) +
                     " thread=" + threadWord());

    // Borrows rate, block size and channel count from the last prepare that reached a slot. No
    // chain or insert position is filled in here, so those keep their defaults.
    Preparation preparation;
    preparation.effectId = effectId;
    preparation.plugin = plugin;
    preparation.sampleRate = lastSettings.sampleRate;
    preparation.blockSize = lastSettings.blockSize;
    preparation.channels = lastSettings.outputs;
    const auto result = loadAndPrepare (preparation);

    writeRuntimeLog ("prime done effect=" + toJuceString (effectId) + " loaded=" + (result.loaded ? "1" : "0") +
                     " message=" + toJuceString (result.message));
    return result;
}

// Configures the existing instance again with the settings it last ran with. It never creates an
// instance or a slot; either one missing is recorded and returned as a failure.
ExternalPluginLoadResult DesktopExternalPluginHost::Impl::reprepareAfterEditorInit (const std::string& effectId)
{
    const juce::ScopedLock table (tableLock);
    auto* slot = findSlotByEffectId (effectId);

    if (slot == nullptr)
    {
        const ExternalPluginLoadResult result{false, "NO EXTERNAL PLUGIN SLOT"};
        recordStatus (effectId, result);
        return result;
    }

    const juce::ScopedLock slotLock (slot->lock);

    if (slot->instance == nullptr)
    {
        const ExternalPluginLoadResult result{false, "PLUGIN INSTANCE COULD NOT BE CREATED"};
        recordStatus (effectId, result);
        return result;
    }

    // The limits cover a slot whose values were never filled in: a rate, block size or output
    // count of 0 becomes 1.
    Settings settings;
    settings.sampleRate = std::max (slot->sampleRate, 1.0);
    settings.blockSize = std::max (slot->blockSize, 1);
    settings.inputs = std::max (slot->inputs, 0);
    settings.outputs = std::clamp (slot->outputs, 1, 8);
    // clampSettings gives an insert at least one input and an instrument none, so zero inputs tell
    // the two apart.
    const auto instrument = settings.inputs == 0;

    writeRuntimeLog ("editor reprepare begin effect=" + toJuceString (effectId) +
                     " rate=" + juce::String (settings.sampleRate, 1) + " block=" + juce::String (settings.blockSize) +
                     " inputs=" + juce::String (settings.inputs) + " outputs=" + juce::String (settings.outputs));

    // The failure is already recorded, and the slot stays unpublished.
    if (auto prepared = configureAndPrepare (*slot, effectId, settings, instrument, true); ! prepared.loaded)
        return prepared;

    updateLatency (*slot, effectId, true);
    publishSlot (*slot);

    const ExternalPluginLoadResult result{true, "PLUGIN READY AFTER EDITOR INIT"};
    recordStatus (effectId, result);
    writeRuntimeLog ("editor reprepare done effect=" + toJuceString (effectId));
    return result;
}

//==============================================================================
ExternalPluginLoadResult
DesktopExternalPluginHost::Impl::probeBeforeLoad (const domain::ExternalPluginInsertState& plugin,
                                                  const PluginProbeSettings& settings)
{
    // The key covers both plug-in and settings, as a verdict holds only for the settings that were
    // tried.
    const auto key = makeProbeCacheKey (plugin, settings).toStdString();

    {
        // Held just for the lookup and later for the store, never while a probe runs. Two callers
        // with the same key may therefore both probe; the later pass simply replaces the earlier
        // one.
        const std::lock_guard<std::mutex> lock (probeCacheLock);

        if (const auto found = probeCache.find (key); found != probeCache.end())
            return found->second;
    }

    auto verdict = runPluginProbe (plugin, settings);

    // Only passes are remembered, so whatever the lookup finds is a success. A refusal, for
    // instance after a timeout, is tried afresh at the next load.
    if (verdict.loaded)
    {
        const std::lock_guard<std::mutex> lock (probeCacheLock);
        probeCache[key] = verdict;
    }

    return verdict;
}

ExternalPluginLoadResult
DesktopExternalPluginHost::Impl::runPluginProbe (const domain::ExternalPluginInsertState& plugin,
                                                 const PluginProbeSettings& settings)
{
    if (options.probe != nullptr)
        return options.probe (plugin, settings);

    PluginProbeRunnerOptions runner;
    runner.executable = options.childExecutable;
    runner.timeLimit = options.probeTimeLimit;
    runner.exchangeRoot = options.probeExchangeRoot;
    runner.pluginFolders = standardVst3Folders();
    // Lets a closing host end the wait for the child early instead of sitting out the time limit.
    // Capturing this is enough, since the runner options live only for this call.
    runner.shouldStop = [this] { return closing.load(); };
    runner.log = [] (const juce::String& line) { writeRuntimeLog (line); };
    // The full name is needed: inside the class, the plain name would find this method, which
    // takes two arguments.
    return qo::desktop::runPluginProbe (plugin, settings, runner);
}

} // namespace qo::desktop
