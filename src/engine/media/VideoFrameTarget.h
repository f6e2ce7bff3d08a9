#pragma once
// VideoFrameTarget: the texture a video is drawn into, with the framebuffer that writes it. The
// texture is an ordinary engine Texture (a render target), so any material can show it.
//
// Threads: main thread, with the GL context current for Prepare and Release.
// Ownership: the target owns its framebuffer; the texture is shared with the materials that
// show it. A framebuffer made in a context that has ended is forgotten, not deleted.

#include <cstdint>

#include "engine/render/Texture.h"

namespace vr360 {

class VideoFrameTarget {
public:
    VideoFrameTarget() = default;
    ~VideoFrameTarget();
    VideoFrameTarget(const VideoFrameTarget&) = delete;
    VideoFrameTarget& operator=(const VideoFrameTarget&) = delete;

    // Makes the texture (width x height, capped at the GPU's texture limit keeping the aspect)
    // and its framebuffer when missing, of another size, or made in an ended context. False
    // (with a log line) when the framebuffer is incomplete or no context is current.
    bool Prepare(int width, int height);
    // Deletes the framebuffer and the texture's GL storage now (the context is about to end).
    void Release();

    const TexturePtr& GetTexture() const { return mTexture; }
    std::uint32_t Framebuffer() const { return mFramebuffer; }
    int Width() const { return mTexture ? mTexture->Width() : 0; }
    int Height() const { return mTexture ? mTexture->Height() : 0; }

private:
    TexturePtr mTexture;
    std::uint32_t mFramebuffer = 0;
    std::uint64_t mGeneration = 0;
    int mRequestedWidth = 0;
    int mRequestedHeight = 0;
};

}  // namespace vr360
