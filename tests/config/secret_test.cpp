/*
 * Seals texts with protect_secret and opens them again with unprotect_secret, using a real key
 * file in a temporary folder. The first protection creates the key and later ones reuse it, so
 * tests protect something before they read the key or write one by hand. Several tests then change
 * the sealed text or the key file between sealing and opening, and expect a refusal. The
 * SecretKeyPath tests stand outside the fixture because they choose the key's location themselves.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base64.hpp"
#include "platform/secret.hpp"
#include "test_env.hpp"

namespace quarro::platform {
namespace {

namespace fs = std::filesystem;

using quarro::testing::mode_of;
using quarro::testing::read_text;
using quarro::testing::ScopedEnv;
using quarro::testing::TempDir;
using quarro::testing::write_text;

class SecretTest : public ::testing::Test {
 protected:
  // Declaration order matters here: key_dir is built from dir and env from key_dir, and members
  // are initialised from top to bottom.
  TempDir dir;
  // Named but not created, so the first protection has to make the folder itself.
  fs::path key_dir = dir / "keys";
  ScopedEnv env{"QUARRO_KEY_DIR", key_dir.string()};
};

TEST_F(SecretTest, RoundTripCreatesAnOwnerOnlyKey) {
  // The last text already starts with the marker of sealed text; it must be sealed like any other
  // and come back unchanged.
  const std::vector<std::string> plains = {"", "eyJhbGciOiJIUzI1NiJ9.payload.sig", "中文令牌", std::string(5000, 'k'),
                                           "qsec1:looks-protected-but-is-plain"};
  for (const auto& plain : plains) {
    auto sealed = protect_secret(plain);
    ASSERT_TRUE(sealed.ok()) << sealed.error();
    EXPECT_TRUE(sealed->starts_with("qsec1:"));
    EXPECT_TRUE(is_protected_secret(*sealed));
    // The empty text has to be skipped, since find("") returns 0 in any string and would look like
    // a leak.
    if (plain.size() > 4) {
      EXPECT_EQ(sealed->find(plain), std::string::npos);
    }
    auto opened = unprotect_secret(*sealed);
    ASSERT_TRUE(opened.ok()) << opened.error();
    EXPECT_EQ(*opened, plain);
  }
  EXPECT_EQ(secret_key_path(), key_dir / "secret.key");
  EXPECT_EQ(mode_of(key_dir), 0700u);
  EXPECT_EQ(mode_of(key_dir / "secret.key"), 0600u);
  EXPECT_EQ(read_text(key_dir / "secret.key").size(), 32u);
}

TEST_F(SecretTest, EachProtectionIsFreshButTheKeyStaysTheSame) {
  auto a = protect_secret("same");
  auto b = protect_secret("same");
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_NE(*a, *b);  // a new nonce every time
  const std::string key = read_text(key_dir / "secret.key");
  ASSERT_TRUE(protect_secret("again").ok());
  EXPECT_EQ(read_text(key_dir / "secret.key"), key);
  // The first sealed text still opens after two later protections, so a fresh nonce does not
  // invalidate older results.
  EXPECT_EQ(*unprotect_secret(*a), "same");
}

TEST_F(SecretTest, AnyChangedCharacterIsRefused) {
  auto sealed = protect_secret("refresh-token-value");
  ASSERT_TRUE(sealed.ok());
  const std::string good = *sealed;
  // The loop starts at 0, so the "qsec1:" marker is covered as well as the encoded part.
  for (std::size_t i = 0; i < good.size(); ++i) {
    std::string bad = good;
    // Stay inside the Base64 alphabet so that the change reaches the cipher, not only the decoder.
    bad[i] = bad[i] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(unprotect_secret(bad).ok()) << "position " << i;
  }
  // Removing or adding four characters keeps whole Base64 groups, so the length alone does not
  // give the change away.
  EXPECT_FALSE(unprotect_secret(good.substr(0, good.size() - 4)).ok());
  EXPECT_FALSE(unprotect_secret(good + "AAAA").ok());
  EXPECT_FALSE(unprotect_secret("qsec1:").ok());
  EXPECT_FALSE(unprotect_secret("qsec1:!!!!").ok());
  // 27 bytes encode to 36 characters without padding, so the body is well-formed Base64 and has to
  // be refused after decoding.
  EXPECT_FALSE(unprotect_secret("qsec1:" + base64_encode(std::string(27, 'n'))).ok());
  EXPECT_FALSE(unprotect_secret("plain-token").ok());
  // The untouched text still opens, which shows that the refusals came from the changes and not
  // from a lost key.
  EXPECT_TRUE(unprotect_secret(good).ok());
}

TEST_F(SecretTest, ForeignMissingOrDamagedKeyCannotOpen) {
  auto sealed = protect_secret("secret");
  ASSERT_TRUE(sealed.ok());
  const std::string key = read_text(key_dir / "secret.key");

  // Another user's or machine's key.
  std::string other = key;
  // Flipping one bit is certain to change the key while keeping its length, so a length check
  // cannot catch it. Writing a fixed character could by chance match the old one.
  other[0] = static_cast<char>(other[0] ^ 1);
  write_text(key_dir / "secret.key", other);
  EXPECT_FALSE(unprotect_secret(*sealed).ok());

  // Damaged: wrong length.
  write_text(key_dir / "secret.key", key.substr(0, 31));
  EXPECT_FALSE(unprotect_secret(*sealed).ok());

  // Missing: unprotecting never creates a key.
  fs::remove(key_dir / "secret.key");
  EXPECT_FALSE(unprotect_secret(*sealed).ok());
  EXPECT_FALSE(fs::exists(key_dir / "secret.key"));

  // The right key opens it again.
  write_text(key_dir / "secret.key", key);
  EXPECT_TRUE(unprotect_secret(*sealed).ok());
}

TEST_F(SecretTest, DamagedKeyIsReplacedButUnreadableKeyIsNever) {
  fs::create_directories(key_dir);
  // Five bytes cannot be a key of 32, so the next protection writes a new one.
  write_text(key_dir / "secret.key", "short");
  auto sealed = protect_secret("x");
  ASSERT_TRUE(sealed.ok());
  EXPECT_EQ(read_text(key_dir / "secret.key").size(), 32u);
  EXPECT_EQ(mode_of(key_dir / "secret.key"), 0600u);
  EXPECT_TRUE(unprotect_secret(*sealed).ok());

  // Something that is not a file where the key belongs: protection fails and nothing is replaced.
  fs::remove(key_dir / "secret.key");
  fs::create_directory(key_dir / "secret.key");
  EXPECT_FALSE(protect_secret("x").ok());
  EXPECT_TRUE(fs::is_directory(key_dir / "secret.key"));
}

TEST_F(SecretTest, WidelyReadableKeyIsNarrowedToTheOwner) {
  ASSERT_TRUE(protect_secret("x").ok());
  // Opens the key to group and others; the following protection must bring 0644 back to 0600
  // without being asked.
  fs::permissions(key_dir / "secret.key", fs::perms(0644));
  ASSERT_TRUE(protect_secret("y").ok());
  EXPECT_EQ(mode_of(key_dir / "secret.key"), 0600u);
}

TEST(SecretKeyPath, DefaultsToTheUserDataFolder) {
  ScopedEnv k("QUARRO_KEY_DIR", std::nullopt);
  ScopedEnv d("XDG_DATA_HOME", std::nullopt);
  ScopedEnv h("HOME", "/home/u");
  EXPECT_EQ(secret_key_path().string(), "/home/u/.local/share/quarro-desktop/secret.key");
  // A second guard on the same variable; locals are destroyed in reverse order, so d2 goes before
  // d.
  ScopedEnv d2("XDG_DATA_HOME", "/data");
  EXPECT_EQ(secret_key_path().string(), "/data/quarro-desktop/secret.key");
}

TEST(SecretKeyPath, CannotCreateKeyMeansNoProtection) {
  TempDir dir;
  write_text(dir / "file", "x");
  // A regular file as parent makes creating the folder fail for any user, whereas permission bits
  // would not stop root.
  ScopedEnv k("QUARRO_KEY_DIR", (dir / "file" / "keys").string());
  EXPECT_FALSE(protect_secret("x").ok());
}

TEST_F(SecretTest, NothingReachesStandardError) {
  ::testing::internal::CaptureStderr();
  auto sealed = protect_secret("top-secret-token");
  std::string bad = *sealed;
  bad.back() = bad.back() == 'A' ? 'B' : 'A';
  (void)unprotect_secret(bad);
  // Covers the second failing path, a missing key, after the altered text above.
  fs::remove(key_dir / "secret.key");
  (void)unprotect_secret(*sealed);
  // This call also ends the capture, so an assertion that returns early must not stand between it
  // and the start.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace quarro::platform
