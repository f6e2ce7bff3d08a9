// vr360-server: the catalogue server (see ServerCommand.h).
#include <string>
#include <vector>

#include "server/ServerCommand.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return vr360::server::RunServerCommand(args);
}
