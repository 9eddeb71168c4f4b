// kt650-irview FILE.bin RATE [--png OUT.png]
// Prints the statistics of a raw float32 impulse response and, on request, writes a
// picture of its waveform, level envelope and spectrograms.

#include "ResponsePicture.h"

#include "springgen/ImpulseResponseFile.h"
#include "springgen/ResponseStatistics.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdio>

namespace
{
int usage()
{
    std::fprintf (stderr, "usage: kt650-irview FILE.bin RATE [--png OUT.png]\n");
    // Exit status 2 means the arguments were wrong; unreadable or unwritable files give 1.
    return 2;
}

void printStatistics (const springgen::ResponseStatistics& s)
{
    // Milliseconds per sample, used to turn sample indices into times; at 48000 Hz one sample is
    // about 0.0208 ms.
    const double ms = 1000.0 / s.sampleRate;
    std::printf ("samples          %zu (%.3f s at %.0f Hz)\n", s.length, (double) s.length / s.sampleRate, s.sampleRate);
    std::printf ("sample 0         %g\n", (double) s.firstSample);
    std::printf ("onset            sample %zu (%.2f ms), first at -60 dB re peak\n", s.onset, (double) s.onset * ms);
    std::printf ("peak             %.4f at sample %zu (%.1f ms)\n", s.peak, s.peakIndex, (double) s.peakIndex * ms);
    std::printf ("sum of squares   %.2f\n", s.sumOfSquares);
    std::printf ("energy decay     %.1f dB/s (fit from -5 to -35 dB)\n", s.decayDbPerSecond);
    std::printf ("-60 dB of total  after %.2f s\n", s.timeTo60Db);
    std::printf ("after 2.45 s     peak %.1f dBFS\n", s.tailPeakDb);
}
} // namespace

int main (int argc, char** argv)
{
    // Accepted forms are FILE RATE (3 arguments) or FILE RATE --png OUT (5 arguments).
    if (argc != 3 && argc != 5)
        return usage();
    const juce::String rateText (argv[2]);
    const double rate = rateText.getDoubleValue();
    // The character check rejects text such as "48k" or "-1" that getDoubleValue would read in
    // part. The !(rate > 0) test rejects zero and text with no digits such as ".".
    if (! rateText.containsOnly ("0123456789.") || ! (rate > 0.0))
        return usage();
    juce::File pngFile;
    if (argc == 5)
    {
        if (juce::String (argv[3]) != "--png")
            return usage();
        // A relative output path is taken from the working directory.
        pngFile = juce::File::getCurrentWorkingDirectory().getChildFile (argv[4]);
    }

    const auto samples = springgen::readImpulseResponseFile (argv[1]);
    if (! samples)
    {
        std::fprintf (stderr, "kt650-irview: cannot read %s as raw float32 samples\n", argv[1]);
        return 1;
    }
    std::printf ("file             %s\n", argv[1]);
    printStatistics (springgen::measureResponse (*samples, rate));

    // A default File means --png was not given, so only the statistics are printed.
    if (pngFile == juce::File())
        return 0;

    const auto title = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]).getFileName() + " at "
                       + juce::String (rate, 0) + " Hz";
    const juce::Image picture = drawResponsePicture (*samples, rate, title);
    // The old file is removed first because a JUCE FileOutputStream writes after the existing
    // contents of a file rather than replacing them.
    pngFile.deleteFile();
    juce::FileOutputStream stream (pngFile);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (picture, stream))
    {
        std::fprintf (stderr, "kt650-irview: cannot write %s\n", pngFile.getFullPathName().toRawUTF8());
        return 1;
    }
    std::printf ("picture          %s\n", pngFile.getFullPathName().toRawUTF8());
    return 0;
}
