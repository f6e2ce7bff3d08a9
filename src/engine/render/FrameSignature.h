#pragma once
// FrameSignature: a digest of everything a frame would draw (cameras, the 3D drawables with their
// meshes, materials and textures, the 2D UI's geometry, overlays), so that a window can tell a
// frame that would look exactly like the one on the screen and skip drawing it. A part that
// cannot describe what it draws marks the frame as changing, and then it is always drawn.
//
// Threads: main thread only. A plain value, made for one frame.

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace vr360 {

class FrameSignature {
public:
    void AddBytes(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            mHash ^= bytes[i];
            mHash *= 0x100000001b3ull;  // 64-bit FNV-1a
        }
    }
    template <typename T>
    void Add(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>, "only plain values are digested");
        AddBytes(&value, sizeof(T));
    }
    // Something whose picture this digest cannot capture (a video, head tracking): draw.
    void MarkChanging() { mChanging = true; }
    bool IsChanging() const { return mChanging; }
    std::uint64_t Value() const { return mHash; }

private:
    std::uint64_t mHash = 0xcbf29ce484222325ull;
    bool mChanging = false;
};

}  // namespace vr360
