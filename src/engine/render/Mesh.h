#pragma once
// Mesh: triangles with positions, texture coordinates and vertex colours, in the object's local
// frame (left-handed, y up, z forward), and the shapes the scenes use:
//   - the photo sphere: an inside-out UV sphere for equirectangular images. Seen from its centre
//     the image centre (u = 0.5) lies at heading 0 (+z), u grows as the heading turns right,
//     the image's top row is straight up, and nothing is mirrored;
//   - quads (cards, hotspots, UI), boxes, and rings (radial timers, with a fill fraction).
// Texture coordinate v = 0 is the image's top row (images are stored top row first).
//
// Ownership: meshes are shared (shared_ptr) by the renderers that draw them; GL buffers are
// made on the first draw (or an earlier Upload) and freed with the mesh.
// Threads: main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace vr360 {

struct Bounds {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
    glm::vec3 Center() const { return (min + max) * 0.5f; }
    glm::vec3 Size() const { return max - min; }
    bool Contains(const glm::vec3& p) const {
        return p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x && p.y <= max.y && p.z <= max.z;
    }
};

struct Vertex {
    glm::vec3 position{0.0f};
    glm::vec2 uv{0.0f};
    glm::vec4 color{1.0f};
};

class Mesh {
public:
    Mesh() = default;
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;

    // Call after changing vertices or indices: recomputes the bounds, re-uploads on next draw.
    void MarkChanged();
    const Bounds& GetBounds() const { return mBounds; }
    // Moves on with every MarkChanged (a window redraws a frame whose meshes changed).
    std::uint64_t Version() const { return mVersion; }

    // Renderer: draws with the bound program (attributes 0 position, 1 uv, 2 colour).
    void Draw();
    // Makes the GL buffers and uploads the vertices now if the next Draw would (the shader
    // warm-up, before the first frame that shows the mesh); true when it uploaded.
    bool Upload();
    // Whether the GL buffers hold the current vertices (the next Draw uploads nothing).
    bool IsOnGpu() const;

    // The image's width goes once round (u = 0.5 straight ahead, +z). With `headingSpanDegrees`
    // under 360 the sphere covers only that part of the round, centred ahead, the whole image
    // spread across it (a 180° picture covers the front half).
    static std::shared_ptr<Mesh> CreateSphere(float radius = 1.0f, int segments = 96, int rings = 48,
                                              bool insideOut = true, float headingSpanDegrees = 360.0f);
    // A quad in the xy plane centred on the origin, facing -z (towards a viewer in front).
    static std::shared_ptr<Mesh> CreateQuad(float width = 1.0f, float height = 1.0f);
    static std::shared_ptr<Mesh> CreateBox(const glm::vec3& size = glm::vec3(1.0f));
    // A flat ring in the xy plane, facing -z. `fillFraction` (0..1) draws only that part of it,
    // starting at the top and going clockwise as seen by the viewer.
    static std::shared_ptr<Mesh> CreateRing(float innerRadius, float outerRadius, int segments = 64,
                                            float fillFraction = 1.0f);
    // Rebuilds a ring in place (radial timers change their fill every frame).
    void SetRing(float innerRadius, float outerRadius, int segments, float fillFraction);

private:
    void ReleaseGpu();
    Bounds mBounds;
    bool mDirty = true;
    std::uint64_t mVersion = 1;
    std::uint32_t mVao = 0, mVbo = 0, mIbo = 0;
    std::uint64_t mGeneration = 0;
};

using MeshPtr = std::shared_ptr<Mesh>;

}  // namespace vr360
