#pragma once
// PlayTypes: what each content's `play_type` means, in one table. A row says which player scene
// opens it, what kind of package it downloads, the check the bytes of a package stored as it came
// must pass, and what the player is given. The content list, the installer, the package paths and
// the server's catalogue check all read it; adding a play type is one row here plus its scene.
//
// Header only, so that vr360-server reads the same table without linking the app's core.
// Threads: any; the table is built on first use (a function-local static) and never changes.

#include <string>
#include <string_view>
#include <vector>

#include "core/Constants.h"

namespace vr360 {

// What a content of the play type downloads.
enum class PackageKind {
    MovieFile,  // the movie file itself, stored as it comes (never a zip)
    Photos,     // a zip with a slideshow manifest, or a single photo stored as it comes
};

// What the bytes of a package stored as it came (no zip) must begin like.
enum class StoredFileCheck {
    Movie,  // a movie container (PackageRules::CheckMovieFile)
    Photo,  // an image the player decodes (PackageRules::CheckPhotoFile)
};

// What the player scene is given as `AppObject::movieURL()` for an installed package.
enum class PlayerSource {
    FileUrl,        // "file://" plus the package file
    PlayDirectory,  // the play directory of a zip, or the package file itself; no "file://"
};

struct PlayType {
    std::string name;         // the catalogue's `play_type`
    std::string playerScene;  // the scene that plays it
    PackageKind package;
    StoredFileCheck storedCheck;
    PlayerSource source;
    bool streams;   // may play from its `streaming_url` without a download
    bool hotspots;  // its photos carry hotspot manifests that move between them (a tour)
};

// Every play type the app opens, in the order the catalogue check names them.
inline const std::vector<PlayType>& PlayTypes() {
    static const std::vector<PlayType> table = {
        {Constants::FILE_TYPE_VIDEO, Constants::SCENE_NAME_MOVIE_PLAYER, PackageKind::MovieFile,
         StoredFileCheck::Movie, PlayerSource::FileUrl, true, false},
        {Constants::FILE_TYPE_SLIDESHOW, Constants::SCENE_NAME_SLIDESHOW_PLAYER, PackageKind::Photos,
         StoredFileCheck::Photo, PlayerSource::PlayDirectory, false, false},
        {Constants::FILE_TYPE_PICTURE, Constants::SCENE_NAME_VIRTUALTOUR_PLAYER, PackageKind::Photos,
         StoredFileCheck::Photo, PlayerSource::PlayDirectory, false, true},
    };
    return table;
}

// The row of `name`, or nullptr for a play type the app does not open (empty included).
inline const PlayType* FindPlayType(std::string_view name) {
    for (const PlayType& row : PlayTypes())
        if (row.name == name) return &row;
    return nullptr;
}

}  // namespace vr360
