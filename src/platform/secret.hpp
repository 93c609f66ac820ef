#pragma once
// Protection of login secrets at rest, bound to this user on this machine.
//
// A protected value is the marker "qsec1:" followed by Base64 of nonce (12 bytes), ciphertext and
// tag (16 bytes) of AES-256-GCM under a random 32-byte key kept in a key file of mode 0600 in a
// folder of mode 0700 outside the configuration directory, so that a copied config.json alone
// reveals nothing. No function here ever prints or reports a secret's content.
#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace quarro::platform {

inline constexpr std::string_view kSecretMarker = "qsec1:";

// Where the key lives: $QUARRO_KEY_DIR/secret.key when QUARRO_KEY_DIR is set and not empty
// (tests point it at a scratch folder), else user_data_dir()/secret.key.
std::filesystem::path secret_key_path();

// True when `stored` is in protected form (begins with the marker); anything else is a plain
// value written before protection existed.
bool is_protected_secret(std::string_view stored);

// The protected form of `plain`. Creates the key on first use. Fails when no key can be read or
// made; the caller must then not store the secret at all.
Result<std::string> protect_secret(std::string_view plain);

// The plain value of a protected form. Fails for a missing, different or damaged key, and for a
// value that was changed in any way (the tag covers every byte).
Result<std::string> unprotect_secret(std::string_view stored);

}  // namespace quarro::platform
