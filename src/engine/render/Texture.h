#pragma once
// Texture: an RGBA image for drawing. Made blank with a size (`Texture::Create(w, h)`) and then
// filled by decoding JPEG or PNG bytes (`LoadImage`), which gives it the image's own size. An
// image longer than the GPU allows (GpuContext::MaxTextureSize) is scaled down to fit.
//
// Memory: a texture lives as long as something holds its shared_ptr (materials, sprites, the
// caller); the last holder frees both its pixels and its GL texture. Pixels stay in memory only
// until they reach the GPU (with a context current); headless they stay, so sizes and pixels
// can still be read. LiveCount / LiveBytes report what is held, for memory checks.
//
// Threads: main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/render/PixelImage.h"

namespace vr360 {

enum class TextureWrap { Repeat, Clamp };

class Texture {
public:
    // A blank texture (transparent black) of the given size; sizes below 1 count as 1.
    static std::shared_ptr<Texture> Create(int width, int height);
    static std::shared_ptr<Texture> FromImage(PixelImage image);
    // A mipmapped texture whose smaller levels were made beforehand (HalvedLevels, on a worker):
    // its upload copies the levels into storage allocated once for all of them and generates
    // nothing, the cheapest upload there is for a picture drawn smaller than its size.
    // `levels` are those below `image`, each half the one above, down to 1×1.
    static std::shared_ptr<Texture> FromMipmaps(PixelImage image, std::vector<PixelImage> levels);
    // A texture that something draws into on the GPU (a video frame through a framebuffer): its
    // storage is allocated uninitialised at the first Bind, without mipmaps, and it has no
    // pixels in memory.
    static std::shared_ptr<Texture> CreateRenderTarget(int width, int height);
    // One white pixel, shared: bound where a textured shader draws a material without a
    // texture, so that only its colour shows.
    static const std::shared_ptr<Texture>& White();
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

    // Decodes JPEG or PNG bytes into this texture (its size becomes the image's, scaled down to
    // the GPU's limit when larger). Undecodable bytes leave the texture as it was, log a line
    // and give false.
    bool LoadImage(std::span<const std::uint8_t> bytes);
    void SetImage(PixelImage image);

    TextureWrap GetWrap() const { return mWrap; }
    void SetWrap(TextureWrap wrap) { mWrap = wrap; mParamsDirty = true; }
    // Without mipmaps (glyph atlases, UI sprites drawn at their size).
    void SetUseMipmaps(bool use) { mMipmaps = use; mParamsDirty = true; }
    bool UsesMipmaps() const { return mMipmaps; }
    // Keeps the pixels in memory after the upload, for textures that are updated piece by piece
    // (glyph atlases); set before the first upload.
    void SetKeepCpuImage(bool keep) { mKeepCpu = keep; }

    // Pixels still in memory (headless, or not drawn yet); empty once on the GPU.
    const PixelImage& CpuImage() const { return mImage; }
    std::string name;

    // Renderer: binds the texture to the current texture unit, uploading it first if needed.
    void Bind();
    // The GL texture name, made (and its storage allocated) if needed; 0 without a context.
    // Binds it to the current texture unit.
    std::uint32_t GlName();
    bool IsRenderTarget() const { return mRenderTarget; }
    // Frees the GL texture now (a holder whose context is about to end); the next Bind makes
    // a new one.
    void ReleaseGpuNow() { ReleaseGpu(); }

    // Renderer: replaces a rectangle of the pixels (glyph atlases), uploaded with the next Bind.
    // Only the rows that changed since the last upload go to the GPU then.
    void UpdateRegion(int x, int y, int width, int height, const std::uint8_t* rgba);
    // Moves on whenever the pixels change (a new image, a region, MarkContentChanged), so that a
    // window can tell a frame that shows new pixels from one that does not.
    std::uint64_t ContentVersion() const { return mContentVersion; }
    // For code that changes the GL texture itself (a video drawn into it).
    void MarkContentChanged() { ++mContentVersion; }
    // Full uploads and partial ones (rows) made so far, for tests and benchmarks.
    std::uint64_t FullUploads() const { return mFullUploads; }
    std::uint64_t PartialUploads() const { return mPartialUploads; }

    static std::size_t LiveCount();
    static std::size_t LiveBytes();     // CPU and GPU bytes held by live textures
    static std::size_t LiveGpuBytes();  // GPU bytes alone

private:
    Texture(int width, int height);
    void SetCpuBytes(std::size_t bytes);
    void SetGpuBytes(std::size_t bytes);
    void ReleaseGpu();
    // Deletes the GL texture so that the next Bind makes a new one, of mutable storage.
    void DropGlTexture();
    // The bookkeeping after a whole picture went up: `gpuBytes` held, nothing left to upload.
    void FullyUploaded(std::size_t gpuBytes);

    int mWidth;
    int mHeight;
    PixelImage mImage;
    std::vector<PixelImage> mLevels;  // mipmap levels below mImage, made beforehand; empty: none
    bool mFixedStorage = false;       // the GL texture's storage is immutable (glTexStorage2D)
    TextureWrap mWrap = TextureWrap::Repeat;
    bool mMipmaps = true;
    bool mParamsDirty = true;
    bool mKeepCpu = false;    // glyph atlases keep their pixels for later updates
    bool mRenderTarget = false;
    bool mNeedsUpload = true;
    bool mGpuAllocated = false;  // the GL texture has this size and holds the pixels uploaded
    int mDirtyTop = 0, mDirtyBottom = 0;  // rows changed since the last upload: [top, bottom)
    std::uint64_t mContentVersion = 1;
    std::uint64_t mFullUploads = 0;
    std::uint64_t mPartialUploads = 0;
    std::uint32_t mGlTexture = 0;
    std::uint64_t mGeneration = 0;
    std::size_t mCpuBytes = 0;
    std::size_t mGpuBytes = 0;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace vr360
