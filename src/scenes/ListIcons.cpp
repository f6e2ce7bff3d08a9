/*
 * Draws icons on the CPU from distance functions. The two texture functions walk the pixels, map
 * each centre to coordinates with y up, ask Glyph for the distance to the shape and turn it into
 * coverage that fades over one pixel at the edge. Glyph builds its pictures from a few primitives:
 * the minimum of two distances joins shapes, and the maximum with a negated distance cuts one out
 * of another. Finished textures are remembered by weak pointers, so one is shared while somebody
 * holds it and drawn again after the last holder lets go.
 */
#include "scenes/ListIcons.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace vr360::listui {

namespace {

using glm::vec2;
constexpr int kIconPixels = 128;
constexpr float kPi = 3.14159265f;

// Distance to the nearest point of the line from a to b: the projection is clamped to the ends,
// which gives strokes round caps once the caller subtracts a half-width. The ends must differ, or
// the division is by zero.
float Segment(vec2 p, vec2 a, vec2 b) {
    const vec2 pa = p - a, ba = b - a;
    const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h);
}

// Signed distance to a convex polygon given counter-clockwise (negative inside).
float Polygon(vec2 p, std::initializer_list<vec2> points) {
    const std::vector<vec2> v(points);
    float inside = -1e9f;
    float edge = 1e9f;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const vec2 a = v[i], b = v[(i + 1) % v.size()];
        // The edge turned clockwise, which points outwards only for counter-clockwise corners: an
        // edge along +x gives (0, -1), away from an interior above it.
        const vec2 n = glm::normalize(vec2(b.y - a.y, a.x - b.x));
        inside = std::max(inside, glm::dot(p - a, n));
        edge = std::min(edge, Segment(p, a, b));
    }
    // Inside, the largest plane distance is the nearest edge, negated. Outside, near a corner, it
    // would be too small, so the true distance to the edges is used.
    return inside > 0.0f ? edge : inside;
}

// Signed distance to a rectangle given by its half sizes. The first term counts outside, the
// second inside: at the centre of a box with halves 0.3 and 0.38 the result is -0.3.
float Box(vec2 p, vec2 centre, vec2 half) {
    const vec2 d = glm::abs(p - centre) - half;
    return glm::length(glm::max(d, vec2(0.0f))) + std::min(std::max(d.x, d.y), 0.0f);
}

// An arc of radius r and half-thickness w from angle a0 to a1 (radians, counter-clockwise from +x).
float Arc(vec2 p, vec2 centre, float r, float w, float a0, float a1) {
    const vec2 d = p - centre;
    // The angle is lifted by full turns until it is not below a0, so a sweep may pass the point
    // where atan2 jumps. For Reload, from 0.6 to about 5.63, a point at angle 0 becomes 6.28 and
    // falls in the gap.
    float angle = std::atan2(d.y, d.x);
    while (angle < a0) angle += 2 * kPi;
    if (angle <= a1) return std::abs(glm::length(d) - r) - w;
    const vec2 e0 = centre + r * vec2(std::cos(a0), std::sin(a0));
    const vec2 e1 = centre + r * vec2(std::cos(a1), std::sin(a1));
    // Beyond the sweep the nearest end point counts, which rounds the arc's ends.
    return std::min(glm::length(p - e0), glm::length(p - e1)) - w;
}

// Distance to the glyph (negative inside), in units where the icon spans -1..1, y up.
float Glyph(Icon icon, vec2 p) {
    constexpr float w = 0.085f;  // stroke half-width
    switch (icon) {
        case Icon::Play: return Polygon(p, {{-0.28f, -0.42f}, {0.46f, 0.0f}, {-0.28f, 0.42f}});
        case Icon::Download:
            return std::min({Segment(p, {0, 0.45f}, {0, -0.2f}) - w, Segment(p, {-0.3f, 0.05f}, {0, -0.25f}) - w,
                             Segment(p, {0.3f, 0.05f}, {0, -0.25f}) - w, Segment(p, {-0.4f, -0.48f}, {0.4f, -0.48f}) - w});
        case Icon::Stream:
            return std::min({Polygon(p, {{-0.48f, -0.3f}, {0.05f, 0.0f}, {-0.48f, 0.3f}}),
                             Arc(p, {-0.1f, 0.0f}, 0.33f, 0.065f, -0.8f, 0.8f),
                             Arc(p, {-0.1f, 0.0f}, 0.55f, 0.065f, -0.8f, 0.8f)});
        case Icon::Delete:
            // The bin is a box, grown by 0.02 to round its corners, with a smaller box cut out to
            // leave its walls; a lid and a handle are joined on.
            return std::min({std::max(Box(p, {0, -0.1f}, {0.3f, 0.38f}) - 0.02f, -(Box(p, {0, -0.08f}, {0.17f, 0.27f}))),
                             Segment(p, {-0.42f, 0.36f}, {0.42f, 0.36f}) - w * 0.8f,
                             Box(p, {0, 0.45f}, {0.12f, 0.06f})});
        case Icon::Previous:
            return std::min(Segment(p, {0.15f, 0.42f}, {-0.25f, 0.0f}), Segment(p, {-0.25f, 0.0f}, {0.15f, -0.42f})) - w * 1.2f;
        case Icon::Next:
            return std::min(Segment(p, {-0.15f, 0.42f}, {0.25f, 0.0f}), Segment(p, {0.25f, 0.0f}, {-0.15f, -0.42f})) - w * 1.2f;
        case Icon::Reload:
            // The arc covers 288 degrees, and the arrowhead sits on its starting end.
            return std::min(Arc(p, {0, 0}, 0.4f, w, 0.6f, 0.6f + 1.6f * kPi),
                            Polygon(p, {{0.12f, 0.3f}, {0.5f, 0.08f}, {0.52f, 0.52f}}));
        case Icon::Home:
            // The door is cut slightly past the bottom of the walls, so no sill is left under it.
            return std::min(Polygon(p, {{-0.5f, 0.02f}, {0.5f, 0.02f}, {0.0f, 0.5f}}),
                            std::max(Box(p, {0, -0.22f}, {0.32f, 0.26f}), -Box(p, {0, -0.3f}, {0.09f, 0.19f})));
        case Icon::BackArrow:
            return std::min({Segment(p, {-0.4f, 0}, {0.42f, 0}) - w, Segment(p, {-0.4f, 0}, {-0.05f, 0.35f}) - w,
                             Segment(p, {-0.4f, 0}, {-0.05f, -0.35f}) - w});
        case Icon::Close:
            return std::min(Segment(p, {-0.32f, -0.32f}, {0.32f, 0.32f}), Segment(p, {-0.32f, 0.32f}, {0.32f, -0.32f})) - w;
        case Icon::Check:
            return std::min(Segment(p, {-0.38f, 0.0f}, {-0.1f, -0.3f}), Segment(p, {-0.1f, -0.3f}, {0.42f, 0.3f})) - w;
        case Icon::WifiOff:
            return std::min({Arc(p, {0, -0.35f}, 0.75f, 0.07f, 0.25f * kPi, 0.75f * kPi),
                             Arc(p, {0, -0.35f}, 0.48f, 0.07f, 0.25f * kPi, 0.75f * kPi),
                             glm::length(p - vec2(0, -0.3f)) - 0.12f,
                             Segment(p, {-0.6f, 0.55f}, {0.6f, -0.6f}) - 0.07f});
        case Icon::Warning:
            // The stroke and dot of the exclamation mark are holes in the triangle, and whatever
            // lies behind shows through them.
            return std::min(std::max(Polygon(p, {{-0.62f, -0.5f}, {0.62f, -0.5f}, {0.0f, 0.6f}}),
                                     -std::min(Segment(p, {0, 0.25f}, {0, -0.12f}) - 0.07f,
                                               glm::length(p - vec2(0, -0.3f)) - 0.08f)),
                            1.0f);
        case Icon::Loading: return Arc(p, {0, 0}, 0.5f, 0.09f, 0.3f, 0.3f + 1.5f * kPi);
        case Icon::Picture:
            return std::min(Polygon(p, {{-0.6f, -0.4f}, {0.1f, -0.4f}, {-0.25f, 0.15f}}),
                            std::min(Polygon(p, {{-0.1f, -0.4f}, {0.6f, -0.4f}, {0.25f, 0.0f}}),
                                     glm::length(p - vec2(0.32f, 0.32f)) - 0.14f));
    }
    // Reached only by a value outside the cases above; this far from any edge the coverage is 0
    // and nothing is drawn.
    return 1.0f;
}

// Blends colours whose alpha is not multiplied in, hence the division by the combined alpha. Two
// fully transparent layers return early, before that division by zero.
glm::vec4 Over(glm::vec4 top, glm::vec4 bottom) {
    const float a = top.a + bottom.a * (1 - top.a);
    if (a <= 0) return glm::vec4(0);
    const glm::vec3 c = (glm::vec3(top) * top.a + glm::vec3(bottom) * bottom.a * (1 - top.a)) / a;
    return glm::vec4(c, a);
}

// Adding a half rounds to the nearest step: 0.5 becomes 128.
std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

TexturePtr IconTexture(Icon icon, glm::vec4 discColor, glm::vec4 glyphColor) {
    using Key = std::tuple<int, float, float, float, float, float, float, float, float>;
    static std::map<Key, std::weak_ptr<Texture>> made;
    const Key key{static_cast<int>(icon), discColor.r, discColor.g, discColor.b, discColor.a,
                  glyphColor.r, glyphColor.g, glyphColor.b, glyphColor.a};
    // An entry whose texture has died is left in place and overwritten after the redraw.
    if (auto it = made.find(key); it != made.end()) {
        if (TexturePtr texture = it->second.lock()) return texture;
    }
    PixelImage image;
    image.width = image.height = kIconPixels;
    image.rgba.resize(static_cast<std::size_t>(kIconPixels) * kIconPixels * 4);
    const float pixel = 2.0f / kIconPixels;
    // A glyph on a disc is drawn a little smaller so it keeps a margin inside the disc.
    const float glyphScale = discColor.a > 0 ? 1.45f : 1.05f;
    for (int y = 0; y < kIconPixels; ++y) {
        for (int x = 0; x < kIconPixels; ++x) {
            // Samples pixel centres, with row 0 at the top: its y is about 0.99.
            const vec2 p((x + 0.5f) * pixel - 1.0f, 1.0f - (y + 0.5f) * pixel);
            // Coverage is one half on the rim and runs from 1 to 0 across one pixel. The radius of
            // 0.97 leaves nearly two pixels to the border, so the soft rim is not cut off.
            const float disc = std::clamp(0.5f - (glm::length(p) - 0.97f) / pixel, 0.0f, 1.0f);
            // Scaling the point up shrinks the glyph: at 1.45 a corner at 0.5 lands at about 0.34.
            // Distances grow by the same factor, so dividing by it keeps the soft edge one pixel
            // wide.
            const float glyph = std::clamp(0.5f - Glyph(icon, p * glyphScale) / (pixel * glyphScale), 0.0f, 1.0f);
            const glm::vec4 colour = Over(glm::vec4(glm::vec3(glyphColor), glyphColor.a * glyph),
                                          glm::vec4(glm::vec3(discColor), discColor.a * disc));
            std::uint8_t* out = &image.rgba[(static_cast<std::size_t>(y) * kIconPixels + x) * 4];
            out[0] = Byte(colour.r);
            out[1] = Byte(colour.g);
            out[2] = Byte(colour.b);
            out[3] = Byte(colour.a);
        }
    }
    TexturePtr texture = Texture::FromImage(std::move(image));
    // Keeps filtering at a border from mixing in the opposite side.
    texture->SetWrap(TextureWrap::Clamp);
    made[key] = texture;
    return texture;
}

TexturePtr PlaceholderTexture() {
    static std::weak_ptr<Texture> made;
    if (TexturePtr texture = made.lock()) return texture;
    constexpr int kWidth = 256, kHeight = 128;
    PixelImage image;
    image.width = kWidth;
    image.height = kHeight;
    image.rgba.resize(static_cast<std::size_t>(kWidth) * kHeight * 4);
    const float pixel = 2.0f / kHeight;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Both axes use the step derived from the height, so x runs from -2 to 2 and the glyph
            // is not stretched on the 2:1 picture.
            const vec2 p(((x + 0.5f) - kWidth / 2.0f) * pixel, 1.0f - (y + 0.5f) * pixel);
            const float t = static_cast<float>(y) / static_cast<float>(kHeight);
            const glm::vec3 base = glm::mix(glm::vec3(0.20f, 0.25f, 0.36f), glm::vec3(0.14f, 0.17f, 0.25f), t);
            const float glyph = std::clamp(0.5f - Glyph(Icon::Picture, p * 1.6f) / (pixel * 1.6f), 0.0f, 1.0f);
            // The glyph is mixed into the shaded panel rather than layered over it, so the picture
            // is opaque throughout.
            const glm::vec3 c = glm::mix(base, glm::vec3(0.42f, 0.48f, 0.60f), glyph);
            std::uint8_t* out = &image.rgba[(static_cast<std::size_t>(y) * kWidth + x) * 4];
            out[0] = Byte(c.r);
            out[1] = Byte(c.g);
            out[2] = Byte(c.b);
            out[3] = 255;
        }
    }
    TexturePtr texture = Texture::FromImage(std::move(image));
    texture->SetWrap(TextureWrap::Clamp);
    made = texture;
    return texture;
}

}  // namespace vr360::listui
