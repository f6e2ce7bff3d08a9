// vr360-bench-measure [--out FILE] -- COMMAND [ARGS...]
// Runs COMMAND and prints one line "wall_s user_s sys_s maxrss_kb exit" (to FILE when given,
// so that the command's own output stays apart). CPU and peak memory are those of the command
// and every child it waited for (getrusage of the children), so `sh -c "a | b"` counts both.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::string out;
    int i = 1;
    if (i + 1 < argc && std::strcmp(argv[i], "--out") == 0) {
        out = argv[i + 1];
        i += 2;
    }
    if (i < argc && std::strcmp(argv[i], "--") == 0) ++i;
    if (i >= argc) {
        std::fprintf(stderr, "usage: vr360-bench-measure [--out FILE] -- COMMAND [ARGS...]\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[i], argv + i);
        std::perror(argv[i]);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) < 0) {
        std::perror("vr360-bench-measure");
        return 2;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);  // the command and what it waited for
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    FILE* f = out.empty() ? stdout : std::fopen(out.c_str(), "w");
    if (!f) return 2;
    std::fprintf(f, "%.6f %.6f %.6f %ld %d\n", wall, seconds(children.ru_utime), seconds(children.ru_stime),
                 children.ru_maxrss, code);
    if (f != stdout) std::fclose(f);
    return code;
}
