// Throw-away certificate authority and server certificate for the stand-in's TLS mode.
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "standin_core.hpp"

namespace standin::detail {

namespace {

// Creates a throw-away certificate authority and a localhost server certificate in memory and
// hands both back as PEM text together with the server key. make_tls_material generates the two
// P-256 keys, then the self-signed CA, then the server certificate, because the last needs the
// CA's name, key identifier and private key. make_cert builds both kinds, and its ca flag picks
// the extensions. Own ties the OpenSSL objects to scope, so the early error returns release them
// too; the CA's private key is not part of the result.
struct Free {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(BIO* p) const { BIO_free(p); }
};
template <class T>
using Own = std::unique_ptr<T, Free>;

// The extension is parsed from its config-style text. X509_add_ext stores a copy, so the parsed
// object is freed here whether or not adding it worked.
bool add_ext(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

Own<X509> make_cert(EVP_PKEY* key, const char* cn, X509* issuer, EVP_PKEY* issuer_key, bool ca) {
  Own<X509> cert(X509_new());
  if (!cert) return nullptr;
  // The field counts from zero: 2 means X.509 v3, the version that permits extensions.
  X509_set_version(cert.get(), 2);
  unsigned char serial[16];
  if (RAND_bytes(serial, sizeof serial) != 1) return nullptr;
  // Keeps the serial below 2^127, so its DER form needs no extra leading zero byte; a first byte
  // of 0xff becomes 0x7f.
  serial[0] &= 0x7f;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  // Starting an hour ago tolerates a clock that runs slightly behind.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 2L * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("quarro standin"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
  // Without an issuer the certificate names itself, so issuer_key must then be its own key.
  X509* iss = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(iss));
  bool ok = true;
  if (ca) {
    ok = add_ext(cert.get(), iss, NID_basic_constraints, "critical,CA:TRUE") &&
         add_ext(cert.get(), iss, NID_key_usage, "critical,keyCertSign,cRLSign") &&
         add_ext(cert.get(), iss, NID_subject_key_identifier, "hash");
  } else {
    ok = add_ext(cert.get(), iss, NID_basic_constraints, "critical,CA:FALSE") &&
         add_ext(cert.get(), iss, NID_key_usage, "critical,digitalSignature,keyEncipherment") &&
         add_ext(cert.get(), iss, NID_ext_key_usage, "serverAuth") &&
         add_ext(cert.get(), iss, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1") &&
         add_ext(cert.get(), iss, NID_authority_key_identifier, "keyid:always");
  }
  // Signing comes last because the signature covers the fields and extensions set above.
  if (!ok || X509_sign(cert.get(), issuer_key, EVP_sha256()) == 0) return nullptr;
  return cert;
}

std::string pem_of(X509* cert) {
  Own<BIO> bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(bio.get(), cert);
  char* data = nullptr;
  long n = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(n));
}

std::string pem_of(EVP_PKEY* key) {
  Own<BIO> bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  long n = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(n));
}

}  // namespace

std::optional<TlsMaterial> make_tls_material(std::string& error) {
  Own<EVP_PKEY> ca_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  Own<EVP_PKEY> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  if (!ca_key || !key) {
    error = "key generation failed";
    return std::nullopt;
  }
  Own<X509> ca = make_cert(ca_key.get(), "quarro standin test CA", nullptr, ca_key.get(), true);
  if (!ca) {
    error = "CA certificate failed";
    return std::nullopt;
  }
  Own<X509> cert = make_cert(key.get(), "localhost", ca.get(), ca_key.get(), false);
  if (!cert) {
    error = "server certificate failed";
    return std::nullopt;
  }
  TlsMaterial m;
  m.ca_pem = pem_of(ca.get());
  // The server's own certificate must come first, followed by its issuer.
  m.cert_pem = pem_of(cert.get()) + m.ca_pem;
  m.key_pem = pem_of(key.get());
  return m;
}

}  // namespace standin::detail
