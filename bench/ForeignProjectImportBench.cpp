// Imports of full-size foreign projects: 32 pads of 30 s of stereo 16-bit 44.1 kHz audio
// (about 170 MB of samples) as an ESPI and a Koala archive with deflated entries and as an
// OSTRA file with the samples embedded as base-64 text (about 230 MB). Each import runs warm
// (the file read once before) into a private project library on the same disk as the work
// folders; `unzip -q` of the same ESPI archive into the same place is the yardstick.
//
// Counters: "MB/s" of sample audio, "peakMB" the resident memory the import added at its
// highest (the kernel's high-water mark, reset before each import), "fileMB" the file's size.
// Goals: ESPI and Koala under 1.5 s and at most 1.5 x unzip, peak under 64 MB; OSTRA under 3 s,
// peak under 2.5 x the file.

#include "bench/ResidentMemory.h"
#include "project/ForeignProjectImport.h"
#include "project/PackageDirectoryOperations.h"
#include "project/ProjectFolders.h"
#include "tests/project/support/ForeignProjectFixtures.h"
#include "tests/support/TestHome.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>

namespace
{
namespace fixtures = qo::test::foreign;

constexpr int padCount = 32;
constexpr int framesPerPad = 30 * 44100;

/** 30 s of a stereo tone with a little noise: compresses about as poorly as real drums. */
std::string padWav (int pad)
{
    auto bytes = fixtures::wavBytes (2, 44100, framesPerPad, 16);
    std::minstd_rand random (static_cast<unsigned> (pad + 1));
    auto* samples = reinterpret_cast<std::int16_t*> (bytes.data() + 44);
    const auto step = 2.0 * 3.14159265358979 * (60.0 + pad * 17.0) / 44100.0;

    for (int frame = 0; frame < framesPerPad; ++frame)
    {
        const auto tone = 9000.0 * std::sin (step * frame) * std::exp (-(frame % 22050) / 6000.0);
        const auto value = static_cast<std::int16_t> (tone + static_cast<int> (random() % 2001) - 1000);
        samples[2 * frame] = value;
        samples[2 * frame + 1] = value;
    }

    return bytes;
}

juce::File benchFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("foreign-import-bench");
}

/** The three files, written once per run. */
struct Files
{
    juce::File espi, koala, ostra;
    double sampleMegabytes = 0.0;

    static const Files& get()
    {
        static const Files files = []
        {
            Files made;
            fixtures::EspiFixture espi;
            fixtures::KoalaFixture koala;
            fixtures::OstraFixture ostra;
            std::size_t sampleBytes = 0;

            for (int pad = 0; pad < padCount; ++pad)
            {
                const auto wav = padWav (pad);
                sampleBytes += wav.size();
                espi.withPad (pad, fixtures::object ({{"name", "Pad " + juce::String (pad)}}), 0);
                espi.entries.push_back ({fixtures::espiSampleEntry (pad), wav});
                koala.sampler["samples"].getArray()->add (fixtures::object ({{"id", pad}}));
                koala.withPad (fixtures::object ({{"pad", pad}, {"sampleId", pad}}));
                koala.samples.push_back ({"sampler/" + std::to_string (pad) + ".wav", wav});
                ostra.pads[(size_t)pad] = {{"sampleName", "Pad " + juce::String (pad)},
                                           {"lengthInSamples", juce::String (framesPerPad)},
                                           {"embeddedSampleData", fixtures::ostraBase64 (wav)}};
            }

            const auto folder = benchFolder();
            std::vector<fixtures::ZipEntrySpec> espiEntries{{"config.json", fixtures::jsonText (espi.config)}};
            espiEntries.insert (espiEntries.end(), espi.entries.begin(), espi.entries.end());
            made.espi =
                fixtures::writeBytesTo (folder.getChildFile ("Bench.espi"), fixtures::zipBytes (espiEntries, 1));

            std::vector<fixtures::ZipEntrySpec> koalaEntries{
                {"sampler/sampler.json", fixtures::jsonText (koala.sampler)},
                {"sequence.json", fixtures::jsonText (koala.sequence)}};
            koalaEntries.insert (koalaEntries.end(), koala.samples.begin(), koala.samples.end());
            made.koala =
                fixtures::writeBytesTo (folder.getChildFile ("Bench.koala"), fixtures::zipBytes (koalaEntries, 1));

            made.ostra = folder.getChildFile ("Bench.ostra");
            ostra.writeTo (made.ostra);
            made.sampleMegabytes = static_cast<double> (sampleBytes) / 1.0e6;
            return made;
        }();

        return files;
    }
};

void readOnce (const juce::File& file)
{
    juce::FileInputStream input (file);
    std::vector<char> buffer (1 << 20);

    while (input.read (buffer.data(), (int)buffer.size()) > 0)
    {
    }
}

void importBenchmark (benchmark::State& state, const juce::File& file,
                      qo::project::ProjectOperationOutcome (*import) (const juce::File&,
                                                                      const qo::project::ForeignImportLimits&))
{
    readOnce (file);
    long peak = 0;

    for (auto _ : state)
    {
        qo::bench::resetHighWaterMark();
        const auto before = qo::bench::residentKilobytes ("VmRSS");
        const auto outcome = import (file, {});
        peak = std::max (peak, qo::bench::residentKilobytes ("VmHWM") - before);

        if (! outcome.succeeded)
        {
            state.SkipWithError (outcome.message.c_str());
            break;
        }

        state.PauseTiming();
        qo::project::deleteRecursively (qo::project::projectLibraryDirectory());
        state.ResumeTiming();
    }

    state.counters["MB/s"] =
        benchmark::Counter (Files::get().sampleMegabytes * (double)state.iterations(), benchmark::Counter::kIsRate);
    state.counters["peakMB"] = static_cast<double> (peak) / 1024.0;
    state.counters["fileMB"] = static_cast<double> (file.getSize()) / 1.0e6;
}

void BM_ImportEspi (benchmark::State& state)
{
    importBenchmark (state, Files::get().espi, qo::project::importEspiProject);
}

void BM_ImportKoala (benchmark::State& state)
{
    importBenchmark (state, Files::get().koala, qo::project::importKoalaProject);
}

void BM_ImportOstra (benchmark::State& state)
{
    importBenchmark (state, Files::get().ostra, qo::project::importOstraProject);
}

/** The yardstick: the unzip program extracting the ESPI archive onto the same disk. */
void BM_UnzipEspi (benchmark::State& state)
{
    const auto& file = Files::get().espi;
    readOnce (file);
    const auto target = qo::project::projectLibraryDirectory().getChildFile ("unzip");
    target.createDirectory();

    for (auto _ : state)
    {
        const auto child = ::fork();

        if (child == 0)
        {
            ::execlp ("unzip", "unzip", "-q", "-o", file.getFullPathName().toRawUTF8(), "-d",
                      target.getFullPathName().toRawUTF8(), static_cast<char*> (nullptr));
            ::_exit (127);
        }

        int status = 0;
        ::waitpid (child, &status, 0);

        if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        {
            state.SkipWithError ("unzip failed");
            break;
        }

        state.PauseTiming();
        qo::project::deleteRecursively (target);
        state.ResumeTiming();
    }

    state.counters["MB/s"] =
        benchmark::Counter (Files::get().sampleMegabytes * (double)state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK (BM_UnzipEspi)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (4);
BENCHMARK (BM_ImportEspi)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (4);
BENCHMARK (BM_ImportKoala)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (4);
BENCHMARK (BM_ImportOstra)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
} // namespace

int main (int argc, char** argv)
{
    // Imports write into the project library: a private home keeps them away from the user's.
    qo::test::installTemporaryHome();
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchFolder().deleteRecursively();
    return 0;
}
