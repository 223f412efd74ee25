/*
 * Takes a probe command line, drives one plug-in through its life inside this process and writes
 * the outcome to a result file. runPluginProbeChildMode() builds a ProbeRequest from either of two
 * argument forms and hands it to ProbeSteps, which fills the result element as it goes. The
 * "status" attribute is the shared control state: once it is set, step() runs nothing more, so a
 * failure early on also shields the later steps from a missing instance. The exit code becomes 0
 * only at the end of the release step.
 */
#include "desktop/plugins/PluginBusLayout.h"
#include "desktop/plugins/probing/PluginChildArguments.h"
#include "desktop/plugins/probing/PluginChildModeSupport.h"
#include "desktop/plugins/probing/PluginChildProcessModes.h"
#include "desktop/plugins/probing/PluginProbeRequest.h"

#include <memory>

// The probe child: creates, restores, prepares, opens the editor of, runs and
// releases one plug-in, one guarded step at a time.
namespace qo::desktop
{

namespace
{
    /** The request after defaults and clamping. */
    struct ProbeRequest
    {
        juce::String plugin;
        juce::String identifier;
        juce::String formatName{"VST3"};
        double sampleRate = 44100.0;
        int blockSize = 512;
        int inputChannels = 2;
        int outputChannels = 2;
        int processPasses = 3;
        bool createEditor = true;
        bool instrumentLayout = false;
        juce::String stateBase64;
    };

    // Brings numbers into a usable range: a block size of 0 becomes 1, 12 outputs become 8 and 0
    // passes become 1. An input count of 0 is kept, because it stands for an instrument.
    void clampSettings (ProbeRequest& request)
    {
        request.sampleRate = juce::jmax (request.sampleRate, 1.0);
        request.blockSize = juce::jmax (request.blockSize, 1);
        request.inputChannels = juce::jmax (request.inputChannels, 0);
        request.outputChannels = juce::jlimit (1, 8, request.outputChannels);
        request.processPasses = juce::jlimit (1, 8, request.processPasses);
    }

    ProbeRequest readRequest (const juce::XmlElement& xml)
    {
        // Text attributes go through the same unquoting as child arguments, and so does the
        // fallback when an attribute is absent.
        const auto text = [&xml] (const char* name, const juce::String& fallback = {})
        { return unquotePluginChildArgument (xml.getStringAttribute (name, fallback)); };

        ProbeRequest request;
        request.plugin = text ("fileOrIdentifier");
        request.identifier = text ("identifier");
        request.formatName = text ("formatName", "VST3");
        request.sampleRate = xml.getDoubleAttribute ("sampleRate", 44100.0);
        request.blockSize = xml.getIntAttribute ("blockSize", 512);
        request.inputChannels = xml.getIntAttribute ("inputChannels", 2);
        request.outputChannels = xml.getIntAttribute ("outputChannels", 2);
        request.processPasses = xml.getIntAttribute ("processPasses", 3);
        request.createEditor = xml.getBoolAttribute ("createEditor", true);
        clampSettings (request);
        // Read after clamping, because its default depends on the clamped input count: inputs of
        // -2 become 0 and default to the instrument layout. An attribute that is present wins over
        // this default.
        request.instrumentLayout = xml.getBoolAttribute ("instrumentLayout", request.inputChannels == 0);

        // Without this element the state text stays empty, and restoreState() then leaves the
        // plug-in alone.
        if (const auto* state = xml.getChildByName (probeRequestXml::stateElement))
            request.stateBase64 = unquotePluginChildArgument (state->getAllSubText().trim());

        return request;
    }

    // Keeps references to the caller's request and result, so both must outlive the object. The
    // steps depend on their order: each one that uses `instance` relies on "create" having either
    // filled it or set a status.
    class ProbeSteps
    {
    public:
        ProbeSteps (const ProbeRequest& requestToUse, juce::XmlElement& resultToFill)
            : request (requestToUse)
            , result (resultToFill)
        {
        }

        /** The exit code: 0 only when every step passed. */
        int run()
        {
            // Recorded before anything can fail, so that a failed probe also shows the clamped
            // settings it ran with.
            setEffectiveSettings();
            formats.addDefaultFormats();
            auto* format = findPluginFormatByName (formats, request.formatName);

            // Returning directly is fine here: no instance exists yet, so there is nothing to
            // delete.
            if (format == nullptr)
            {
                setProbeResultStatus (result, "missing-format", {});
                result.setAttribute ("format", request.formatName);
                return 1;
            }

            juce::OwnedArray<juce::PluginDescription> types;
            step ("description-scan",
                  [&]
                  {
                      format->findAllTypesForFile (types, request.plugin);
                      result.setAttribute ("descriptionCount", types.size());
                  });

            // After a failed scan the list may be incomplete, so no type is chosen from it and the
            // scan's own status is kept.
            const auto* chosen = hasStatus() ? nullptr : chooseType (types);

            if (! hasStatus() && chosen == nullptr)
                setProbeResultStatus (result, "description-not-found", {});

            // `chosen` can be null here, but then a status is set and step() never runs the body
            // that dereferences it.
            step ("create", [&] { create (*chosen); });
            restoreState();
            step ("prepare", [&] { prepare ("layout-mismatch"); });

            if (request.createEditor)
                openAndCloseEditor();

            step ("process", [&] { process(); });

            // Stays 1 unless the release step reaches its last line, so an exception from
            // releaseResources() gives "release-exception" and exit code 1.
            auto exitCode = 1;
            step ("release",
                  [&]
                  {
                      instance->releaseResources();
                      instance.reset();
                      setProbeResultStatus (result, "ok", {});
                      exitCode = 0;
                  });

            // Whatever failed, the plug-in goes before the result is written.
            deleteInstanceGuarded();
            return exitCode;
        }

    private:
        bool hasStatus() const { return result.hasAttribute ("status"); }

        /** Runs the step only while no status is set; its exception becomes "<name>-exception". */
        template <typename Body> void step (const char* name, Body&& body)
        {
            if (hasStatus())
                return;

            // A std::runtime_error ("bad") thrown in "create" is recorded as "create-exception"
            // with the text "bad". This catches C++ exceptions only: a crash that ends the process
            // leaves the parent with just an exit code.
            try
            {
                body();
            }
            catch (const std::exception& exception)
            {
                setProbeResultStatus (result, juce::String (name) + "-exception",
                                      juce::String::fromUTF8 (exception.what()));
            }
            catch (...)
            {
                setProbeResultStatus (result, juce::String (name) + "-exception", "unknown");
            }
        }

        void setEffectiveSettings()
        {
            result.setAttribute ("plugin", request.plugin);
            result.setAttribute ("identifier", request.identifier);
            result.setAttribute ("format", request.formatName);
            result.setAttribute ("debugger", juce::juce_isRunningUnderDebugger() ? 1 : 0);
            result.setAttribute ("sampleRate", request.sampleRate);
            result.setAttribute ("blockSize", request.blockSize);
            result.setAttribute ("inputChannels", request.inputChannels);
            result.setAttribute ("outputChannels", request.outputChannels);
            result.setAttribute ("processPasses", request.processPasses);
            result.setAttribute ("instrumentLayout", request.instrumentLayout ? 1 : 0);
        }

        // An exact identifier match wins. Failing that, a file with a single type yields that
        // type, while an empty list or several types without a match yield null, which run()
        // reports as "description-not-found". The pointer belongs to `types`, so the array must
        // live until create() is done with it.
        const juce::PluginDescription* chooseType (const juce::OwnedArray<juce::PluginDescription>& types) const
        {
            for (const auto* type : types)
                if (type->createIdentifierString() == request.identifier)
                    return type;

            return types.size() == 1 ? types.getFirst() : nullptr;
        }

        void create (const juce::PluginDescription& type)
        {
            result.setAttribute ("name", type.name);
            juce::String error;
            // Failure shows as a null instance with an error text, not as an exception. The status
            // set below is what keeps the later steps from using the null pointer.
            instance = formats.createPluginInstance (type, request.sampleRate, request.blockSize, error);

            if (instance == nullptr)
                setProbeResultStatus (result, "create-failed", error);
        }

        void restoreState()
        {
            if (request.stateBase64.isEmpty())
                return;

            juce::MemoryBlock state;
            // Stays false when decoding fails, throws or is skipped because a status is already
            // set. Decoding and restoring are separate steps so that the status tells which of
            // them threw.
            auto decoded = false;
            step ("state-decode",
                  [&]
                  {
                      // This is JUCE's own text form, a decimal size, a dot and the encoded data,
                      // as written by MemoryBlock::toBase64Encoding(); ordinary Base64 is not
                      // accepted.
                      decoded = state.fromBase64Encoding (request.stateBase64);
                      result.setAttribute ("stateBytes", (int)state.getSize());
                  });

            // A state that does not decode is left out; the plug-in keeps its defaults.
            if (decoded)
                step ("state-restore", [&] { instance->setStateInformation (state.getData(), (int)state.getSize()); });
        }

        // Used for the first preparation and again after the editor; the caller's status text
        // tells the two apart. It must run inside a step, since the plug-in may throw from any of
        // these calls.
        void prepare (const char* mismatchStatus)
        {
            instance->setPlayConfigDetails (request.inputChannels, request.outputChannels, request.sampleRate,
                                            request.blockSize);
            // The counts are read back from the instance instead of being taken from the request.
            // If a 2/2 request ends up as 1/2 and the layout check refuses it, the text reads
            // "expected 2/2 got 1/2" and prepareToPlay() is not called.
            const auto ins = instance->getTotalNumInputChannels();
            const auto outs = instance->getTotalNumOutputChannels();

            if (! isAcceptedBusLayout (ins, outs, request.inputChannels, request.outputChannels,
                                       request.instrumentLayout))
            {
                setProbeResultStatus (result, mismatchStatus,
                                      "expected " + juce::String (request.inputChannels) + "/" +
                                          juce::String (request.outputChannels) + " got " + juce::String (ins) + "/" +
                                          juce::String (outs));
                return;
            }

            instance->prepareToPlay (request.sampleRate, request.blockSize);
        }

        void openAndCloseEditor()
        {
            // Both variables live outside the steps because each step passes its outcome to the
            // next through them.
            auto hasEditor = false;
            std::unique_ptr<juce::AudioProcessorEditor> editor;

            step ("has-editor",
                  [&]
                  {
                      hasEditor = instance->hasEditor();
                      result.setAttribute ("hasEditor", hasEditor ? 1 : 0);
                  });
            step ("create-editor",
                  [&]
                  {
                      // The caller owns the returned editor. A null result is not a failure:
                      // "editorCreated" becomes 0 and the probe goes on.
                      if (hasEditor)
                          editor.reset (instance->createEditorIfNeeded());

                      result.setAttribute ("editorCreated", editor != nullptr ? 1 : 0);
                  });
            step ("editor-size",
                  [&]
                  {
                      if (editor == nullptr)
                          return;

                      // Width and height fall back separately: an editor reporting 0 by 300 is
                      // recorded as 720 by 300.
                      result.setAttribute ("editorWidth", editor->getWidth() > 0 ? editor->getWidth() : 720);
                      result.setAttribute ("editorHeight", editor->getHeight() > 0 ? editor->getHeight() : 420);
                  });
            // The editor refers to its processor, so it has to go before the instance does.
            step ("destroy-editor", [&] { editor.reset(); });

            // An editor that failed in a step is still deleted, quietly.
            deleteGuarded (editor);

            // Runs even when the plug-in has no editor. It releases and prepares again with the
            // same settings, so the blocks that follow run on a freshly prepared instance.
            step ("editor-reprepare",
                  [&]
                  {
                      instance->releaseResources();
                      prepare ("editor-reprepare-layout-mismatch");
                  });
        }

        void process()
        {
            // One buffer carries both input and output, so it needs the larger count: 0 inputs and
            // 2 outputs give 2 channels.
            juce::AudioBuffer<float> buffer (juce::jmax (1, request.inputChannels, request.outputChannels),
                                             request.blockSize);
            juce::MidiBuffer midi;

            for (int pass = 0; pass < request.processPasses && ! hasStatus(); ++pass)
            {
                // The previous block's output is still in the buffer; clearing it makes every pass
                // start from silence.
                buffer.clear();

                // With no inputs, a note is what gives the plug-in something to play: middle C at
                // the first sample of the first block. The clear after processBlock() keeps it
                // from being sent again.
                if (pass == 0 && request.inputChannels == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)96), 0);

                instance->processBlock (buffer, midi);
                midi.clear();
            }
        }

        template <typename Owned> static void deleteGuarded (Owned& owned) noexcept
        {
            try
            {
                owned.reset();
            }
            catch (...)
            {
                owned.release();
            }
        }

        // After a completed release the pointer is already empty and this does nothing.
        void deleteInstanceGuarded() noexcept { deleteGuarded (instance); }

        const ProbeRequest& request;
        juce::XmlElement& result;
        // Declared before `instance`, so the instance is destroyed first and the format manager
        // that created it afterwards.
        juce::AudioPluginFormatManager formats;
        std::unique_ptr<juce::AudioPluginInstance> instance;
    };
} // namespace

// An empty optional means the command line is not meant for this mode; otherwise the value is the
// exit code. With three or more arguments they are the plug-in, its identifier and the result
// file; with two they are a request file and the result file.
std::optional<int> runPluginProbeChildMode (const juce::String& parameterText)
{
    juce::StringArray arguments;

    if (! findPluginChildSwitch (splitPluginChildArguments (parameterText), "--qostudio-probe-vst3", arguments))
        return std::nullopt;

    juce::XmlElement result ("QOSTUDIO_PLUGIN_PROBE_RESULT");
    ProbeRequest request;
    juce::File resultFile;
    auto exitCode = 1;

    if (arguments.size() >= 3)
    {
        request.plugin = arguments[0];
        request.identifier = arguments[1];
        resultFile = pluginChildFileArgument (arguments[2]);
        // This form carries no settings, so the struct's defaults apply: 44100 Hz, blocks of 512,
        // 2 inputs and 2 outputs.
        clampSettings (request);
        request.instrumentLayout = request.inputChannels == 0;
    }
    else if (arguments.size() == 2)
    {
        resultFile = pluginChildFileArgument (arguments[1]);
        const auto xml = juce::parseXML (pluginChildFileArgument (arguments[0]));

        // Any well-formed XML would parse, so the root tag is checked too before its attributes
        // are used.
        if (xml == nullptr || ! xml->hasTagName (probeRequestXml::root))
            setProbeResultStatus (result, "invalid-request", "probe request could not be parsed");
        else
            request = readRequest (*xml);
    }
    else
    {
        setProbeResultStatus (result, "invalid-arguments", {});
    }

    // After an invalid request the plug-in texts are still empty, so no plug-in is loaded and the
    // exit code stays 1.
    if (request.plugin.isNotEmpty() && request.identifier.isNotEmpty() && resultFile != juce::File())
        exitCode = ProbeSteps (request, result).run();

    // The ProbeSteps object is already gone here, so the write happens with the plug-in deleted.
    writePluginChildResult (result, resultFile);
    return exitCode;
}

} // namespace qo::desktop
