#pragma once
// SceneManager: the registry of scene builders by name and the deferred scene load.
//
// LoadScene(name) takes effect at the start of the next frame (after input): the current
// scene's non-persistent objects go, with their frame tasks and delayed calls, and the named
// builder creates the new scene's objects and templates. Several requests in one frame: the
// last one wins. An unknown name is logged and ignored.
//
// Threads: main thread only.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vr360 {

class Scene;

class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;

    void Register(const std::string& name, Builder builder);
    bool Has(const std::string& name) const { return mBuilders.count(name) > 0; }
    // Registered names in registration order.
    const std::vector<std::string>& Names() const { return mOrder; }

    void LoadScene(const std::string& name);
    bool HasPendingLoad() const { return mPending.has_value(); }
    const std::string& CurrentName() const { return mCurrent; }
    // How many loads have been carried out.
    std::size_t LoadCount() const { return mLoadCount; }

    // Engine: carries out the pending load, if any, on `scene`.
    void ApplyPending(Scene& scene);

private:
    std::map<std::string, Builder> mBuilders;
    std::vector<std::string> mOrder;
    std::optional<std::string> mPending;
    std::string mCurrent;
    std::size_t mLoadCount = 0;
};

}  // namespace vr360
