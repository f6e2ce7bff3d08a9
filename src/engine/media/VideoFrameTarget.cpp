/*
 * Keeps one texture and the framebuffer that writes into it ready for a video of a given size.
 * Prepare returns early while size and context are unchanged; otherwise it rebuilds only what is
 * missing or stale, then attaches and checks. Release also serves as its failure path, so a later
 * Prepare starts with a new framebuffer.
 */
#include "engine/media/VideoFrameTarget.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/render/GpuContext.h"

namespace vr360 {

VideoFrameTarget::~VideoFrameTarget() { Release(); }

bool VideoFrameTarget::Prepare(int width, int height) {
    if (!GpuContext::IsAlive() || width <= 0 || height <= 0) return false;
    const bool sameSize = mTexture && width == mRequestedWidth && height == mRequestedHeight;
    if (sameSize && mFramebuffer != 0 && GpuContext::Owns(mGeneration)) return true;
    // The old number means nothing in the new context; zero makes the code below generate another.
    if (!GpuContext::Owns(mGeneration)) mFramebuffer = 0;  // gone with its context
    if (!sameSize || !mTexture) {
        // A video longer than the GPU allows is drawn scaled down.
        const int limit = GpuContext::MaxTextureSize();
        // With a limit of 8192, 16384 x 4096 gets scale 0.5 and becomes 8192 x 2048. The lower
        // bound of 1 keeps a very thin video from rounding to zero.
        const double scale = std::min(1.0, static_cast<double>(limit) / std::max(width, height));
        mTexture = Texture::CreateRenderTarget(std::max(1, static_cast<int>(std::lround(width * scale))),
                                               std::max(1, static_cast<int>(std::lround(height * scale))));
        mTexture->name = "video frame";
        // The unscaled size is stored, so an oversized video still matches on the next call.
        mRequestedWidth = width;
        mRequestedHeight = height;
    }
    GLint previousFbo = 0;
    GLint previousTexture = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFbo);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    if (mFramebuffer == 0) {
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        mFramebuffer = fbo;
        mGeneration = GpuContext::Generation();
    }
    const GLuint texture = mTexture->GlName();
    // A framebuffer kept across a size change gets the new texture here. The status must be read
    // before the caller's binding returns, as it describes the bound framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFbo));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error("video: the frame's framebuffer is incomplete (status " + std::to_string(status) + ")");
        Release();
        return false;
    }
    return true;
}

void VideoFrameTarget::Release() {
    // In another context this number could belong to a different framebuffer.
    if (mFramebuffer != 0 && GpuContext::Owns(mGeneration)) {
        const GLuint fbo = mFramebuffer;
        glDeleteFramebuffers(1, &fbo);
    }
    mFramebuffer = 0;
    mGeneration = 0;
    if (mTexture) mTexture->ReleaseGpuNow();
}

}  // namespace vr360
