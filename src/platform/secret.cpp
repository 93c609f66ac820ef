/*
 * Encrypts and decrypts strings with AES-256-GCM under a 32-byte key kept in a file. Protecting
 * loads the key, or creates it on first use, encrypts under a fresh random nonce and returns the
 * marker plus Base64 of nonce, ciphertext and tag; unprotecting takes that layout apart and never
 * creates a key. Both sides feed the same constant text into the tag and set cipher, nonce length,
 * key with nonce, constant text and data in that order. The state of the key file decides whether
 * a new key may be written, since replacing a key makes the values protected with it unreadable.
 */
#include "platform/secret.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "platform/base64.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"

namespace quarro::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;
// Bound into the tag so that a value made for another purpose under the same key never passes.
constexpr std::string_view kAad = "quarro-desktop secret v1";

// The key's bytes are wiped when it goes out of scope.
struct Key {
  std::string bytes;
  Key() = default;
  // Declaring the move constructor removes the implicit copies, so a Key can be handed on but not
  // duplicated by accident.
  Key(Key&& o) noexcept : bytes(std::move(o.bytes)) {}
  Key& operator=(Key&&) = delete;
  ~Key() {
    if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
  }
};

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// Only missing and damaged permit writing a new key; unreadable covers failures such as denied
// access, where a good key may still be there.
enum class KeyState { good, missing, damaged, unreadable };

KeyState read_key(const fs::path& path, Key& key) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? KeyState::missing : KeyState::unreadable;
  if (!S_ISREG(st.st_mode)) return KeyState::unreadable;
  auto bytes = read_file_whole(path, 4096);
  if (!bytes) return KeyState::unreadable;
  key.bytes = std::move(*bytes);
  if (key.bytes.size() != kKeyBytes) return KeyState::damaged;
  // A key file that others may read protects nothing; narrow it back to the owner.
  if ((st.st_mode & 077) != 0) ::chmod(path.c_str(), 0600);
  return KeyState::good;
}

Result<Key> new_key() {
  Key key;
  key.bytes.assign(kKeyBytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(key.bytes.data()), static_cast<int>(kKeyBytes)) != 1) {
    return make_error("无法生成密钥");
  }
  return key;
}

Result<Key> load_key() {
  Key key;
  // All failures are alike here: a new key could not open a value that already exists.
  if (read_key(secret_key_path(), key) != KeyState::good) return make_error("无法读取密钥");
  return key;
}

Result<Key> load_or_create_key() {
  const fs::path path = secret_key_path();
  Key key;
  switch (read_key(path, key)) {
    case KeyState::good:
      return key;
    case KeyState::unreadable:
      // Never replace a key we merely failed to read: the values it protects would be lost.
      return make_error("无法读取密钥");
    case KeyState::damaged: {
      // Whatever was protected with a damaged key is lost already; start afresh.
      auto fresh = new_key();
      if (!fresh) return fresh;
      if (!write_file_atomic(path, fresh->bytes, 0600)) return make_error("无法保存密钥");
      return fresh;
    }
    case KeyState::missing:
      break;
  }
  if (!create_private_dirs(path.parent_path())) return make_error("无法创建密钥文件夹");
  auto fresh = new_key();
  if (!fresh) return fresh;
  // If the exclusive create reports an existing file, the fresh key is dropped and the one on disk
  // is returned, so both copies encrypt under the same key.
  bool exists = false;
  if (create_file_exclusive(path, fresh->bytes, 0600, &exists)) return fresh;
  if (exists) {
    // Another copy of the program made the key at the same moment: use that one.
    Key theirs;
    if (read_key(path, theirs) == KeyState::good) return theirs;
  }
  return make_error("无法保存密钥");
}

const unsigned char* uc(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }
const unsigned char* uc(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

fs::path secret_key_path() {
  const char* dir = std::getenv("QUARRO_KEY_DIR");
  if (dir && *dir) return fs::path(dir) / "secret.key";
  return user_data_dir() / "secret.key";
}

bool is_protected_secret(std::string_view stored) { return stored.starts_with(kSecretMarker); }

Result<std::string> protect_secret(std::string_view plain) {
  auto key = load_or_create_key();
  if (!key) return make_error(key.error());
  // OpenSSL takes lengths as int; this limit keeps the cast of plain.size() in range.
  if (plain.size() > (1u << 30)) return make_error("数据过大");

  // For a 5-byte text the blob is 12 + 5 + 16 = 33 bytes: nonce at 0, ciphertext at 12, tag at 17.
  std::string blob(kNonceBytes + plain.size() + kTagBytes, '\0');
  auto* out = reinterpret_cast<unsigned char*>(blob.data());
  // GCM loses its protection when a nonce repeats under one key, so each call draws a new random
  // one.
  if (RAND_bytes(out, static_cast<int>(kNonceBytes)) != 1) return make_error("无法生成随机数");

  CtxPtr ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  int total = 0;
  // The nonce length must be set before the nonce itself is passed, so the cipher is chosen first
  // without a key. A null output buffer marks the constant text as authenticated, not encrypted.
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceBytes), nullptr) != 1 ||
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, uc(key->bytes), out) != 1 ||
      EVP_EncryptUpdate(ctx.get(), nullptr, &len, uc(kAad), static_cast<int>(kAad.size())) != 1 ||
      EVP_EncryptUpdate(ctx.get(), out + kNonceBytes, &len, uc(plain), static_cast<int>(plain.size())) != 1) {
    return make_error("加密失败");
  }
  total = len;
  if (EVP_EncryptFinal_ex(ctx.get(), out + kNonceBytes + total, &len) != 1) return make_error("加密失败");
  total += len;
  // GCM adds no padding, so the ciphertext is as long as the text; the tag can be fetched only
  // after the final step.
  if (static_cast<std::size_t>(total) != plain.size() ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes),
                          out + kNonceBytes + plain.size()) != 1) {
    return make_error("加密失败");
  }
  return std::string(kSecretMarker) + base64_encode(blob);
}

Result<std::string> unprotect_secret(std::string_view stored) {
  if (!is_protected_secret(stored)) return make_error("不是受保护的数据");
  auto blob = base64_decode(stored.substr(kSecretMarker.size()));
  // Fewer than 28 bytes cannot hold nonce and tag; exactly 28 leaves a ciphertext of length 0.
  if (!blob || blob->size() < kNonceBytes + kTagBytes) return make_error("受保护的数据已损坏");
  auto key = load_key();
  if (!key) return make_error(key.error());

  const std::size_t n = blob->size() - kNonceBytes - kTagBytes;
  const auto* in = reinterpret_cast<const unsigned char*>(blob->data());
  std::string plain(n, '\0');
  auto* out = reinterpret_cast<unsigned char*>(plain.data());

  CtxPtr ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  // The tag is set before the final step, which checks it; any change of nonce, ciphertext, tag
  // or key makes the final step fail.
  std::string tag = blob->substr(kNonceBytes + n);
  bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceBytes), nullptr) == 1 &&
            EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, uc(key->bytes), in) == 1 &&
            EVP_DecryptUpdate(ctx.get(), nullptr, &len, uc(kAad), static_cast<int>(kAad.size())) == 1 &&
            EVP_DecryptUpdate(ctx.get(), out, &len, in + kNonceBytes, static_cast<int>(n)) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes), tag.data()) == 1;
  int tail = 0;
  // The update step has already written plaintext that is not yet authenticated; it may be
  // returned only once the final step accepts the tag, and is wiped otherwise.
  if (ok) ok = EVP_DecryptFinal_ex(ctx.get(), out + len, &tail) == 1;
  if (!ok) {
    OPENSSL_cleanse(plain.data(), plain.size());
    return make_error("无法解密受保护的数据");
  }
  return plain;
}

}  // namespace quarro::platform
