/*
 * Serves TLS with a certificate generated at run time. make builds an identity whose init creates
 * the key, signs the certificate, writes it out for the client and loads both into one SSL_CTX.
 * Each accept then runs a handshake on a socket under that shared context and wraps the session in
 * a stream.
 */
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <csignal>
#include <cstdio>

#include "stream.hpp"

namespace zor::test {
namespace {

class TlsStream : public Stream {
 public:
  explicit TlsStream(SSL* ssl) : ssl_(ssl) {}
  // SSL_set_fd does not hand over the descriptor, so freeing the session leaves the socket open
  // for its owner to close.
  ~TlsStream() override { SSL_free(ssl_); }
  long read(char* buffer, std::size_t size) override {
    std::size_t n = 0;
    // Every failure reads as 0, so an error looks like the end of the stream and no negative value
    // is returned.
    return SSL_read_ex(ssl_, buffer, size, &n) == 1 ? static_cast<long>(n) : 0;
  }
  bool write(std::string_view bytes) override {
    std::size_t n = 0;
    return bytes.empty() || SSL_write_ex(ssl_, bytes.data(), bytes.size(), &n) == 1;
  }

 private:
  SSL* ssl_;
};

bool add_extension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The certificate is both issuer and subject here, as it signs itself.
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  // X509_add_ext stores a copy, so this one is freed on success and failure alike.
  X509_EXTENSION_free(ext);
  return ok;
}

class OpenSslIdentity : public TlsIdentity {
 public:
  // Also runs after an init that stopped halfway: the OpenSSL free functions accept the members
  // still null.
  ~OpenSslIdentity() override {
    SSL_CTX_free(ctx_);
    X509_free(cert_);
    EVP_PKEY_free(key_);
  }

  bool init(const platform::Path& certificate_file) {
    key_ = EVP_EC_gen("P-256");
    cert_ = X509_new();
    if (!key_ || !cert_) return false;
    // X.509 versions count from zero: 2 means v3, which extensions require.
    X509_set_version(cert_, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert_), 1);
    // Valid from an hour ago until 24 hours ahead, so a clock slightly behind still accepts it.
    X509_gmtime_adj(X509_getm_notBefore(cert_), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert_), 24 * 3600);
    X509_set_pubkey(cert_, key_);
    X509_NAME* name = X509_get_subject_name(cert_);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert_, name);
    // Signing comes last because the signature covers the names, dates, key and extensions set
    // above.
    if (!add_extension(cert_, NID_subject_alt_name, "IP:127.0.0.1") ||
        !add_extension(cert_, NID_basic_constraints, "critical,CA:TRUE") ||
        !add_extension(cert_, NID_key_usage, "critical,digitalSignature,keyCertSign") ||
        X509_sign(cert_, key_, EVP_sha256()) == 0)
      return false;

    FILE* out = std::fopen(certificate_file.c_str(), "wb");
    if (!out) return false;
    const bool written = PEM_write_X509(out, cert_) == 1;
    std::fclose(out);

    ctx_ = SSL_CTX_new(TLS_server_method());
    return written && ctx_ && SSL_CTX_use_certificate(ctx_, cert_) == 1 &&
           SSL_CTX_use_PrivateKey(ctx_, key_) == 1;
  }

  std::unique_ptr<Stream> accept(net::Handle socket) override {
    SSL* ssl = SSL_new(ctx_);
    SSL_set_fd(ssl, static_cast<int>(socket));
    if (SSL_accept(ssl) != 1) {
      SSL_free(ssl);
      return nullptr;
    }
    return std::make_unique<TlsStream>(ssl);
  }

 private:
  EVP_PKEY* key_ = nullptr;
  X509* cert_ = nullptr;
  SSL_CTX* ctx_ = nullptr;
};

}  // namespace

std::unique_ptr<TlsIdentity> TlsIdentity::make(const platform::Path& certificate_file) {
  // OpenSSL writes the handshake with write(), not send(MSG_NOSIGNAL): a client that refuses the
  // certificate and hangs up first would end the whole test process with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  auto identity = std::make_unique<OpenSslIdentity>();
  if (!identity->init(certificate_file)) return nullptr;
  return identity;
}

}  // namespace zor::test
