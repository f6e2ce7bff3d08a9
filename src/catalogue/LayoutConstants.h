#pragma once
// LayoutConstants: where the cards of one list page stand. A page of four, three, two or one
// card has its own table of world positions and turns (whole degrees, 0..359, only the turn
// about the vertical axis is ever set): the cards stand on a shallow arc in front of the camera,
// the outer ones turned towards the middle.
//
// Threads: any; constant tables.

#include <cstddef>
#include <span>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace vr360 {

class LayoutConstants {
public:
    static constexpr float LIST_ITEM_POSITION4[4][3] = {{-3.5f, 0, 5.4f}, {-1.25f, 0, 6}, {1.25f, 0, 6}, {3.5f, 0, 5.4f}};
    static constexpr int LIST_ITEM_ROTATION4[4][3] = {{0, 330, 0}, {0, 0, 0}, {0, 0, 0}, {0, 30, 0}};
    static constexpr float LIST_ITEM_POSITION3[3][3] = {{-2.5f, 0, 5.5f}, {0, 0, 6}, {2.5f, 0, 5.5f}};
    static constexpr int LIST_ITEM_ROTATION3[3][3] = {{0, 345, 0}, {0, 0, 0}, {0, 15, 0}};
    static constexpr float LIST_ITEM_POSITION2[2][3] = {{-1.25f, 0, 5.8f}, {1.25f, 0, 5.8f}};
    static constexpr int LIST_ITEM_ROTATION2[2][3] = {{0, 355, 0}, {0, 5, 0}};
    static constexpr float LIST_ITEM_POSITION1[1][3] = {{0, 0, 6}};
    static constexpr int LIST_ITEM_ROTATION1[1][3] = {{0, 0, 0}};
};

// The placement of one card of a page.
struct ListItemPlacement {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    int yDegrees = 0;  // the table's turn, as stored
};

// The tables chosen by the records left from `start` (four or more: the four-card arc; three,
// two; anything else: the one-card table), and the placement of slot `slot` in them. Slots past
// the chosen table's rows are clamped to its last row; callers place only slots with a record.
ListItemPlacement ListItemPlacementFor(std::size_t count, std::size_t start, std::size_t slot);
// How many rows the chosen table has (4, 3, 2 or 1).
std::size_t ListLayoutRows(std::size_t count, std::size_t start);

}  // namespace vr360
