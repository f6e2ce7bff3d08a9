/*
 * Works in two passes: the first finds each column's widest cell, the second writes the rows
 * padded to those widths.
 */
#include "app/TextTable.h"

#include <algorithm>

#include "engine/text/DisplayWidth.h"

namespace vr360 {

void PrintTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        if (widths.size() < row.size()) widths.resize(row.size(), 0);
        for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], DisplayWidth(row[c]));
    }
    std::string line;
    for (const auto& row : rows) {
        line.clear();
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            // The first pass made widths[c] at least this cell's width, so the unsigned
            // subtraction cannot wrap; widths 5 and 3 give 4 spaces.
            if (c + 1 < row.size()) line.append(widths[c] - DisplayWidth(row[c]) + 2, ' ');
        }
        out << line << "\n";
    }
}

}  // namespace vr360
