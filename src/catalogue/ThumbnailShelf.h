#pragma once
// ThumbnailShelf: the thumbnail pictures of a list scene in memory, uploaded and ready to draw:
// those of the page shown and of the pages beside it, so that turning a page only swaps the
// cards' textures. It lives on the list scene's object and goes with the scene.
//
// Loading: a picture is read from its cache file when there is one, else downloaded and, when
// it decodes, written to the cache (ThumbnailCache: downloaded once, never refreshed). Decoding
// (at the size a card needs in the window as it is then), the mipmap levels and the cache write
// run on a job runner of one worker, one picture at a time, in the order asked for; the
// upload to the GPU happens in Update, at most one picture a frame, pictures that a card is
// showing before those prepared ahead: however many pictures arrive together, no frame takes
// more than one upload. A URL is loaded once while it is on the shelf: a card that asks for a
// picture already on its way waits for that same load.
//
// A load that ends without a picture (the reply is no image, the download failed) leaves the
// shelf at once, so the next card that asks for it tries again, as a card always did; but a
// picture refused as too large to decode is remembered for the rest of the run (every shelf),
// so later visits of its list show the placeholder without reading or downloading it again.
// Keep drops every picture but those of the given URLs and stops their loads; the list scene
// keeps three pages' worth (kMaxPictures).
//
// Threads: main thread only. The pictures handed out are shared with the cards that show them.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/ThumbnailCache.h"
#include "engine/render/PixelImage.h"
#include "engine/render/Texture.h"
#include "engine/scene/Behaviour.h"

namespace vr360 {

class Scene;
template <class T>
class JobResult;

class ThumbnailShelf : public Behaviour {
    VR360_CLONEABLE(ThumbnailShelf)
public:
    ThumbnailShelf() = default;
    // A copy starts empty: pictures and loads belong to one scene.
    ThumbnailShelf(const ThumbnailShelf& other) : Behaviour(other) {}
    // Three pages of four cards: the page shown and the pages before and after it.
    static constexpr std::size_t kMaxPictures = 12;

    // One picture as the cards see it: awaitable (IsDone) by a card's frame task.
    struct Picture {
        TexturePtr texture;  // set when it ended with a picture
        bool ended = false;  // ready, or given up (texture none)
        bool IsDone() const { return ended; }
    };

    // The shelf of `scene` (the list scene's), none when it has none.
    static ThumbnailShelf* Of(Scene& scene);

    // The picture of `url`, whose cache file is `file` (empty: not cached), loading it unless it
    // is on the shelf already. `shown`: a card shows it now, so its upload goes first.
    std::shared_ptr<const Picture> Want(const std::string& url, const std::string& file, bool shown);
    // Drops every picture whose URL is not in `urls`, stopping their loads.
    void Keep(const std::vector<std::string>& urls);

    // Pictures on the shelf (loading or ready), and those still waiting for their upload.
    std::size_t Count() const { return mEntries.size(); }
    std::size_t WaitingForUpload() const;

    void Update() override;

private:
    struct Entry {
        std::string url;
        std::string file;
        std::shared_ptr<Picture> picture = std::make_shared<Picture>();
        TaskHandle task;
        bool shown = false;
        // Decoded and waiting for its upload.
        std::optional<PixelImage> image;
        std::vector<PixelImage> levels;
    };
    Task Load(std::shared_ptr<Entry> entry);
    // The end of a read or a download job: its log lines are written and its pixels wait for
    // their upload; a failed job or bytes that were no image end the entry without a picture.
    void Decoded(const std::shared_ptr<Entry>& entry, JobResult<ThumbnailCache::Loaded>& job);
    void EndWithoutPicture(const std::shared_ptr<Entry>& entry);

    std::map<std::string, std::shared_ptr<Entry>> mEntries;
    std::vector<std::shared_ptr<Entry>> mUploads;  // decoded, in the order they came
};

}  // namespace vr360
