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

// A half spectrum in split form: binCount real parts and binCount imaginary parts, in one
// array. Each part is padded with zeros to a whole number of cache lines (the array
// starts on one), so that the multiply-accumulate runs over whole vectors of the widest
// kind with no odd bin left for a scalar step, and never splits a load across two lines.
class SplitComplex
{
public:
    // Floats per cache line.
    static constexpr size_t binsPerLine = 16;

    explicit SplitComplex (size_t initialSize = 0) { resize (initialSize); }

    void resize (size_t newSize)
    {
        binCount = newSize;
        stride = (newSize + binsPerLine - 1) / binsPerLine * binsPerLine;
        parts.resize (2 * stride);
    }

    void setZero() { parts.setZero(); }

    // Both spectra must have the same size.
    void copyFrom (const SplitComplex& other) { parts.copyFrom (other.parts); }

    void clear() { resize (0); }

    size_t size() const { return binCount; }
    // The bins with their zero padding: what whole-spectrum arithmetic may run over.
    size_t paddedSize() const { return stride; }
    float* re() { return parts.data(); }
    const float* re() const { return parts.data(); }
    float* im() { return parts.data() + stride; }
    const float* im() const { return parts.data() + stride; }

private:
    size_t binCount = 0;
    size_t stride = 0;
    Buffer<float> parts; // stride real parts, then stride imaginary parts
};

} // namespace fftconvolver
