#pragma once
// Debian's nginx run by a test on loopback, as the test's own user, with a temporary prefix for
// its pid, logs and temporary files: `nginx -p PREFIX -c CONFIG -e PREFIX/error.log`, kept in
// the foreground so that the test owns the process.

#include <filesystem>
#include <string>

namespace vr360::test {

class NginxProcess {
public:
    // /usr/sbin/nginx, or nginx on PATH; "" when there is none.
    static std::string BinaryPath();

    NginxProcess() = default;
    ~NginxProcess();
    NginxProcess(const NginxProcess&) = delete;
    NginxProcess& operator=(const NginxProcess&) = delete;

    // Starts nginx on `config` (which listens on 127.0.0.1:`port`) and waits (up to 10 s) until
    // the port takes connections. False with the reason (and nginx's error log) in Error().
    bool Start(const std::filesystem::path& config, const std::filesystem::path& prefix, int port);
    void Stop();

    const std::string& Error() const { return mError; }
    std::string AccessLog() const;

private:
    int mPid = -1;
    std::filesystem::path mPrefix;
    std::string mError;
};

}  // namespace vr360::test
