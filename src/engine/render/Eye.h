#pragma once
// Eye: which picture a draw makes. A camera drawn on its own draws Mono; the stereo display
// draws the same camera twice, Left then Right. Each draw passes its eye down to the materials,
// so that one material can show each eye its own part of a texture (a stereo picture holds both).
//
// Threads: any (plain values).

#include <array>

namespace vr360 {

enum class Eye { Mono, Left, Right };

// The stereo display's two eyes, in drawing order.
inline constexpr std::array<Eye, 2> kStereoEyes{Eye::Left, Eye::Right};

// 0 for Mono and Left, 1 for Right: where an eye's view sits in a side-by-side target.
constexpr int EyeSlot(Eye eye) { return eye == Eye::Right ? 1 : 0; }

}  // namespace vr360
