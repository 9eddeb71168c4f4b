#include "framework/dsp/PageBuffer.h"

#include <sys/mman.h>

namespace OVL::DSP
{
void* mapPages (std::size_t bytes) noexcept
{
    void* address = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return address == MAP_FAILED ? nullptr : address;
}

void unmapPages (void* address, std::size_t bytes) noexcept
{
    munmap (address, bytes);
}

} // namespace OVL::DSP
