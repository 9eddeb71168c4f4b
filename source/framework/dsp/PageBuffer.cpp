#include "framework/dsp/PageBuffer.h"

#include <cstdlib>
#include <sys/mman.h>

namespace OVL::DSP
{
namespace
{
constexpr std::size_t smallestMapping = 16 * 1024;
}

void* allocateReturnable (std::size_t bytes) noexcept
{
    if (bytes < smallestMapping)
        return std::calloc (1, bytes);
    void* address = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return address == MAP_FAILED ? nullptr : address;
}

void freeReturnable (void* address, std::size_t bytes) noexcept
{
    if (bytes < smallestMapping)
        std::free (address);
    else
        munmap (address, bytes);
}

} // namespace OVL::DSP
