#include "framework/dsp/PageBuffer.h"

#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

namespace OVL::DSP
{
namespace
{
constexpr std::size_t smallestMapping = 16 * 1024;
constexpr std::size_t cacheLine = 64;
}

void* allocateReturnable (std::size_t bytes) noexcept
{
    if (bytes < smallestMapping)
    {
        // On a cache line of its own, as mapped pages are, so that vector loads never
        // straddle two lines.
        const std::size_t lines = (bytes + cacheLine - 1) / cacheLine;
        void* address = std::aligned_alloc (cacheLine, lines * cacheLine);
        if (address != nullptr)
            std::memset (address, 0, lines * cacheLine);
        return address;
    }
    void* address = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED)
        return nullptr;
#ifdef MADV_HUGEPAGE
    // Huge pages where the system gives them on request: reads moving along the long tape
    // loops and convolver spectra then miss the TLB far less often.
    madvise (address, bytes, MADV_HUGEPAGE);
#endif
    return address;
}

void freeReturnable (void* address, std::size_t bytes) noexcept
{
    if (bytes < smallestMapping)
        std::free (address);
    else
        munmap (address, bytes);
}

} // namespace OVL::DSP
