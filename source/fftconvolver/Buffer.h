#pragma once

#include "framework/dsp/PageBuffer.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <utility>

namespace fftconvolver
{
// An owned array with its length, whose memory goes back to the system when it is freed
// (OVL::DSP::PageBuffer). Every resize leaves the array zeroed; the storage is
// reallocated only when the length changes, and like operator new it throws
// std::bad_alloc when there is no memory.
template <typename T>
class Buffer
{
public:
    explicit Buffer (size_t initialSize = 0) { resize (initialSize); }
    virtual ~Buffer() = default;

    Buffer (const Buffer&) = delete;
    Buffer& operator= (const Buffer&) = delete;

    void resize (size_t newSize)
    {
        if (newSize != storage.size() && ! storage.allocate (newSize))
            throw std::bad_alloc();
        setZero();
    }

    void setZero() { storage.clear(); }

    // Both buffers must have the same length.
    void copyFrom (const Buffer& other) { std::copy_n (other.data(), size(), data()); }

    // Exchanges array and length in constant time.
    void swap (Buffer& other) noexcept { storage.swap (other.storage); }

    void clear() { storage.release(); }

    size_t size() const { return storage.size(); }
    T* data() { return storage.data(); }
    const T* data() const { return storage.data(); }
    T& operator[] (size_t index) { return storage.data()[index]; }
    const T& operator[] (size_t index) const { return storage.data()[index]; }

private:
    OVL::DSP::PageBuffer<T> storage;
};

// A half spectrum in split form: binCount real parts and binCount imaginary parts.
class SplitComplex
{
public:
    explicit SplitComplex (size_t initialSize = 0) { resize (initialSize); }

    void resize (size_t newSize)
    {
        binCount = newSize;
        real.resize (newSize);
        imag.resize (newSize);
    }

    void setZero()
    {
        real.setZero();
        imag.setZero();
    }

    void copyFrom (const SplitComplex& other)
    {
        real.copyFrom (other.real);
        imag.copyFrom (other.imag);
    }

    void clear() { resize (0); }

    size_t size() const { return binCount; }
    float* re() { return real.data(); }
    const float* re() const { return real.data(); }
    float* im() { return imag.data(); }
    const float* im() const { return imag.data(); }

private:
    size_t binCount = 0;
    Buffer<float> real;
    Buffer<float> imag;
};

} // namespace fftconvolver
