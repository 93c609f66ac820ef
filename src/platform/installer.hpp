#pragma once
// Checking and starting a downloaded client installer.
//
// An installer is trusted only with a detached Ed25519 signature by the publisher's key: the
// signature file "{installer}.sig" holds the 64 signature bytes, raw or in Base64. The publisher's
// public key is a build setting (Base64 of the 32 raw key bytes); with no key set nothing verifies.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quarro::platform {

// The publisher key from the build settings (empty when none was set).
std::string publisher_public_key();

// The signature bytes of a signature file's content (raw 64 bytes, or Base64 of them with
// surrounding white space); empty when it is neither.
std::vector<unsigned char> parse_signature(std::string_view content);

// True when `installer` carries a valid signature (read from `installer` + ".sig") by
// `public_key_base64`.
bool verify_installer(const std::filesystem::path& installer, const std::string& public_key_base64);

// True when the first bytes are those of an installer this platform can run: an ELF executable or
// a script starting with "#!".
bool looks_like_installer(std::string_view first_bytes);

inline constexpr const char* kInstallerArgs[] = {"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART"};

enum class LaunchResult {
  Started,
  SignatureInvalid,  // the file does not carry the publisher's valid signature
  NotStarted,        // signed, but it cannot be run or the launcher could not be started
};

// Verifies the installer once more, then starts it `delay_seconds` later in a session of its own,
// with the three installer arguments; the path is handed to exec as data, no shell is involved.
// Nothing runs unless the result is Started.
LaunchResult launch_installer(const std::filesystem::path& installer, const std::string& public_key_base64,
                              unsigned delay_seconds = 3);

}  // namespace quarro::platform
