/*
 * Picks the table for the records left on a page and turns one of its rows into a position and a
 * rotation. ListItemPlacementFor() takes the row count from ListLayoutRows() and uses that one
 * number both to choose the table and to bound the row index, so the index stays inside the chosen
 * table.
 */
#include "catalogue/LayoutConstants.h"

#include <algorithm>

#include "engine/scene/EulerAngles.h"

namespace vr360 {

std::size_t ListLayoutRows(std::size_t count, std::size_t start) {
    // The sizes are unsigned: without the test, a `start` past `count` would wrap to a huge number
    // and choose the four-card table.
    const std::size_t remaining = count > start ? count - start : 0;
    if (remaining >= 4) return 4;
    if (remaining == 3) return 3;
    if (remaining == 2) return 2;
    return 1;
}

ListItemPlacement ListItemPlacementFor(std::size_t count, std::size_t start, std::size_t slot) {
    const std::size_t rows = ListLayoutRows(count, start);
    // `rows` is at least 1, so `rows - 1` cannot wrap. With two rows, slot 3 becomes row 1.
    const std::size_t r = std::min(slot, rows - 1);
    const float* position = nullptr;
    const int* rotation = nullptr;
    switch (rows) {
        case 4: position = LayoutConstants::LIST_ITEM_POSITION4[r]; rotation = LayoutConstants::LIST_ITEM_ROTATION4[r]; break;
        case 3: position = LayoutConstants::LIST_ITEM_POSITION3[r]; rotation = LayoutConstants::LIST_ITEM_ROTATION3[r]; break;
        case 2: position = LayoutConstants::LIST_ITEM_POSITION2[r]; rotation = LayoutConstants::LIST_ITEM_ROTATION2[r]; break;
        default: position = LayoutConstants::LIST_ITEM_POSITION1[r]; rotation = LayoutConstants::LIST_ITEM_ROTATION1[r]; break;
    }
    ListItemPlacement placement;
    placement.position = glm::vec3(position[0], position[1], position[2]);
    placement.rotation = QuatFromEulerDegrees(glm::vec3(static_cast<float>(rotation[0]), static_cast<float>(rotation[1]),
                                                        static_cast<float>(rotation[2])));
    placement.yDegrees = rotation[1];
    return placement;
}

}  // namespace vr360
