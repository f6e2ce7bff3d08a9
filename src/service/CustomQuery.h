#pragma once
// CustomQuery: the query text of a table read, "?$filter=(...)&$orderby=..." with spaces
// escaped as %20 and nothing else changed. Plain value; any thread.

#include <string>
#include <utility>

namespace vr360 {

class CustomQuery {
public:
    CustomQuery(std::string filter, std::string orderBy) : _filter(std::move(filter)), _orderBy(std::move(orderBy)) {}

    // Empty when both parts are empty.
    std::string ToString() const;

private:
    std::string _filter;
    std::string _orderBy;
};

}  // namespace vr360
