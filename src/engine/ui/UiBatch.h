#pragma once
// UiBatch: the 2D UI of a frame as one vertex buffer, drawn in runs of the same texture. The
// canvases put every visible graphic's triangles in, in drawing order, with the graphic's colour
// in its vertices; consecutive graphics on one texture (a plate, the glyph atlas) become one
// draw call. The buffer goes to the GPU only when its contents differ from what was uploaded
// last, so a screen that does not change uploads nothing.
//
// Threads: main thread only. GL buffers are made on the first draw in a context and freed with
// the batch.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace vr360 {

class FrameSignature;

class UiBatch {
public:
    UiBatch() = default;
    ~UiBatch();
    UiBatch(const UiBatch&) = delete;
    UiBatch& operator=(const UiBatch&) = delete;

    void Clear();
    // Vertices and indices of one graphic (indices relative to its first vertex), drawn with
    // `texture` (none: plain colour). `opaque` triangles are drawn without blending: only for
    // pixels that come out fully opaque anyway, where blending would give the same result.
    void Add(const std::vector<Vertex>& vertices, const std::vector<std::uint32_t>& indices, const TexturePtr& texture,
             bool opaque = false);
    bool Empty() const { return mIndices.empty(); }

    // The batch's geometry and textures (with their pixels' versions), for the frame's digest.
    void AddToSignature(FrameSignature& signature) const;
    // Draws the runs with the bound blending; uploads the buffers first if they changed.
    void Draw(const glm::mat4& projection);

    std::size_t RunCount() const { return mRuns.size(); }
    std::uint64_t Uploads() const { return mUploads; }
    std::uint64_t DrawCalls() const { return mDrawCalls; }

private:
    struct Run {
        TexturePtr texture;
        std::uint32_t firstIndex = 0;
        std::uint32_t indexCount = 0;
        bool opaque = false;
    };
    std::vector<Vertex> mVertices;
    std::vector<std::uint32_t> mIndices;
    std::vector<Run> mRuns;
    // What the GPU buffers hold now.
    std::vector<Vertex> mUploadedVertices;
    std::vector<std::uint32_t> mUploadedIndices;
    std::uint32_t mVao = 0, mVbo = 0, mIbo = 0;
    std::uint64_t mGeneration = 0;
    std::uint64_t mUploads = 0;
    std::uint64_t mDrawCalls = 0;
};

}  // namespace vr360
