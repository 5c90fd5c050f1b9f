#pragma once
// The certificate and key the TLS server presents, replaceable while it runs: every handshake
// picks up the pair loaded last, so a reload (SIGHUP) never touches a context in use.

#include <memory>
#include <mutex>
#include <string>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace lbserver {

class TlsCertificate {
public:
    TlsCertificate(std::string certPath, std::string keyPath);
    ~TlsCertificate();
    TlsCertificate(const TlsCertificate&) = delete;
    TlsCertificate& operator=(const TlsCertificate&) = delete;

    // Reads both files again; the pair in use stays when they are unreadable or do not match.
    bool Reload(std::string& error);

    // Makes `context` ask this object for the pair at each handshake.
    void Install(SSL_CTX* context);

private:
    struct Pair;
    static int SelectCertificate(SSL* ssl, void* self);

    const std::string certPath, keyPath;
    std::mutex mutex;
    std::shared_ptr<const Pair> current;
};

}  // namespace lbserver
