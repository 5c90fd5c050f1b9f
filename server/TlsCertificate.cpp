#include "TlsCertificate.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdio>

namespace lbserver {

struct TlsCertificate::Pair {
    X509* leaf = nullptr;
    STACK_OF(X509) * chain = nullptr;
    EVP_PKEY* key = nullptr;
    ~Pair() {
        X509_free(leaf);
        sk_X509_pop_free(chain, X509_free);
        EVP_PKEY_free(key);
    }
};

namespace {

std::string LastOpenSslError() {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return "unknown error";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

}  // namespace

TlsCertificate::TlsCertificate(std::string certPath, std::string keyPath)
    : certPath(std::move(certPath)), keyPath(std::move(keyPath)) {}

TlsCertificate::~TlsCertificate() = default;

bool TlsCertificate::Reload(std::string& error) {
    auto pair = std::make_shared<Pair>();
    FILE* certFile = std::fopen(certPath.c_str(), "r");
    if (!certFile) {
        error = "cannot read " + certPath;
        return false;
    }
    pair->leaf = PEM_read_X509(certFile, nullptr, nullptr, nullptr);
    pair->chain = sk_X509_new_null();
    while (X509* next = PEM_read_X509(certFile, nullptr, nullptr, nullptr)) sk_X509_push(pair->chain, next);
    ERR_clear_error();  // The loop ends on a "no start line" error.
    std::fclose(certFile);
    if (!pair->leaf) {
        error = certPath + " holds no PEM certificate";
        return false;
    }
    FILE* keyFile = std::fopen(keyPath.c_str(), "r");
    if (!keyFile) {
        error = "cannot read " + keyPath;
        return false;
    }
    pair->key = PEM_read_PrivateKey(keyFile, nullptr, nullptr, nullptr);
    std::fclose(keyFile);
    if (!pair->key) {
        error = keyPath + " holds no PEM private key: " + LastOpenSslError();
        return false;
    }
    if (X509_check_private_key(pair->leaf, pair->key) != 1) {
        ERR_clear_error();
        error = "the key in " + keyPath + " does not belong to the certificate in " + certPath;
        return false;
    }
    std::lock_guard lock(mutex);
    current = std::move(pair);
    return true;
}

void TlsCertificate::Install(SSL_CTX* context) {
    SSL_CTX_set_cert_cb(context, &TlsCertificate::SelectCertificate, this);
}

int TlsCertificate::SelectCertificate(SSL* ssl, void* self) {
    auto* certificate = static_cast<TlsCertificate*>(self);
    std::shared_ptr<const Pair> pair;
    {
        std::lock_guard lock(certificate->mutex);
        pair = certificate->current;
    }
    if (!pair) return 0;
    return SSL_use_cert_and_key(ssl, pair->leaf, pair->key, pair->chain, 1) == 1 ? 1 : 0;
}

}  // namespace lbserver
