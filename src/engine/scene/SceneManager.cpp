/*
 * Maps names to builder functions and swaps scenes by unloading the old objects, then running the
 * requested builder between BeginBuild and EndBuild.
 */
#include "engine/scene/SceneManager.h"

#include "engine/Log.h"
#include "engine/scene/Scene.h"

namespace vr360 {

void SceneManager::Register(const std::string& name, Builder builder) {
    if (!mBuilders.count(name)) mOrder.push_back(name);
    mBuilders[name] = std::move(builder);
}

void SceneManager::LoadScene(const std::string& name) {
    if (!Has(name)) {
        Log::Error("LoadScene: no scene named \"" + name + "\"");
        return;
    }
    mPending = name;
}

void SceneManager::ApplyPending(Scene& scene) {
    if (!mPending) return;
    // Copied and cleared first, so a LoadScene call made during the unload or build stays pending.
    const std::string name = *mPending;
    mPending.reset();
    scene.UnloadNonPersistent();
    mCurrent = name;
    ++mLoadCount;
    scene.BeginBuild(name);
    mBuilders.at(name)(scene);
    scene.EndBuild();
}

}  // namespace vr360
