// kt650-springgen OUTPUT_DIR
// Renders the spring tank and writes IR_SPRING_44100.bin and IR_SPRING_48000.bin.

#include "springgen/ImpulseResponseFile.h"
#include "springgen/ResponseStatistics.h"
#include "springgen/SpringModel.h"

#include <cstdio>
#include <string>

// Takes one argument, an output directory, and renders both spring tables once. For each rate it
// writes that table to a file in the directory, then prints its length, peak, sum of squares and
// decay rate.
int main (int argc, char** argv)
{
    // Exit status 2 marks a usage error, kept apart from status 1 for a failed write.
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: kt650-springgen OUTPUT_DIR\n");
        return 2;
    }
    const std::string directory = argv[1];
    const springgen::SpringTables tables = springgen::renderSpringTables();

    struct Output
    {
        const char* name;
        const std::vector<float>* samples;
        double rate;
    };
    for (const Output& out : { Output { "IR_SPRING_44100.bin", &tables.at44k, springgen::tableRate44k },
                               Output { "IR_SPRING_48000.bin", &tables.at48k, springgen::tableRate48k } })
    {
        const std::string path = directory + "/" + out.name;
        // Stops at the first failed write, so the 44.1 kHz file can be left on disk without the 48
        // kHz one.
        if (! springgen::writeImpulseResponseFile (path, *out.samples))
        {
            std::fprintf (stderr, "kt650-springgen: cannot write %s\n", path.c_str());
            return 1;
        }
        const auto s = springgen::measureResponse (*out.samples, out.rate);
        std::printf ("%s: %zu samples, peak %.4f, sum of squares %.2f, decay %.1f dB/s\n", path.c_str(), s.length,
                     s.peak, s.sumOfSquares, s.decayDbPerSecond);
    }
    return 0;
}
