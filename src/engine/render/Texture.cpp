#include "engine/render/Texture.h"

#include <algorithm>
#include <atomic>

#include <epoxy/gl.h>

#include "engine/Log.h"
#include "engine/render/GpuContext.h"

namespace vr360 {
namespace {
std::atomic<std::size_t> gLiveCount{0};
std::atomic<std::size_t> gCpuBytes{0};
std::atomic<std::size_t> gGpuBytes{0};
}  // namespace

// Sizes are at least 1×1, so Bind can allocate storage even for an empty image.
Texture::Texture(int width, int height) : mWidth(std::max(1, width)), mHeight(std::max(1, height)) {
    ++gLiveCount;
}

Texture::~Texture() {
    ReleaseGpu();
    SetCpuBytes(0);
    --gLiveCount;
}

std::shared_ptr<Texture> Texture::Create(int width, int height) {
    return std::shared_ptr<Texture>(new Texture(width, height));
}

std::shared_ptr<Texture> Texture::CreateRenderTarget(int width, int height) {
    auto texture = Create(width, height);
    texture->mRenderTarget = true;
    // Only the base level is allocated for a render target, so sampling must not expect smaller
    // ones.
    texture->mMipmaps = false;
    return texture;
}

std::uint32_t Texture::GlName() {
    if (!GpuContext::IsAlive()) return 0;
    // Binding creates the GL texture and its storage if needed. It also leaves this texture bound
    // on the active unit.
    Bind();
    return mGlTexture;
}

// A constant, shared like the shader table: its pixels never change, and each GL context makes
// its own GL texture of it when drawn (GpuContext generations).
const std::shared_ptr<Texture>& Texture::White() {
    static const std::shared_ptr<Texture> white = [] {
        PixelImage image;
        image.width = image.height = 1;
        image.rgba = {255, 255, 255, 255};
        auto texture = FromImage(std::move(image));
        texture->SetUseMipmaps(false);
        return texture;
    }();
    return white;
}

std::shared_ptr<Texture> Texture::FromImage(PixelImage image) {
    auto texture = Create(image.width, image.height);
    texture->SetImage(std::move(image));
    return texture;
}

std::shared_ptr<Texture> Texture::FromMipmaps(PixelImage image, std::vector<PixelImage> levels) {
    auto texture = Create(image.width, image.height);
    // The levels must be in place before SetImage, which may upload at once and would otherwise
    // generate mipmaps itself.
    texture->mLevels = std::move(levels);
    texture->SetImage(std::move(image));
    return texture;
}

bool Texture::LoadImage(std::span<const std::uint8_t> bytes) {
    std::string error;
    // Decoding to the GPU's limit scales large files early. On failure the present content stays
    // as it was.
    std::optional<PixelImage> image = DecodeImage(bytes, GpuContext::MaxTextureSize(), &error);
    if (!image) {
        Log::Info("Texture.LoadImage: " + error + (name.empty() ? std::string() : " (" + name + ")"));
        return false;
    }
    SetImage(std::move(*image));
    return true;
}

void Texture::SetImage(PixelImage image) {
    const int fullWidth = image.width, fullHeight = image.height;
    image = FitImage(std::move(image), GpuContext::MaxTextureSize());
    // Levels made for another size (the image was scaled to fit the GPU) no longer match it.
    if (image.width != fullWidth || image.height != fullHeight) mLevels.clear();
    // Immutable storage cannot take a new size: the next Bind makes a new GL texture.
    if (mFixedStorage) DropGlTexture();
    mWidth = std::max(1, image.width);
    mHeight = std::max(1, image.height);
    mImage = std::move(image);
    std::size_t bytes = mImage.rgba.size();
    for (const PixelImage& level : mLevels) bytes += level.rgba.size();
    SetCpuBytes(bytes);
    mNeedsUpload = true;
    // Forces a full upload, since storage allocated earlier may have another size.
    mGpuAllocated = false;
    ++mContentVersion;
    // With a context current the pixels go to the GPU at once, so memory is not held twice.
    if (GpuContext::IsAlive() && !mKeepCpu) {
        // Bind replaces the active unit's texture, so the caller's binding is saved and put back.
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        Bind();
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    }
}

void Texture::UpdateRegion(int x, int y, int width, int height, const std::uint8_t* rgba) {
    if (mFixedStorage || !mLevels.empty()) {
        // Pieces of a picture with ready-made levels: it becomes an ordinary texture.
        DropGlTexture();
        mLevels.clear();
    }
    if (mImage.width != mWidth || mImage.height != mHeight) {
        mImage.width = mWidth;
        mImage.height = mHeight;
        // Without a CPU copy of the right size, the region is written into a new, transparent
        // black picture, which then needs a full upload.
        mImage.rgba.assign(static_cast<std::size_t>(mWidth) * mHeight * 4, 0);
        mGpuAllocated = false;
    }
    for (int row = 0; row < height; ++row) {
        // The source rows are tightly packed, while the target rows are mWidth apart. In a
        // 512-wide texture, x = 10, y = 3 starts at byte (3 * 512 + 10) * 4 = 6184. The region
        // must lie inside the texture, as nothing here clips it.
        std::copy_n(rgba + static_cast<std::size_t>(row) * width * 4, static_cast<std::size_t>(width) * 4,
                    mImage.rgba.begin() + (static_cast<std::size_t>(y + row) * mWidth + x) * 4);
    }
    SetCpuBytes(mImage.rgba.size());
    if (height > 0 && width > 0) {
        // Bands waiting for upload are merged: rows 10 to 20 and then 30 to 35 become 10 to 35. An
        // empty band with mNeedsUpload set means a full upload is already due, so it stays empty
        // and Bind sends everything.
        if (mNeedsUpload && mDirtyBottom > mDirtyTop) {
            mDirtyTop = std::min(mDirtyTop, y);
            mDirtyBottom = std::max(mDirtyBottom, y + height);
        } else if (!mNeedsUpload) {
            mDirtyTop = y;
            mDirtyBottom = y + height;
        }
        mNeedsUpload = true;
        ++mContentVersion;
    }
}

void Texture::Bind() {
    if (!GpuContext::IsAlive()) return;
    if (!GpuContext::Owns(mGeneration)) {
        // First draw, or the context that held the texture is gone.
        mGlTexture = 0;
        SetGpuBytes(0);
        GLuint id = 0;
        glGenTextures(1, &id);
        mGlTexture = id;
        mGeneration = GpuContext::Generation();
        mNeedsUpload = true;
        mGpuAllocated = false;
        mFixedStorage = false;
        mParamsDirty = true;
    }
    glBindTexture(GL_TEXTURE_2D, mGlTexture);
    const bool hasPixels = mImage.width == mWidth && mImage.height == mHeight && !mImage.rgba.empty();
    if (mNeedsUpload && mGpuAllocated && mKeepCpu && mLevels.empty() && hasPixels && mDirtyBottom > mDirtyTop) {
        // Only the band of rows that changed (a glyph atlas gaining a few glyphs); the smaller
        // levels are made again from it on the GPU.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        const int top = std::clamp(mDirtyTop, 0, mHeight), bottom = std::clamp(mDirtyBottom, 0, mHeight);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, top, mWidth, bottom - top, GL_RGBA, GL_UNSIGNED_BYTE,
                        mImage.rgba.data() + static_cast<std::size_t>(top) * mWidth * 4);
        if (mMipmaps) glGenerateMipmap(GL_TEXTURE_2D);
        ++mPartialUploads;
        mNeedsUpload = false;
        mDirtyTop = mDirtyBottom = 0;
    }
    if (mNeedsUpload && hasPixels && !mLevels.empty() && mMipmaps) {
        // Storage for every level at once, then plain copies: no reallocation as the levels come,
        // no format conversion (RGBA8 from RGBA bytes), no mipmap generation.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        const GLsizei count = static_cast<GLsizei>(mLevels.size()) + 1;
        glTexStorage2D(GL_TEXTURE_2D, count, GL_RGBA8, mWidth, mHeight);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, mWidth, mHeight, GL_RGBA, GL_UNSIGNED_BYTE, mImage.rgba.data());
        std::size_t bytes = mImage.rgba.size();
        for (GLsizei level = 1; level < count; ++level) {
            const PixelImage& image = mLevels[static_cast<std::size_t>(level) - 1];
            glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE,
                            image.rgba.data());
            bytes += image.rgba.size();
        }
        mFixedStorage = true;
        FullyUploaded(bytes);
        if (!mKeepCpu) mLevels.clear();
    }
    if (mNeedsUpload) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // A render target's storage is written by the GPU; the others start transparent black.
        std::vector<std::uint8_t> blank;
        if (!hasPixels && !mRenderTarget) blank.assign(static_cast<std::size_t>(mWidth) * mHeight * 4, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, mWidth, mHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     hasPixels ? mImage.rgba.data() : (mRenderTarget ? nullptr : blank.data()));
        std::size_t bytes = static_cast<std::size_t>(mWidth) * mHeight * 4;
        if (mMipmaps) {
            glGenerateMipmap(GL_TEXTURE_2D);
            bytes = bytes * 4 / 3;
        }
        FullyUploaded(bytes);
    }
    if (mParamsDirty) {
        const GLint wrap = mWrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mMipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        mParamsDirty = false;
    }
}

void Texture::FullyUploaded(std::size_t gpuBytes) {
    SetGpuBytes(gpuBytes);
    mNeedsUpload = false;
    mGpuAllocated = true;
    mDirtyTop = mDirtyBottom = 0;
    ++mFullUploads;
    // The GPU holds the pixels now; a texture that is not updated in place lets go of its copy.
    if (!mKeepCpu) {
        mImage = PixelImage{};
        SetCpuBytes(0);
    }
}

void Texture::DropGlTexture() {
    ReleaseGpu();
    // Resetting the generation sends the next Bind through its creation branch, which also marks
    // the pixels and parameters as due.
    mGeneration = 0;
    mFixedStorage = false;
}

void Texture::ReleaseGpu() {
    // A name from a lost context must not be deleted, since the current context may have given the
    // same number to another texture.
    if (mGlTexture != 0 && GpuContext::Owns(mGeneration)) {
        const GLuint id = mGlTexture;
        glDeleteTextures(1, &id);
    }
    mGlTexture = 0;
    SetGpuBytes(0);
}

void Texture::SetCpuBytes(std::size_t bytes) {
    // The old share is taken out before the new one goes in, so the total stays the sum over live
    // textures: going from 400 to 100 bytes lowers it by 300.
    gCpuBytes -= mCpuBytes;
    gCpuBytes += bytes;
    mCpuBytes = bytes;
}

void Texture::SetGpuBytes(std::size_t bytes) {
    gGpuBytes -= mGpuBytes;
    gGpuBytes += bytes;
    mGpuBytes = bytes;
}

std::size_t Texture::LiveCount() { return gLiveCount; }
// The two counters are read one after the other, so a change on another thread can fall between
// the reads.
std::size_t Texture::LiveBytes() { return gCpuBytes + gGpuBytes; }
std::size_t Texture::LiveGpuBytes() { return gGpuBytes; }

}  // namespace vr360
