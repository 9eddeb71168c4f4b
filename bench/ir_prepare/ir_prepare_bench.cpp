// Time to prepare the spring response for a rate: choose the table and factors, copy
// the table and convert it (as the engine does when the rate changes). The counters give
// the prepared length and what remains of it once trimmed below the response floor.

#include "framework/dsp/ImpulseResponseRate.h"
#include "framework/dsp/ResponseTail.h"
#include "springgen/ImpulseResponseFile.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
const std::vector<float>& table (int rate)
{
    static const auto load = [] (const char* name)
    {
        const std::string path = std::string (KT650_SOURCE_DIR) + "/resources/impulse_responses/" + name;
        return springgen::readImpulseResponseFile (path).value_or (std::vector<float> {});
    };
    static const std::vector<float> at44k = load ("IR_SPRING_44100.bin");
    static const std::vector<float> at48k = load ("IR_SPRING_48000.bin");
    return rate == 48000 ? at48k : at44k;
}

void prepareSpringResponse (benchmark::State& state)
{
    const double sampleRate = (double) state.range (0);
    std::vector<float> response;
    for (auto _ : state)
    {
        const auto plan = OVL::DSP::planImpulseResponseConversion (sampleRate);
        response = table (plan.baseRate);
        if (plan.needsConversion)
            OVL::DSP::convertImpulseResponseRate (response, plan.interpolation, plan.decimation);
        benchmark::DoNotOptimize (response.data());
    }
    state.counters["samples"] = (double) response.size();
    OVL::DSP::trimTailBelow (response, OVL::DSP::impulseResponseFloorDecibels);
    state.counters["trimmed"] = (double) response.size();
}
} // namespace

BENCHMARK (prepareSpringResponse)->Arg (44100)->Arg (48000)->Arg (88200)->Arg (96000)->Arg (192000)->Arg (50000)->Arg (48048)->Arg (44056)->Unit (benchmark::kMillisecond);
