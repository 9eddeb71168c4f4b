#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>

namespace fftconvolver
{
// An owned heap array with its length. Every resize leaves the array zeroed; the
// storage is reallocated only when the length changes.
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
        if (newSize != length)
        {
            storage.reset (newSize > 0 ? new T[newSize] : nullptr);
            length = newSize;
        }
        setZero();
    }

    void setZero() { std::fill_n (storage.get(), length, T()); }

    // Both buffers must have the same length.
    void copyFrom (const Buffer& other) { std::copy_n (other.storage.get(), length, storage.get()); }

    // Exchanges array and length in constant time.
    void swap (Buffer& other) noexcept
    {
        std::swap (storage, other.storage);
        std::swap (length, other.length);
    }

    void clear()
    {
        storage.reset();
        length = 0;
    }

    size_t size() const { return length; }
    T* data() { return storage.get(); }
    const T* data() const { return storage.get(); }
    T& operator[] (size_t index) { return storage[index]; }
    const T& operator[] (size_t index) const { return storage[index]; }

private:
    std::unique_ptr<T[]> storage;
    size_t length = 0;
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
