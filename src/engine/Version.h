#pragma once
// The version of this build of vr360 and vr360-server (the project's version, as the .deb
// package names it), for their --version.
//
// Any thread; a constant.

namespace vr360 {

const char* Version();

}  // namespace vr360
