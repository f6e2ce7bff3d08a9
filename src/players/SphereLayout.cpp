/*
 * Turns a content record, and for a movie also the metadata probed from its file, into a
 * ContentLayout, and puts such a layout on the sphere. ReadingOfContent is the common first step:
 * LayoutOfContent logs the values it could not read and takes its layout, while LayoutOfMovie
 * hands the reading to ResolveLayout together with the movie's own metadata. ApplySphereLayout is
 * a separate step that changes the mesh and the material. No state is kept between calls.
 */
#include "players/SphereLayout.h"

#include "engine/Log.h"
#include "engine/media/MovieSphereProbe.h"
#include "engine/render/Renderer.h"
#include "engine/storage/SafeName.h"
#include "service/ContentDto.h"

namespace vr360 {
namespace {

glm::vec4 ToVec(const EyeRegion& r) { return {r.u, r.v, r.width, r.height}; }

// The front half as finely divided as the whole sphere of Mesh::CreateSphere's defaults.
constexpr int kSegments = 96, kRings = 48;

}  // namespace

namespace {

std::string ContentName(const ContentDto* content) {
    return "content " + SafeName::Quote(content ? content->ContentID().value_or("") : "");
}

}  // namespace

LayoutReading ReadingOfContent(const ContentDto* content) {
    // A missing record gives the same empty reading as a field left out; below, an absent field is
    // read as an empty string.
    if (!content) return {};
    return ReadContentLayout(content->Stereoscopic().value_or(""), content->DimentionType().value_or(""));
}

ContentLayout LayoutOfContent(const ContentDto* content) {
    if (!content) return {};
    const LayoutReading reading = ReadingOfContent(content);
    if (!reading.unknown.empty()) {
        std::string line = ContentName(content) + ": ";
        for (std::size_t i = 0; i < reading.unknown.size(); ++i) {
            const LayoutReading::Unknown& u = reading.unknown[i];
            if (i > 0) line += "; ";
            line += u.field + " " + SafeName::Quote(u.value) + " is not " + u.expected;
        }
        Log::Info(line + ": it plays as mono 360");
    }
    return reading.layout;
}

ContentLayout LayoutOfMovie(const ContentDto* content, const MovieSphereProbe& probe) {
    const LayoutReading reading = ReadingOfContent(content);
    // Without an opened movie there is no metadata to weigh, so the record's reading stands alone
    // and the probe's error goes to the log.
    if (!probe.opened) {
        Log::Info(ContentName(content) + ": " + probe.error + ": it plays as the catalogue says");
        return reading.layout;
    }
    const MetadataLayout movie = LayoutOfMetadata(probe.metadata);
    const ResolvedLayout resolved = ResolveLayout(reading, movie);
    std::string line = ContentName(content) + ": ";
    if (resolved.stereoFromMovie || resolved.coverageFromMovie) {
        line += "the movie's own metadata gives " + LayoutName(resolved.layout);
    } else if (!probe.metadata.StatesAnything()) {
        line += "the movie's metadata states no layout";
    } else {
        line += "the movie's metadata decides nothing the catalogue leaves open";
    }
    for (const std::string& unusable : movie.unusable) line += "; it states " + unusable + ", which the app does not show";
    Log::Info(line + ": it plays as " + LayoutName(resolved.layout));
    return resolved.layout;
}

void ApplySphereLayout(MeshRenderer& sphere, const ContentLayout& layout) {
    // Half the segments over half the circle keep the step: 48 over 180 degrees is 3.75 degrees
    // each, as 96 over 360. The mesh is replaced only here; a 360 layout leaves it as it is.
    if (layout.coverage == SphereCoverage::Front180) sphere.SetMesh(Mesh::CreateSphere(1.0f, kSegments / 2, kRings, true, 180.0f));
    const MaterialPtr& material = sphere.GetMaterial();
    material->SetMainTextureRegion(Eye::Left, ToVec(layout.LeftEye()));
    material->SetMainTextureRegion(Eye::Right, ToVec(layout.RightEye()));
    material->SetMainTextureRegion(Eye::Mono, ToVec(layout.LeftEye()));
}

}  // namespace vr360
