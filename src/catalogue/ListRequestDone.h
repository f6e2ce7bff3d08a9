#pragma once
// ListRequestDone: what a list scene's frame task waits on (`co_await done;`): the completion
// flag of its service object, read with acquire order once per frame. A named object, not an
// Until with a lambda: GCC 12 destroys a temporary inside a co_await expression twice.
//
// Threads: main thread only.

#include <memory>

#include "service/CatalogueManager.h"

namespace vr360 {

struct ListRequestDone {
    std::shared_ptr<CatalogueManager> service;
    bool (CatalogueManager::*flag)() const;
    bool IsDone() const { return (service.get()->*flag)(); }
};

}  // namespace vr360
