#include "players/SphereLayout.h"

#include "engine/Log.h"
#include "engine/render/Renderer.h"
#include "engine/storage/SafeName.h"
#include "service/ContentDto.h"

namespace vr360 {
namespace {

glm::vec4 ToVec(const EyeRegion& r) { return {r.u, r.v, r.width, r.height}; }

// The front half as finely divided as the whole sphere of Mesh::CreateSphere's defaults.
constexpr int kSegments = 96, kRings = 48;

}  // namespace

ContentLayout LayoutOfContent(const ContentDto* content) {
    if (!content) return {};
    const LayoutReading reading = ReadContentLayout(content->Stereoscopic().value_or(""), content->DimentionType().value_or(""));
    if (!reading.unknown.empty()) {
        std::string line = "content " + SafeName::Quote(content->ContentID().value_or("")) + ": ";
        for (std::size_t i = 0; i < reading.unknown.size(); ++i) {
            const LayoutReading::Unknown& u = reading.unknown[i];
            if (i > 0) line += "; ";
            line += u.field + " " + SafeName::Quote(u.value) + " is not " + u.expected;
        }
        Log::Info(line + ": it plays as mono 360");
    }
    return reading.layout;
}

void ApplySphereLayout(MeshRenderer& sphere, const ContentLayout& layout) {
    if (layout.coverage == SphereCoverage::Front180) sphere.SetMesh(Mesh::CreateSphere(1.0f, kSegments / 2, kRings, true, 180.0f));
    const MaterialPtr& material = sphere.GetMaterial();
    material->SetMainTextureRegion(Eye::Left, ToVec(layout.LeftEye()));
    material->SetMainTextureRegion(Eye::Right, ToVec(layout.RightEye()));
    material->SetMainTextureRegion(Eye::Mono, ToVec(layout.LeftEye()));
}

}  // namespace vr360
