// The browser's storage: the data directory is the page's IDBFS (web/vr360-storage.js mounts it
// and fills it before main), whose files live in memory until a sync copies them to the
// origin's IndexedDB. Persist starts that sync on the page's main thread; the page's script
// keeps one running at a time (a Persist during a sync is followed by another) and logs a
// failed one with `what`.
#include <emscripten/emscripten.h>

#include <string>

#include "engine/storage/StorageBackend.h"

namespace vr360 {
namespace {

class PageStorage : public StorageBackend {
public:
    void Persist(std::string_view what) override {
        const std::string text(what);
        // Proxied (and waited for) when a worker thread calls: the sync belongs to the page.
        MAIN_THREAD_EM_ASM(
            {
                if (typeof vr360Storage !== 'undefined') {
                    vr360Storage.persist(UTF8ToString($0));
                } else {
                    console.error('vr360-storage: no page storage here: ' + UTF8ToString($0) + ' is not kept');
                }
            },
            text.c_str());
    }
};

}  // namespace

std::unique_ptr<StorageBackend> MakeStorageBackend() { return std::make_unique<PageStorage>(); }

}  // namespace vr360
