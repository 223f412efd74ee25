#pragma once

#include <complex>
#include <mutex>

/*
    One single-precision complex FFT of a fixed size on FFTW, with its own
    aligned input and output arrays (out of place, unnormalised).

    FFTW's planner is not thread-safe: every plan in the process must be
    created and destroyed under one mutex, `getFftwPlannerMutex`, which this
    class takes itself. Code elsewhere that plans with FFTW directly must take
    the same mutex. Executing a plan needs no lock, so instances may run on
    different threads at once; one instance belongs to one thread at a time.
    Construction allocates; `execute` does not.
*/
namespace qo::audio
{

/** The process-wide lock around FFTW's planner (plan creation and destruction). */
std::mutex& getFftwPlannerMutex();

class FftwPlan
{
public:
    enum class Direction
    {
        forward, // sum of x[n] e^(-2 pi i n k / size)
        inverse  // sum of x[n] e^(+2 pi i n k / size), not divided by size
    };

    /** size at least 1. */
    FftwPlan (int size, Direction direction);
    ~FftwPlan();

    FftwPlan (const FftwPlan&) = delete;
    FftwPlan& operator= (const FftwPlan&) = delete;

    int getSize() const noexcept { return size; }

    std::complex<float>* input() noexcept { return inputData; }
    const std::complex<float>* output() const noexcept { return outputData; }
    std::complex<float>* output() noexcept { return outputData; }

    /** Transforms input() into output(); input() is left unchanged. */
    void execute() noexcept;

private:
    int size = 0;
    std::complex<float>* inputData = nullptr;
    std::complex<float>* outputData = nullptr;
    void* plan = nullptr;
};

} // namespace qo::audio
