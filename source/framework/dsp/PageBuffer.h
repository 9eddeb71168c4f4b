#pragma once

#include <cstddef>
#include <cstring>
#include <utility>

namespace OVL::DSP
{
// An array for the engine's buffers (tape loops, convolver spectra) that gives its memory
// back to the system when released: the host's allocator keeps freed heap blocks for
// reuse, so megabytes freed through it would stay with the process. Arrays of 16 KiB and
// more map pages of their own (huge pages where the system has them) and unmap them;
// smaller ones come from the heap, whose free lists reuse them, each starting on a cache
// line. A new array holds zeros; clear() writes them, which also commits every page, so
// the audio thread never takes a page fault on it.
template <typename T>
class PageBuffer
{
public:
    PageBuffer() = default;
    ~PageBuffer() { release(); }

    PageBuffer (PageBuffer&& other) noexcept { swap (other); }
    PageBuffer& operator= (PageBuffer&& other) noexcept
    {
        swap (other);
        return *this;
    }
    PageBuffer (const PageBuffer&) = delete;
    PageBuffer& operator= (const PageBuffer&) = delete;

    // Releases what it held, then maps count zeroed values; false (and empty) when the
    // system has no memory for them.
    bool allocate (std::size_t count);
    void release() noexcept;

    void clear() noexcept
    {
        if (count > 0)
            std::memset (static_cast<void*> (values), 0, count * sizeof (T));
    }

    T* data() noexcept { return values; }
    const T* data() const noexcept { return values; }
    std::size_t size() const noexcept { return count; }

    void swap (PageBuffer& other) noexcept
    {
        std::swap (values, other.values);
        std::swap (count, other.count);
    }

private:
    T* values = nullptr;
    std::size_t count = 0;
};

// The memory behind PageBuffer, for any element type: zeroed, or nullptr when there is none.
void* allocateReturnable (std::size_t bytes) noexcept;
void freeReturnable (void* address, std::size_t bytes) noexcept;

template <typename T>
bool PageBuffer<T>::allocate (std::size_t newCount)
{
    release();
    if (newCount == 0)
        return true;
    if (newCount > (std::size_t) -1 / sizeof (T))
        return false;
    values = static_cast<T*> (allocateReturnable (newCount * sizeof (T)));
    if (values == nullptr)
        return false;
    count = newCount;
    return true;
}

template <typename T>
void PageBuffer<T>::release() noexcept
{
    if (values != nullptr)
        freeReturnable (values, count * sizeof (T));
    values = nullptr;
    count = 0;
}

} // namespace OVL::DSP
