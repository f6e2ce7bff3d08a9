#pragma once
// Icons of the list scenes, drawn at start-up into textures: a white glyph on a round coloured
// button (or on nothing, for the alerts' pictures), anti-aliased from distance functions, so the
// 3D buttons stay sharp at the card distance in every viewing mode and need no image files.

#include <glm/vec4.hpp>

#include "engine/render/Texture.h"

namespace vr360::listui {

enum class Icon {
    Play,        // an installed content: open it
    Download,    // a content to fetch first
    Stream,      // play from the network
    Delete,
    Previous,    // page arrows
    Next,
    Reload,
    Home,        // back to the menu
    BackArrow,   // back to the channel list
    Close,
    Check,
    WifiOff,
    Warning,
    Loading,
    Picture,     // the placeholder while a thumbnail loads
};

// A square texture of `icon`: the glyph in `glyphColor` over a disc of `discColor` (alpha 0:
// no disc). Made once per combination and shared.
TexturePtr IconTexture(Icon icon, glm::vec4 discColor, glm::vec4 glyphColor = glm::vec4(1.0f));

// The picture a card shows until its thumbnail has loaded: a soft panel with a landscape glyph,
// 2:1 like the equirectangular thumbnails.
TexturePtr PlaceholderTexture();

}  // namespace vr360::listui
