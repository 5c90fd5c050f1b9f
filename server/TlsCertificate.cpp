/*
 * Loads a certificate chain and its private key from PEM files and hands them to GnuTLS during
 * handshakes. Reload builds a complete Pair, checks that the key fits the first certificate, and
 * then publishes it through current_ under mutex_. SelectCertificate, a static callback, finds the
 * instance through `active`, so MakeActive and a successful Reload must both come before the first
 * handshake.
 */
#include "TlsCertificate.h"

#include <atomic>
#include <fstream>
#include <sstream>

#include "ServiceLog.h"

namespace lbserver {

namespace {

constexpr unsigned kMaxChainLength = 16;

std::atomic<TlsCertificate*> active{nullptr};

bool ReadWhole(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

gnutls_datum_t Datum(std::string& text) {
    return gnutls_datum_t{reinterpret_cast<unsigned char*>(text.data()), static_cast<unsigned>(text.size())};
}

// The key id of a public key, or empty.
std::string KeyId(gnutls_pubkey_t key) {
    unsigned char id[64];
    size_t size = sizeof id;
    if (gnutls_pubkey_get_key_id(key, 0, id, &size) != 0) return {};
    return std::string(reinterpret_cast<char*>(id), size);
}

}  // namespace

struct TlsCertificate::Pair {
    gnutls_pcert_st chain[kMaxChainLength]{};
    unsigned chainLength = 0;
    gnutls_privkey_t key = nullptr;
    ~Pair() {
        for (unsigned i = 0; i < chainLength; ++i) gnutls_pcert_deinit(&chain[i]);
        if (key) gnutls_privkey_deinit(key);
    }
};

TlsCertificate::TlsCertificate(std::string certPath, std::string keyPath)
    : certPath_(std::move(certPath)), keyPath_(std::move(keyPath)) {}

TlsCertificate::~TlsCertificate() {
    TlsCertificate* self = this;
    // Clears the pointer only if it still names this object, so destroying an older instance
    // leaves a newer active one in place.
    active.compare_exchange_strong(self, nullptr);
}

bool TlsCertificate::Reload(std::string& error) {
    std::string certText, keyText;
    if (!ReadWhole(certPath_, certText)) {
        error = SystemError("cannot read " + certPath_);
        return false;
    }
    if (!ReadWhole(keyPath_, keyText)) {
        error = SystemError("cannot read " + keyPath_);
        return false;
    }
    auto pair = std::make_unique<Pair>();
    gnutls_datum_t certData = Datum(certText);
    // Goes in as the capacity of `chain` and comes back as the number of certificates read.
    pair->chainLength = kMaxChainLength;
    if (gnutls_pcert_list_import_x509_raw(pair->chain, &pair->chainLength, &certData, GNUTLS_X509_FMT_PEM, 0) < 0 ||
        pair->chainLength == 0) {
        // After a failed import there is nothing to free, and ~Pair walks chainLength entries.
        pair->chainLength = 0;
        error = certPath_ + " holds no PEM certificate";
        return false;
    }
    gnutls_datum_t keyData = Datum(keyText);
    int rc = gnutls_privkey_init(&pair->key);
    if (rc == 0) rc = gnutls_privkey_import_x509_raw(pair->key, &keyData, GNUTLS_X509_FMT_PEM, nullptr, 0);
    if (rc < 0) {
        error = keyPath_ + " holds no PEM private key: " + gnutls_strerror(rc);
        return false;
    }
    gnutls_pubkey_t keysPublic = nullptr;
    gnutls_pubkey_init(&keysPublic);
    const bool imported = gnutls_pubkey_import_privkey(keysPublic, pair->key, 0, 0) == 0;
    const std::string keyId = imported ? KeyId(keysPublic) : "";
    gnutls_pubkey_deinit(keysPublic);
    // The first certificate must be the server's own, ahead of its issuers. KeyId gives an empty
    // string on failure, so the empty test stops two failures from passing as a match.
    if (keyId.empty() || keyId != KeyId(pair->chain[0].pubkey)) {
        error = "the key in " + keyPath_ + " does not belong to the certificate in " + certPath_;
        return false;
    }
    // Files are read and parsed before the lock, so a handshake waits for little more than the
    // pointer swap. Moving the unique_ptr leaves the Pair where it is, so current_ stays valid.
    std::lock_guard lock(mutex_);
    current_ = pair.get();
    loaded_.push_back(std::move(pair));
    return true;
}

void TlsCertificate::MakeActive() { active = this; }

int TlsCertificate::SelectCertificate(gnutls_session_t, const gnutls_datum_t*, int, const gnutls_pk_algorithm_t*, int,
                                      gnutls_pcert_st** chain, unsigned int* chainLength, gnutls_privkey_t* key) {
    TlsCertificate* self = active;
    if (!self) return -1;
    std::lock_guard lock(self->mutex_);
    // Nothing has been loaded yet; -1 makes GnuTLS end the handshake.
    if (!self->current_) return -1;
    *chain = const_cast<gnutls_pcert_st*>(self->current_->chain);
    *chainLength = self->current_->chainLength;
    *key = self->current_->key;
    return 0;
}

}  // namespace lbserver
