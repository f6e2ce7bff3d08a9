#pragma once
// SoftwareGl: whether the current GL context draws on the CPU (Mesa's llvmpipe and softpipe,
// SwiftShader and the like), for the parts that choose a cheaper way to draw there: the movie's
// frame conversion, the stereo eyes' multisampling.
//
// Threads: main thread, with a GL context current (it asks GL for the renderer's name).

namespace vr360 {

bool IsSoftwareGl();

}  // namespace vr360
