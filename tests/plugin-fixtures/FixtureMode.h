#pragma once

/*
    How a fixture plug-in misbehaves, chosen from the file name of its own
    shared object: the tests copy a bundle under another name (the .so inside
    renamed with it) to get a copy that crashes, hangs or refuses a layout,
    from the same build.

        QoGainMonoOnly.vst3         main buses mono only
        QoGainCrashOnCreate.vst3    SIGSEGV while the plug-in is created
        QoGainHangOnCreate.vst3     never returns while the plug-in is created
        QoGainAbortInProcess.vst3   abort() in processBlock
        QoGainThrowInEditor.vst3    createEditor throws std::runtime_error
        QoGainHalfGain.vst3         its gain starts at 0.5 (a choice from a list is heard
                                    halved without a stored state)

    Any other name behaves.
*/
namespace qo::fixtures
{

enum class FixtureMode
{
    normal,
    monoOnly,
    crashOnCreate,
    hangOnCreate,
    abortInProcess,
    throwInEditor,
    halfGain
};

/** The mode of the shared object this code was loaded from; found once. */
FixtureMode currentFixtureMode();

/** Runs the creation faults (crash, hang); returns when the mode has none. */
void applyCreationFault();

} // namespace qo::fixtures
