#pragma once
// CatalogueServer: the catalogue server of vr360-server and of the app's demo mode. It serves
// DIR over the mobile-service protocol:
//   GET /api/channels                    {"status":"OK","channels":[...]}
//   GET /api/contents?channel_id=N       {"status":"OK","contents":[...]} (unknown channel: [])
//   GET /api/blobsas?cn=C&am=MS          {"status":"OK","token":"se=...&sig=...","expires_ms":T,
//                                         "granted_ms":MS} (MS cut to MaxTokenSeconds)
//   GET /files/PATH                      thumbnails and streams named by the catalogue
//   GET /blobs/CONTAINER/PATH?TOKEN      downloads of that container; 403 without a valid token
//   GET /vr360-config.json               {"app_key":KEY,"catalogue_url":BASE} for the web app's page
//   GET /OTHER                           the web app's files, when it has a directory (WebAppFiles.h)
//   GET /auth/TARGET                     204 or 403: may TARGET (a client's path and query, as the
//                                        client sent them) be served? (nginx's auth_request; see
//                                        AccessCheck.h)
// Every /api/ request needs the header X-MOBILE-APPLICATION with the application key (401 with
// a JSON error otherwise); unknown APIs get 404. Files support HTTP ranges (206, 416). Relative
// URLs of the catalogue are answered as absolute URLs on the host and scheme the client used
// (see PublicUrl.h): its Host header, or X-Forwarded-Host and X-Forwarded-Proto when the request
// came from one of TrustedProxies, whose X-Forwarded-For also names the client for the
// per-address connection cap.
//
// Stateless: the catalogue directory and the token secret are the whole state, so servers started
// on the same catalogue with the same secret give the same answers and accept each other's tokens.
// /auth needs no application key: it reads no body and tells only yes or no, for a target whose
// answer a GET of that target would give anyone anyway.
//
// Threads: Start, Port and Stop are called from one owning thread; requests are served on the
// server's own threads. Stop (or destruction) waits until serving has ended.
// The application key and the token secret are never logged.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vr360::server {

struct CatalogueServerOptions {
    std::string Directory;                // holds catalogue.json and the files it names
    std::string BindAddress = "127.0.0.1";
    int Port = 0;                         // 0: a free port is chosen
    std::string AppKey;                   // empty: a random 32-character key is made (see AppKey())
    std::string TokenSecret;              // empty: 32 random bytes per start
    // Addresses of the proxies whose X-Forwarded-Host, -Proto and -For headers are believed.
    std::vector<std::string> TrustedProxies;
    // The longest download token granted; a longer "am" is cut to it. The reply says what was
    // granted ("expires_ms", "granted_ms").
    std::int64_t MaxTokenSeconds = 86400;
    // The time a client has to send a request's head (request line and headers), in all.
    int HeadTimeoutSeconds = 10;
    // In each ReplyGraceMs of writing a reply the client must take MinSendBytesPerSecond for
    // each second, or the connection is cut (it holds a connection of the caps that long). 16 KiB/s is a sixth of a slow but steady 100 kB/s client, and at it a package of
    // 100 MB would take nearly two hours: no download worth finishing is cut.
    long long ReplyGraceMs = 10000;
    std::uint64_t MinSendBytesPerSecond = 16 * 1024;
    // Open connections at most from one client address, and in all; more are refused at once.
    int MaxConnectionsPerAddress = 64;
    int MaxConnections = 1000;
    // Threads that answer requests (0: one a core less one, at least 8). Replies are written
    // by the server's poll loop, so slow readers hold none of them.
    int Workers = 0;
    // Each connection's send buffer in bytes (0: the system's, which grows on its own).
    int SendBufferBytes = 0;
    // PEM files of the certificate (chain) and its private key: both set, the server speaks
    // HTTPS only, and its replies' URLs are https.
    std::string TlsCertificateFile;
    std::string TlsKeyFile;
    // The browser build served at "/" (WebAppFiles.h), with its settings; empty: none.
    std::string WebAppDirectory;
    // Logs the publisher's check of the catalogue (server/check) whenever it loads or reloads,
    // from a background thread; serving never waits for it.
    bool CheckOnLoad = false;
};

class CatalogueServer {
public:
    explicit CatalogueServer(CatalogueServerOptions options);
    ~CatalogueServer();
    CatalogueServer(const CatalogueServer&) = delete;
    CatalogueServer& operator=(const CatalogueServer&) = delete;

    // Loads the catalogue, binds and starts serving in a background thread. False (with
    // Error()) when there is no good catalogue or the address cannot be bound.
    bool Start();
    void Stop();

    bool IsRunning() const;
    int Port() const;
    const std::string& AppKey() const;
    const std::string& Error() const;
    // "http://ADDRESS:PORT/", the base URL a client on this machine uses.
    std::string BaseUrl() const;

    struct Impl;

private:
    std::unique_ptr<Impl> mImpl;
};

// A random key of `length` letters and digits.
std::string RandomAlphanumericKey(std::size_t length = 32);

}  // namespace vr360::server
