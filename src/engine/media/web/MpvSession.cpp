// The browser build's MpvSession: the page has no libmpv. Until movies play through the page's
// <video> element, opening a session fails with a text that the player's error alert shows.
#include "engine/media/MpvSession.h"

namespace vr360 {

std::unique_ptr<MpvSession> MpvSession::Create(bool, bool, std::string& error) {
    error = "movies do not play in the browser build yet";
    return nullptr;
}

// No session is ever made; these exist for the linker.
MpvSession::~MpvSession() = default;
void MpvSession::SetMemoryFramesOnSoftwareGl(bool) {}
void MpvSession::Load(const std::string&, const std::string&, const std::string&) {}
void MpvSession::Stop() {}
void MpvSession::SetPaused(bool) {}
void MpvSession::SeekTo(double) {}
bool MpvSession::HasVideo() const { return false; }
std::vector<MpvNotice> MpvSession::TakeNotices() { return {}; }
bool MpvSession::RenderIfNew(std::uint32_t, std::uint32_t, int, int) { return false; }
void MpvSession::ReleaseRenderer() {}

}  // namespace vr360
