/*
 * Gathers a frame's triangles into one vertex and one index list, split into runs that share a
 * texture and an opaque flag, and draws them with one GL call per run. A frame goes Clear, then
 * Add in drawing order, then Draw; AddToSignature reads the same lists once they are filled.
 * Copies of the last uploaded lists let Draw skip the upload when nothing has changed.
 */
#include "engine/ui/UiBatch.h"

#include <cstring>

#include <epoxy/gl.h>

#include "engine/render/FrameSignature.h"
#include "engine/render/GpuContext.h"
#include "engine/render/Shader.h"

namespace vr360 {

UiBatch::~UiBatch() {
    if (GpuContext::Owns(mGeneration)) {
        const GLuint buffers[2] = {mVbo, mIbo};
        glDeleteBuffers(2, buffers);
        const GLuint vao = mVao;
        glDeleteVertexArrays(1, &vao);
    }
}

void UiBatch::Clear() {
    mVertices.clear();
    mIndices.clear();
    mRuns.clear();
}

void UiBatch::Add(const std::vector<Vertex>& vertices, const std::vector<std::uint32_t>& indices,
                  const TexturePtr& texture, bool opaque) {
    if (indices.empty()) return;
    const auto base = static_cast<std::uint32_t>(mVertices.size());
    mVertices.insert(mVertices.end(), vertices.begin(), vertices.end());
    const auto first = static_cast<std::uint32_t>(mIndices.size());
    // Indices arrive counted from the graphic's own first vertex: for a second quad, base is 4 and
    // 0..3 become 4..7.
    for (std::uint32_t i : indices) mIndices.push_back(base + i);
    const TexturePtr& drawn = texture ? texture : Texture::White();
    // Just the last run may grow, which keeps the drawing order: textures A, B, A make three runs,
    // while two blended quads in a row on A make one run of 12 indices.
    if (!mRuns.empty() && mRuns.back().texture == drawn && mRuns.back().opaque == opaque) {
        mRuns.back().indexCount += static_cast<std::uint32_t>(indices.size());
    } else {
        mRuns.push_back({drawn, first, static_cast<std::uint32_t>(indices.size()), opaque});
    }
}

void UiBatch::AddToSignature(FrameSignature& signature) const {
    signature.Add(mVertices.size());
    if (!mVertices.empty()) signature.AddBytes(mVertices.data(), mVertices.size() * sizeof(Vertex));
    signature.Add(mIndices.size());
    if (!mIndices.empty()) signature.AddBytes(mIndices.data(), mIndices.size() * sizeof(std::uint32_t));
    for (const Run& run : mRuns) {
        // The pointer alone would miss new pixels in the same texture, so the content version goes
        // in as well.
        signature.Add(run.texture.get());
        signature.Add(run.texture->ContentVersion());
        signature.Add(run.firstIndex);
        signature.Add(run.indexCount);
        signature.Add(run.opaque);
    }
}

void UiBatch::Draw(const glm::mat4& projection) {
    if (!GpuContext::IsAlive() || mIndices.empty()) return;
    if (!GpuContext::Owns(mGeneration)) {
        GLuint ids[2] = {0, 0};
        GLuint vao = 0;
        glGenVertexArrays(1, &vao);
        glGenBuffers(2, ids);
        mVao = vao;
        mVbo = ids[0];
        mIbo = ids[1];
        mGeneration = GpuContext::Generation();
        // The vertex array object remembers the attribute layout and the index buffer, so later
        // draws need to bind just mVao.
        glBindVertexArray(mVao);
        glBindBuffer(GL_ARRAY_BUFFER, mVbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mIbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, uv)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, color)));
        // The new buffers are empty; without this, unchanged geometry would pass for already
        // uploaded.
        mUploadedVertices.clear();
        mUploadedIndices.clear();
    }
    glBindVertexArray(mVao);
    // Sizes are compared first, so memcmp does not read past the end of the shorter list.
    const bool same = mUploadedVertices.size() == mVertices.size() && mUploadedIndices.size() == mIndices.size() &&
                      std::memcmp(mUploadedVertices.data(), mVertices.data(), mVertices.size() * sizeof(Vertex)) == 0 &&
                      std::memcmp(mUploadedIndices.data(), mIndices.data(), mIndices.size() * sizeof(std::uint32_t)) == 0;
    if (!same) {
        // The GL_ARRAY_BUFFER binding is not part of the vertex array object, so it is set again;
        // the index buffer came with mVao.
        glBindBuffer(GL_ARRAY_BUFFER, mVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mVertices.size() * sizeof(Vertex)), mVertices.data(), GL_DYNAMIC_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mIndices.size() * sizeof(std::uint32_t)),
                     mIndices.data(), GL_DYNAMIC_DRAW);
        mUploadedVertices = mVertices;
        mUploadedIndices = mIndices;
        ++mUploads;
    }
    static const Shader* shader = Shader::Find("UI/Default");
    // The colour is in the vertices; the shader's own colour stays white.
    shader->Use(projection, glm::vec4(1.0f));
    glActiveTexture(GL_TEXTURE0);
    bool blending = true;  // as the caller set it
    for (const Run& run : mRuns) {
        // Equal means the blend state is wrong for this run: opaque with blending on, or blended
        // with it off. Neighbouring runs of one kind switch nothing.
        if (run.opaque == blending) {
            blending = !run.opaque;
            if (blending) {
                glEnable(GL_BLEND);
            } else {
                glDisable(GL_BLEND);
            }
        }
        run.texture->Bind();
        // The last argument is a byte offset into the index buffer: firstIndex 6 gives 24.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<std::uintptr_t>(run.firstIndex) * sizeof(std::uint32_t)));
        ++mDrawCalls;
    }
    // The caller gets blending back enabled, even when the last run was opaque.
    if (!blending) glEnable(GL_BLEND);
    glBindVertexArray(0);
}

}  // namespace vr360
