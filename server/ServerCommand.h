#pragma once
// The command line of vr360-server:
//   vr360-server serve DIR [--port N] [--bind ADDR] [--app-key KEY | --app-key-file FILE]
//                          [--token-secret TEXT | --token-secret-file FILE] [--trusted-proxy ADDR ...]
//                          [--tls-cert FILE --tls-key FILE] [--web-app WEBDIR]
//   vr360-server nginx-config DIR [--api HOST:PORT ...] [--listen ADDR:PORT]
//                                 [--tls-cert FILE --tls-key FILE] [--web-app WEBDIR]
//   vr360-server demo-content DIR [--small]
//   vr360-server check DIR
// The application key may also come from the environment (VR360_APP_KEY), the token secret
// from VR360_TOKEN_SECRET. Without a key the server refuses to start. Once listening it prints
// one line "listening on http://ADDR:PORT/" on stdout, and it stops on SIGINT or SIGTERM.
// The token secret file is read once at start (its whole text, a final line break dropped); one
// that other users may read is named in a warning. Neither secret is ever printed.
// serve answers the browser build of the app at "/" from WEBDIR, by default the "web" folder of
// the installed or built assets when there is one (server/WebAppFiles.h).
// nginx-config prints the nginx configuration for DIR on stdout (see NginxConfig.h); without
// --api the one API server is 127.0.0.1:8081, without --listen nginx listens on 127.0.0.1:8080.
// demo-content writes the demo catalogue into DIR, or finds it finished there (see
// server/demo/DemoContent.h); --small (or VR360_DEMO_CONTENT_SIZE=small) makes the small size.
// check DIR prints what the app would refuse or fail on in DIR (server/check/CheckCommand.h);
// serve logs the same findings whenever its catalogue loads. --help or -h prints the usage on
// stdout and exits 0; a wrong command line prints it on stderr and exits 2.

#include <string>
#include <vector>

namespace vr360::server {

// Runs the command (arguments after the program name); returns the exit code.
int RunServerCommand(const std::vector<std::string>& args);

}  // namespace vr360::server
