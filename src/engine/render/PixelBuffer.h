#pragma once
// PixelBuffer: the byte storage of a PixelImage. Like std::vector<std::uint8_t>, except that
// growing it (resize) leaves the new bytes uninitialised: a decoder or a renderer writes every
// byte of a fresh image anyway, and zero-filling a 128 MiB photo first costs as much as decoding
// it. Code that needs zeros says so (assign(n, 0)).
//
// Large buffers are asked for in transparent huge pages where the system offers them, so that
// the first touch of a photo's pages costs a few dozen page faults rather than tens of thousands.
//
// Any thread; the usual std::vector rules.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vr360 {

template <typename T>
struct UninitializedAllocator {
    using value_type = T;
    static constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
    static constexpr std::size_t kHugeFromBytes = std::size_t{8} << 20;

    UninitializedAllocator() noexcept = default;
    template <typename U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kHugeFromBytes) return static_cast<T*>(::operator new(bytes));
        const std::size_t rounded = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
        void* p = std::aligned_alloc(kHugePageBytes, rounded);
        if (!p) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        ::madvise(p, rounded, MADV_HUGEPAGE);  // a hint: without huge pages it changes nothing
#endif
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n * sizeof(T) < kHugeFromBytes) {
            ::operator delete(p);
        } else {
            std::free(p);
        }
    }
    // Default construction leaves the value as it is; everything else constructs as usual.
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(static_cast<Args&&>(args)...);
    }

    template <typename U>
    bool operator==(const UninitializedAllocator<U>&) const noexcept {
        return true;
    }
};

using PixelBuffer = std::vector<std::uint8_t, UninitializedAllocator<std::uint8_t>>;

}  // namespace vr360
