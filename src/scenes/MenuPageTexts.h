#pragma once
// The texts of the help and licence-notice pages, built into the program from assets/help and
// assets/licenses.

namespace vr360 {

extern const char* const kHelpPageText;
extern const char* const kLicensePageText;

}  // namespace vr360
