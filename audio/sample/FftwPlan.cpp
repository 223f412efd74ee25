#include "audio/sample/FftwPlan.h"

#include <fftw3.h>

#include <algorithm>
#include <new>

namespace qo::audio
{

std::mutex& getFftwPlannerMutex()
{
    static std::mutex mutex;
    return mutex;
}

FftwPlan::FftwPlan (int sizeToUse, Direction direction)
    : size (std::max (1, sizeToUse))
{
    const std::lock_guard<std::mutex> lock (getFftwPlannerMutex());

    const auto bytes = sizeof (fftwf_complex) * static_cast<size_t> (size);
    inputData = reinterpret_cast<std::complex<float>*> (fftwf_malloc (bytes));
    outputData = reinterpret_cast<std::complex<float>*> (fftwf_malloc (bytes));

    if (inputData == nullptr || outputData == nullptr)
    {
        fftwf_free (inputData);
        fftwf_free (outputData);
        throw std::bad_alloc();
    }

    std::fill (inputData, inputData + size, std::complex<float>{});
    std::fill (outputData, outputData + size, std::complex<float>{});

    // FFTW_ESTIMATE keeps the plan, and with it every rounding, the same on
    // every run and every machine, and costs almost nothing to create (a
    // stretch creates its plans once per call).
    plan = fftwf_plan_dft_1d (
        size, reinterpret_cast<fftwf_complex*> (inputData), reinterpret_cast<fftwf_complex*> (outputData),
        direction == Direction::forward ? FFTW_FORWARD : FFTW_BACKWARD, FFTW_ESTIMATE | FFTW_PRESERVE_INPUT);

    if (plan == nullptr)
    {
        fftwf_free (inputData);
        fftwf_free (outputData);
        throw std::bad_alloc();
    }
}

FftwPlan::~FftwPlan()
{
    const std::lock_guard<std::mutex> lock (getFftwPlannerMutex());
    fftwf_destroy_plan (static_cast<fftwf_plan> (plan));
    fftwf_free (inputData);
    fftwf_free (outputData);
}

void FftwPlan::execute() noexcept
{
    fftwf_execute (static_cast<fftwf_plan> (plan));
}

} // namespace qo::audio
