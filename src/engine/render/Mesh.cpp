/*
 * Builds triangle meshes on the CPU and copies them to GL buffers when they are needed. The shape
 * builders fill the public vertices and indices and finish with MarkChanged, which sets the dirty
 * flag; Draw goes through Upload, which clears it. The buffers belong to one GL context
 * generation, so a mesh that outlives its context gets new ones on the next upload.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <epoxy/gl.h>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/trigonometric.hpp>

#include "engine/render/GpuContext.h"

namespace vr360 {

Mesh::~Mesh() { ReleaseGpu(); }

void Mesh::MarkChanged() {
    mDirty = true;
    ++mVersion;
    if (vertices.empty()) {
        mBounds = Bounds{};
        return;
    }
    // Starts from a real vertex, since a box starting at zero would always take in the origin.
    mBounds.min = mBounds.max = vertices.front().position;
    for (const Vertex& v : vertices) {
        mBounds.min = glm::min(mBounds.min, v.position);
        mBounds.max = glm::max(mBounds.max, v.position);
    }
}

bool Mesh::Upload() {
    // False means that nothing was uploaded, whether impossible or not needed, so Draw makes this
    // same test itself.
    if (!GpuContext::IsAlive() || indices.empty()) return false;
    if (!GpuContext::Owns(mGeneration)) {
        GLuint ids[2] = {0, 0};
        GLuint vao = 0;
        glGenVertexArrays(1, &vao);
        glGenBuffers(2, ids);
        mVao = vao;
        mVbo = ids[0];
        mIbo = ids[1];
        mGeneration = GpuContext::Generation();
        // New buffers are empty, so the vertices must go up even if they have not changed since
        // the last upload.
        mDirty = true;
    }
    if (!mDirty) return false;
    glBindVertexArray(mVao);
    glBindBuffer(GL_ARRAY_BUFFER, mVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STATIC_DRAW);
    // The vertex array records this binding and the attribute layouts below, so it must be bound
    // first; Draw then binds nothing else.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, color)));
    glBindVertexArray(0);
    mDirty = false;
    return true;
}

bool Mesh::IsOnGpu() const { return GpuContext::Owns(mGeneration) && !mDirty; }

void Mesh::Draw() {
    if (!GpuContext::IsAlive() || indices.empty()) return;
    Upload();
    glBindVertexArray(mVao);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
}

// Deletes the names only while their own context lives, as another context may use the same
// numbers. The generation is left alone, so Upload would not make buffers again after this; only
// the destructor calls it.
void Mesh::ReleaseGpu() {
    if (GpuContext::Owns(mGeneration)) {
        const GLuint buffers[2] = {mVbo, mIbo};
        glDeleteBuffers(2, buffers);
        const GLuint vao = mVao;
        glDeleteVertexArrays(1, &vao);
    }
    mVao = mVbo = mIbo = 0;
}

std::shared_ptr<Mesh> Mesh::CreateSphere(float radius, int segments, int rings, bool insideOut, float headingSpanDegrees) {
    auto mesh = std::make_shared<Mesh>();
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    // One more row and column than there are cells: the first and last columns of a full round
    // share positions but have u = 0 and u = 1, so the image does not run backwards across the
    // seam. The defaults give 49 * 97 = 4753 vertices.
    for (int r = 0; r <= rings; ++r) {
        const float v = static_cast<float>(r) / rings;  // 0: top row of the image
        // Runs from +90° at v = 0 through the horizon at v = 0.5 to -90° at v = 1.
        const float elevation = (0.5f - v) * glm::pi<float>();
        for (int s = 0; s <= segments; ++s) {
            // With a span of 180°, u = 0 lies at heading -90° and u = 1 at +90°.
            const float u = static_cast<float>(s) / segments;
            // u = 0.5 at heading 0 (+z); heading grows to the right (towards +x).
            const float heading = (u - 0.5f) * glm::radians(headingSpanDegrees);
            Vertex vertex;
            vertex.position = radius * glm::vec3(std::cos(elevation) * std::sin(heading), std::sin(elevation),
                                                  std::cos(elevation) * std::cos(heading));
            vertex.uv = {u, v};
            mesh->vertices.push_back(vertex);
        }
    }
    const auto at = [segments](int r, int s) { return static_cast<std::uint32_t>(r * (segments + 1) + s); };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const std::uint32_t a = at(r, s), b = at(r, s + 1), c = at(r + 1, s), d = at(r + 1, s + 1);
            // a and b are the cell's upper corners, c and d the lower ones. Seen from the centre,
            // a, b, c runs clockwise; the other order runs clockwise seen from outside.
            if (insideOut) {
                mesh->indices.insert(mesh->indices.end(), {a, b, c, b, d, c});
            } else {
                mesh->indices.insert(mesh->indices.end(), {a, c, b, b, c, d});
            }
        }
    }
    mesh->MarkChanged();
    return mesh;
}

std::shared_ptr<Mesh> Mesh::CreateQuad(float width, float height) {
    auto mesh = std::make_shared<Mesh>();
    const float w = width * 0.5f, h = height * 0.5f;
    // Top left, top right, bottom left, bottom right as the viewer sees them, with v = 0 on the
    // upper edge.
    mesh->vertices = {
        {{-w, h, 0}, {0, 0}, glm::vec4(1)},
        {{w, h, 0}, {1, 0}, glm::vec4(1)},
        {{-w, -h, 0}, {0, 1}, glm::vec4(1)},
        {{w, -h, 0}, {1, 1}, glm::vec4(1)},
    };
    mesh->indices = {0, 1, 2, 1, 3, 2};
    mesh->MarkChanged();
    return mesh;
}

std::shared_ptr<Mesh> Mesh::CreateBox(const glm::vec3& size) {
    auto mesh = std::make_shared<Mesh>();
    const glm::vec3 h = size * 0.5f;
    // Each face: its outward normal axis and two in-plane axes.
    const glm::vec3 normals[6] = {{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (const glm::vec3& n : normals) {
        // The top and bottom faces need another up axis, because a cross product with a parallel
        // normal would be zero.
        const glm::vec3 up = std::abs(n.y) > 0.5f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        const glm::vec3 right = glm::cross(up, n);  // left-handed: right of a face seen from outside
        // Faces share no vertices, since a corner has different texture coordinates on each: 24
        // vertices and 36 indices in all.
        const auto base = static_cast<std::uint32_t>(mesh->vertices.size());
        for (int i = 0; i < 4; ++i) {
            // Bit 0 of i picks the side and bit 1 the lower edge, so i = 0 gets uv (0, 0) and i =
            // 3 gets (1, 1).
            const float sx = (i & 1) ? 1.0f : -1.0f, sy = (i & 2) ? -1.0f : 1.0f;
            Vertex v;
            // The sum has 1 or -1 in each component, so multiplying by the half size puts it on a
            // corner.
            v.position = (n + right * sx + up * sy) * h;
            v.uv = {(sx + 1) * 0.5f, (1 - sy) * 0.5f};
            mesh->vertices.push_back(v);
        }
        mesh->indices.insert(mesh->indices.end(), {base, base + 1, base + 2, base + 1, base + 3, base + 2});
    }
    mesh->MarkChanged();
    return mesh;
}

std::shared_ptr<Mesh> Mesh::CreateRing(float innerRadius, float outerRadius, int segments, float fillFraction) {
    auto mesh = std::make_shared<Mesh>();
    mesh->SetRing(innerRadius, outerRadius, segments, fillFraction);
    return mesh;
}

void Mesh::SetRing(float innerRadius, float outerRadius, int segments, float fillFraction) {
    // Clearing keeps the vectors' capacity, so a rebuild that needs no more room allocates
    // nothing.
    vertices.clear();
    indices.clear();
    fillFraction = std::clamp(fillFraction, 0.0f, 1.0f);
    segments = std::max(segments, 3);
    // Rounding up keeps the arc exact and only shortens its steps: 64 segments at 0.3 give 19.2,
    // so 20 steps of 5.4° cover 108°.
    const int steps = std::max(1, static_cast<int>(std::ceil(segments * fillFraction)));
    // A fill of 0 leaves both lists empty, and Draw then does nothing.
    if (fillFraction > 0.0f) {
        for (int i = 0; i <= steps; ++i) {
            // Clockwise from the top as the viewer (looking along +z) sees it.
            const float angle = glm::two_pi<float>() * fillFraction * i / steps;
            const glm::vec3 dir(std::sin(angle), std::cos(angle), 0.0f);
            // v grows downwards, hence the minus: the top of the ring gets (0.5, 0). With radii
            // 0.5 and 1 the inner point there gets (0.5, 0.25).
            const glm::vec2 uvOuter = glm::vec2(0.5f) + glm::vec2(dir.x, -dir.y) * 0.5f;
            const glm::vec2 uvInner =
                glm::vec2(0.5f) + glm::vec2(dir.x, -dir.y) * 0.5f * (innerRadius / std::max(outerRadius, 1e-6f));
            vertices.push_back({dir * outerRadius, uvOuter, glm::vec4(1)});
            vertices.push_back({dir * innerRadius, uvInner, glm::vec4(1)});
        }
        for (int i = 0; i < steps; ++i) {
            // Outer points have even indices and inner ones odd: step 1 joins 2 and 3 to 4 and 5.
            const auto o0 = static_cast<std::uint32_t>(2 * i), i0 = o0 + 1, o1 = o0 + 2, i1 = o0 + 3;
            indices.insert(indices.end(), {o0, o1, i0, o1, i1, i0});
        }
    }
    // Needed for an empty ring too, so that its old bounds do not remain.
    MarkChanged();
}

}  // namespace vr360
