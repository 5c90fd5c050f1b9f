#pragma once
// The certificate and key the TLS server presents, replaceable while it runs: every handshake
// picks up the pair loaded last, so a reload (SIGHUP) never touches a handshake in progress.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gnutls/abstract.h>
#include <gnutls/gnutls.h>

namespace lbserver {

class TlsCertificate {
public:
    TlsCertificate(std::string certPath, std::string keyPath);
    ~TlsCertificate();
    TlsCertificate(const TlsCertificate&) = delete;
    TlsCertificate& operator=(const TlsCertificate&) = delete;

    // Reads both files again; the pair in use stays when they are unreadable or do not match.
    bool Reload(std::string& error);

    // The handshake's certificate callback (GnuTLS calls it without a user pointer, so it asks the
    // one instance made active here). The pair it hands out stays alive for the life of this object.
    void MakeActive();
    static int SelectCertificate(gnutls_session_t session, const gnutls_datum_t* acceptedIssuers, int issuerCount,
                                 const gnutls_pk_algorithm_t* algorithms, int algorithmCount, gnutls_pcert_st** chain,
                                 unsigned int* chainLength, gnutls_privkey_t* key);

private:
    struct Pair;

    const std::string certPath_, keyPath_;
    std::mutex mutex_;
    const Pair* current_ = nullptr;
    // Pairs handed to handshakes are never freed while the service runs: a session may still read
    // the one it was given after a reload.
    std::vector<std::unique_ptr<Pair>> loaded_;
};

}  // namespace lbserver
