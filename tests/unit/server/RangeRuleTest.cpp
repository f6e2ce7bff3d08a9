// The server's Range check (RangesSatisfiable) on every form of a single range, and on specs
// that are not ranges at all: those are ignored (the whole file is counted), never counted as a
// negative number of bytes.

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "server/RequestRules.h"

namespace vr360::server {
namespace {

struct RangeCase {
    const char* header;
    std::uint64_t size;
    bool satisfiable;
    std::int64_t bytes;
};

TEST(RangeRuleTest, CountsTheBytesOfOneRange) {
    const RangeCase cases[] = {
        {"bytes=0-49", 100, true, 50},
        {"bytes=50-", 100, true, 50},
        {"bytes=-10", 100, true, 10},
        {"bytes=-500", 100, true, 100},
        {"bytes=90-500", 100, true, 10},
        {"bytes=99-99", 100, true, 1},
        {"bytes=100-", 100, false, 100},
        {"bytes=-0", 100, false, 100},
        {"bytes=-1", 0, false, 0},
        {"items=0-1", 100, true, 100},
        {"bytes=0-1,5-9", 100, true, 100},
        {"BYTES=0-49", 100, true, 50},         // the unit in any case
        {"Bytes=-10", 100, true, 10},
        {"bytes=-", 100, true, 100},           // malformed: ignored, the whole file
        {"bytes= 0-49", 100, true, 100},
        {"bytes=0-49 ,60-69", 100, true, 100}, // several ranges, blanks around the comma
        {"bytes=0-49,", 100, true, 50},        // an empty list element counts for nothing
        {"bytes=50-10", 100, false, 100},      // ends before it starts
        {"bytes=1000-,0-1", 100, true, 100},   // several: the whole file once, never 416
    };
    for (const auto& c : cases) {
        std::int64_t bytes = -1;
        EXPECT_EQ(RangesSatisfiable(c.header, c.size, bytes), c.satisfiable) << c.header;
        EXPECT_EQ(bytes, c.bytes) << c.header;
    }
}

// Found by the range_header and server_request fuzz targets: a second "-" made the end a
// negative number, and the reply was counted as -12 bytes.
TEST(RangeRuleTest, LeavesSpecsThatAreNoRangesToTheLibrary) {
    for (const char* header : {"bytes=--12", "bytes==1--99", "bytes=/blobs/0--12", "bytes=5--3", "bytes=+5-9",
                               "bytes=1-2-3", "bytes=0x1-2"}) {
        std::int64_t bytes = -1;
        EXPECT_TRUE(RangesSatisfiable(header, 100, bytes)) << header;
        EXPECT_EQ(bytes, 100) << header;
    }
}

}  // namespace
}  // namespace vr360::server
