#pragma once

#include <cstddef>
#include <cstring>
#include <utility>

namespace OVL::DSP
{
// Memory of its own pages, mapped from the system and unmapped when released, for the
// engine's large buffers (tape loops, convolver spectra): the allocator of the host keeps
// freed heap blocks for reuse, so megabytes freed through it would stay with the process.
// A new buffer holds zeros; clear() writes them, which also commits every page, so the
// audio thread never takes a page fault on it.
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

// The page mapping behind PageBuffer, for any element type.
void* mapPages (std::size_t bytes) noexcept;
void unmapPages (void* address, std::size_t bytes) noexcept;

template <typename T>
bool PageBuffer<T>::allocate (std::size_t newCount)
{
    release();
    if (newCount == 0)
        return true;
    if (newCount > (std::size_t) -1 / sizeof (T))
        return false;
    values = static_cast<T*> (mapPages (newCount * sizeof (T)));
    if (values == nullptr)
        return false;
    count = newCount;
    return true;
}

template <typename T>
void PageBuffer<T>::release() noexcept
{
    if (values != nullptr)
        unmapPages (values, count * sizeof (T));
    values = nullptr;
    count = 0;
}

} // namespace OVL::DSP
