#pragma once

#include <juce_core/juce_core.h>

#include <sys/stat.h>

/*
    A scan child of the tests' own: a shell script that answers like the
    program's scan mode ("--qostudio-scan-plugin <format> <plug-in>
    <result.xml>"), its behaviour picked by a word in the plug-in's path:

        abort      killed by SIGABRT (exit 134)
        sleep      writes an "ok" result, then sleeps 60 s (until it is killed)
        missing    "missing-format", exit 1
        status     "exception" with the error "boom", exit 0
        garbage    a result that is no XML, exit 0
        huge       a valid "ok" result padded with a comment past 1 MiB, exit 0
        empty      "ok" with no PLUGIN
        two        "ok": one gain effect and one Analyzer without channels
        synth      "ok": a Synth without channels
        else       "ok": one effect named after the bundle (2 in, 2 out)
*/
namespace qo::desktop::test
{

inline juce::File writeFakeScanChild (const juce::File& folder)
{
    folder.createDirectory();
    const auto script = folder.getChildFile ("fake-scan-child.sh");
    script.replaceWithText (R"(#!/bin/sh
plugin="$3"
result="$4"
name=$(basename "$plugin" .vst3)
plugin_xml() {
  printf '<PLUGIN name="%s" descriptiveName="" format="VST3" category="%s" manufacturer="Fake" version="1.0" file="%s" uniqueId="%s" isInstrument="%s" fileTime="0" infoUpdateTime="0" numInputs="%s" numOutputs="%s" isShell="0" hasARAExtension="0" uid="%s"/>' "$1" "$2" "$plugin" "$3" "$4" "$5" "$6" "$3"
}
case "$plugin" in
  *abort*) ulimit -c 0; kill -ABRT $$ ;;
  *sleep*) printf '<QOSTUDIO_PLUGIN_SCAN_RESULT status="ok"/>' > "$result"; sleep 60; exit 0 ;;
  *missing*) printf '<QOSTUDIO_PLUGIN_SCAN_RESULT status="missing-format"/>' > "$result"; exit 1 ;;
  *status*) printf '<QOSTUDIO_PLUGIN_SCAN_RESULT status="exception" error="boom"/>' > "$result"; exit 0 ;;
  *garbage*) printf 'not xml' > "$result"; exit 0 ;;
  *huge*) { printf '<QOSTUDIO_PLUGIN_SCAN_RESULT status="ok"><!--'; head -c 1100000 /dev/zero | tr '\0' x; printf -- '-->'; plugin_xml "$name" Fx 41 0 2 2; printf '</QOSTUDIO_PLUGIN_SCAN_RESULT>'; } > "$result"; exit 0 ;;
  *empty*) printf '<QOSTUDIO_PLUGIN_SCAN_RESULT status="ok"/>' > "$result"; exit 0 ;;
  *two*) { printf '<QOSTUDIO_PLUGIN_SCAN_RESULT status="ok">'; plugin_xml Gain Fx 11 0 2 2; plugin_xml Meter Analyzer 12 0 0 0; printf '</QOSTUDIO_PLUGIN_SCAN_RESULT>'; } > "$result"; exit 0 ;;
  *synth*) { printf '<QOSTUDIO_PLUGIN_SCAN_RESULT status="ok">'; plugin_xml "$name" Synth 21 0 0 0; printf '</QOSTUDIO_PLUGIN_SCAN_RESULT>'; } > "$result"; exit 0 ;;
  *) { printf '<QOSTUDIO_PLUGIN_SCAN_RESULT status="ok">'; plugin_xml "$name" Fx 31 0 2 2; printf '</QOSTUDIO_PLUGIN_SCAN_RESULT>'; } > "$result"; exit 0 ;;
esac
)",
                            false, false, "\n");
    ::chmod (script.getFullPathName().toRawUTF8(), 0700);
    return script;
}

} // namespace qo::desktop::test
