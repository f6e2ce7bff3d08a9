#pragma once
// Raw loopback HTTP for tests that must send exactly what they write (no client normalises the
// request) or open connections from other loopback addresses (127.0.0.x), as the per-address
// caps of the server see them.

#include <string>

namespace vr360::test {

// A TCP connection from `source` (127.0.0.x) to 127.0.0.1:`port`, whose reads give up after five
// seconds; -1 when it cannot connect. The caller closes it.
int ConnectLoopback(const std::string& source, int port);

// The status of the reply on `socket`, read to the end of its status line (0: none).
int ReadStatus(int socket);

}  // namespace vr360::test
