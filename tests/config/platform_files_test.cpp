/*
 * Checks the file, folder, name and Base64 helpers of quarro::platform against a real file system
 * and a controlled environment. The file tests follow calls with a look at what is left on disk:
 * content, mode bits and the folder's list of names, where a stray temporary would show up. The
 * name, trimming and Base64 tests, like the one for the configuration folder, run tables of input
 * and expected result. Umask, working folder and environment variables belong to the whole
 * process, so a test that changes one uses a scoped guard or puts it back by hand.
 */
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base64.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"
#include "test_env.hpp"

namespace quarro::platform {
namespace {

namespace fs = std::filesystem;

using quarro::testing::mode_of;
using quarro::testing::names_in;
using quarro::testing::read_text;
using quarro::testing::ScopedEnv;
using quarro::testing::ScopedUmask;
using quarro::testing::TempDir;
using quarro::testing::write_text;

// ----- write_file_atomic -----

TEST(WriteFileAtomic, WritesExactBytesWithExactModeWhateverTheUmask) {
  TempDir dir;
  // The length is passed because the literal holds a NUL; without it the string would end after
  // "a".
  const std::string bytes("a\0b\n\xff", 5);
  // A mode given at creation is cut by the umask: 0644 under 077 becomes 0600, and under 0777
  // nothing is left. Equality in all six passes therefore needs the mode to be set independently
  // of the mask. Each pass after the first also replaces a file of the other mode, so the old mode
  // must not carry over.
  for (mode_t mask : {mode_t{0}, mode_t{077}, mode_t{0777}}) {
    ScopedUmask um(mask);
    for (unsigned mode : {0600u, 0644u}) {
      const auto path = dir / "f.bin";
      ASSERT_TRUE(write_file_atomic(path, bytes, mode).ok());
      EXPECT_EQ(read_text(path), bytes);
      EXPECT_EQ(mode_of(path), mode) << "umask " << mask;
    }
  }
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"f.bin"}));
}

TEST(WriteFileAtomic, ReplacesOldContentWholeAndLeavesNoTemporary) {
  TempDir dir;
  const auto path = dir / "config.json";
  // The old content is far longer than the new, so writing over it in place without truncating
  // would leave 9995 x's behind "short".
  write_text(path, std::string(10000, 'x'));
  ASSERT_TRUE(write_file_atomic(path, "short").ok());
  EXPECT_EQ(read_text(path), "short");
  // Empty content is a valid write that yields an empty file, not an error.
  ASSERT_TRUE(write_file_atomic(path, "").ok());
  EXPECT_EQ(read_text(path), "");
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"config.json"}));
}

TEST(WriteFileAtomic, FailureKeepsTheOldFileAndLeavesNoTemporary) {
  TempDir dir;
  // A folder in the target's place: the rename fails after the temporary was written.
  const auto target = dir / "taken";
  fs::create_directory(target);
  write_text(target / "inside", "keep");
  Status st = write_file_atomic(target, "new");
  EXPECT_FALSE(st.ok());
  EXPECT_FALSE(st.error().empty());
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_EQ(read_text(target / "inside"), "keep");
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"taken"}));

  // A missing folder: nothing is created anywhere.
  EXPECT_FALSE(write_file_atomic(dir / "missing" / "f", "x").ok());
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST(WriteFileAtomic, RelativePathLandsInTheWorkingFolder) {
  TempDir dir;
  const auto old = fs::current_path();
  fs::current_path(dir.path());
  // A bare name has an empty parent path, so the temporary's folder has to come from the working
  // folder.
  Status st = write_file_atomic("rel.txt", "r");
  // Restored before the first assertion, because a failing ASSERT returns from the test and would
  // leave later tests running in the temporary folder. The status is kept in st for that reason.
  fs::current_path(old);
  ASSERT_TRUE(st.ok()) << st.error();
  EXPECT_EQ(read_text(dir / "rel.txt"), "r");
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"rel.txt"}));
}

TEST(CreateFileExclusive, NeverReplacesAnExistingFile) {
  TempDir dir;
  const auto path = dir / "key";
  // Starts as true so that the successful call has to write false itself; the refused call must
  // then turn it back to true, which tells "already there" from other failures.
  bool exists = true;
  ASSERT_TRUE(create_file_exclusive(path, "first", 0600, &exists).ok());
  EXPECT_FALSE(exists);
  EXPECT_EQ(mode_of(path), 0600u);
  EXPECT_FALSE(create_file_exclusive(path, "second", 0600, &exists).ok());
  EXPECT_TRUE(exists);
  EXPECT_EQ(read_text(path), "first");
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"key"}));
}

// ----- read_file_whole -----

TEST(ReadFileWhole, ReadsBytesAndRefusesWhatIsNoRegularFileOrTooLarge) {
  TempDir dir;
  const std::string bytes("x\0y", 3);
  write_text(dir / "f", bytes);
  auto got = read_file_whole(dir / "f");
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, bytes);

  // The size limit is inclusive: three bytes pass a limit of 3 and fail a limit of 2.
  EXPECT_TRUE(read_file_whole(dir / "f", 3).ok());
  EXPECT_FALSE(read_file_whole(dir / "f", 2).ok());
  EXPECT_FALSE(read_file_whole(dir / "missing").ok());
  EXPECT_FALSE(read_file_whole(dir.path()).ok());

  // A named pipe where a record should be is refused at once instead of waiting for a writer.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  // Opening a pipe for reading normally blocks until a writer appears, so a regression here would
  // show as a hanging test, not as a failed expectation.
  EXPECT_FALSE(read_file_whole(dir / "pipe").ok());
}

// ----- names and texts -----

// A process killed between writing the temporary and renaming it leaves the temporary behind;
// the next start clears them and nothing else.
TEST(StaleTemporaries, OnlyTheWritersLeftoversAreRemoved) {
  TempDir dir;
  const fs::path d = dir.path();
  // The two leftovers to be removed share one shape: a leading dot, a name, ".tmp-" and six more
  // characters. The entries below each miss one part of it or are no file.
  write_text(d / ".config.json.tmp-a1B2c3", "{\"half");
  write_text(d / ".s-1.json.tmp-ZZZZZZ", "");
  write_text(d / "config.json", "{}");
  write_text(d / ".hidden", "x");
  write_text(d / "notes.tmp-abcdef", "not ours: no leading dot");
  write_text(d / ".x.tmp-abc", "too short a suffix");
  // The name fits the pattern, but a folder is left alone.
  fs::create_directory(d / ".sub.tmp-123456");
  ASSERT_TRUE(write_file_atomic(d / "kept.json", "1").ok());
  // The result is the number of files removed. The finished write of kept.json adds nothing to it,
  // since its temporary was already renamed.
  EXPECT_EQ(remove_stale_temporaries(d), 2u);
  EXPECT_EQ(names_in(d), (std::set<std::string>{".hidden", ".sub.tmp-123456", ".x.tmp-abc", "config.json",
                                                    "kept.json", "notes.tmp-abcdef"}));
  // A folder that does not exist counts as having nothing to clear.
  EXPECT_EQ(remove_stale_temporaries(d / "missing"), 0u);
}

struct NameCase {
  std::string name;
  bool plain;
};

// Names made of dots alone are refused, even "...", while dots beside other characters pass, as in
// "a..b" and "x.". Both slashes, the colon and control characters are refused anywhere in the
// name. The case with a NUL needs its explicit length, or it would shrink to the acceptable name
// "a".
TEST(PlainFileName, AcceptsOrdinaryNamesOnly) {
  const std::vector<NameCase> cases = {
      {"session-1.json", true},
      {"牌局 2024", true},
      {".hidden", true},
      {"a..b", true},
      {"x.", true},
      {"", false},
      {".", false},
      {"..", false},
      {"...", false},
      {"a/b", false},
      {"/", false},
      {"a\\b", false},
      {"c:d", false},
      {std::string("a\0b", 3), false},
      {"tab\there", false},
      {"line\n", false},
      {"\x1f", false},
      {"del\x7f", false},
      // Bidirectional controls: the first and last of each range, and their neighbours.
      {"a\u202A.json", false},
      {"a\u202E.json", false},
      {"\u2066x", false},
      {"x\u2069", false},
      {"a\u2029b", true},
      {"a\u202Fb", true},
      {"a\u2065b", true},
      {"a\u206Ab", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_plain_file_name(c.name), c.plain) << "name [" << c.name << "]";
}

// Trimming has to work on decoded characters, not bytes. The lone C2 shows why: it is the first
// byte of the no-break space C2 A0, yet on its own it is undecodable and must stay.
TEST(TrimWhiteSpace, TrimsUnicodeWhiteSpaceAtBothEndsOnly) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"   ", ""},
      {" \t\r\n\v\f", ""},
      {"  a b  ", "a b"},
      {"\xe3\x80\x80" "x" "\xc2\xa0", "x"},             // ideographic space, no-break space
      {"\xe2\x80\x83" "y" "\xe2\x80\xa8", "y"},         // em space, line separator
      {"\xe4\xb8\xad", "\xe4\xb8\xad"},                 // a CJK character is kept whole
      {" \xe4\xb8\xad ", "\xe4\xb8\xad"},
      {"\xe2\x80\x8b" "z", "\xe2\x80\x8b" "z"},         // zero-width space is not white space
      {" \xff ", "\xff"},                                // an undecodable byte stays
      {"\xc2", "\xc2"},                                  // a cut sequence stays
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(trim_white_space(in), out) << "input [" << in << "]";
}

// ----- folders -----

struct DirEnv {
  // std::nullopt means the variable is unset, which the cases keep apart from one set to empty
  // text.
  std::optional<std::string> quarro;
  std::optional<std::string> xdg;
  std::optional<std::string> home;
  std::string expected;
};

// The program's own variable wins and is taken as it stands, even when relative, unless it is
// blank or not UTF-8. XDG_CONFIG_HOME comes next, but it must be absolute: "relative/x" falls
// through to HOME, giving "/h/.config/quarro-desktop". The program's folder name is appended to
// the last two, not to the first.
TEST(ConfigDir, FollowsTheEnvironment) {
  const std::vector<DirEnv> cases = {
      {"/q/conf", "/x", "/h", "/q/conf"},
      {" /q/conf ", "/x", "/h", " /q/conf "},  // used untrimmed
      {"rel", "/x", "/h", "rel"},
      {"   ", "/x", "/h", "/x/quarro-desktop"},  // blank: ignored
      {"\t\n", std::nullopt, "/h", "/h/.config/quarro-desktop"},
      {"\xe3\x80\x80", std::nullopt, "/h", "/h/.config/quarro-desktop"},  // ideographic space only
      {"", "/x", "/h", "/x/quarro-desktop"},
      {"/bad\xff", "/x", "/h", "/x/quarro-desktop"},  // not UTF-8: ignored
      {std::nullopt, "/x", "/h", "/x/quarro-desktop"},
      {std::nullopt, "relative/x", "/h", "/h/.config/quarro-desktop"},
      {std::nullopt, "", "/h", "/h/.config/quarro-desktop"},
  };
  for (const auto& c : cases) {
    // All three variables are set or unset in every pass, so the result does not depend on the
    // machine running the test.
    ScopedEnv q("QUARRO_CONFIG_DIR", c.quarro);
    ScopedEnv x("XDG_CONFIG_HOME", c.xdg);
    ScopedEnv h("HOME", c.home);
    EXPECT_EQ(config_dir().string(), c.expected) << "QUARRO_CONFIG_DIR [" << c.quarro.value_or("<unset>") << "]";
  }
}

TEST(UpdateDownloadDir, FollowsTheCacheFolder) {
  {
    ScopedEnv x("XDG_CACHE_HOME", "/cache");
    ScopedEnv h("HOME", "/h");
    EXPECT_EQ(update_download_dir().string(), "/cache/quarro-desktop/update");
  }
  {
    // A relative cache folder is ignored in favour of ".cache" under HOME.
    ScopedEnv x("XDG_CACHE_HOME", "cache");
    ScopedEnv h("HOME", "/h");
    EXPECT_EQ(update_download_dir().string(), "/h/.cache/quarro-desktop/update");
  }
}

TEST(CreatePrivateDirs, CreatesMissingFoldersOwnerOnlyAndLeavesExistingOnes) {
  TempDir dir;
  // With no umask to narrow them, new folders get 0700 only if the code under test asks for it.
  ScopedUmask um(0);
  fs::create_directory(dir / "open");
  // Set explicitly, because under a zero umask the folder would have been created as 0777.
  fs::permissions(dir / "open", fs::perms(0755));
  const auto deep = dir / "open" / "a" / "b";
  ASSERT_TRUE(create_private_dirs(deep).ok());
  EXPECT_EQ(mode_of(dir / "open" / "a"), 0700u);
  EXPECT_EQ(mode_of(deep), 0700u);
  EXPECT_EQ(mode_of(dir / "open"), 0755u);
  EXPECT_TRUE(create_private_dirs(deep).ok());  // already there

  write_text(dir / "file", "x");
  // An existing path is a success only if it is a folder; a file in its place, or as a parent, is
  // an error.
  EXPECT_FALSE(create_private_dirs(dir / "file").ok());
  EXPECT_FALSE(create_private_dirs(dir / "file" / "sub").ok());
}

// ----- Base64 -----

TEST(Base64, KnownVectorsBothWays) {
  // The lengths cover no padding, one "=" and two. The last vector reaches both non-alphanumeric
  // characters: 00 FF FE splits into the six-bit values 0, 15, 63 and 62, which are "A", "P", "/"
  // and "+".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},
      {"foo", "Zm9v"},    {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\0\xff\xfe", 3), "AP/+"},
  };
  for (const auto& [plain, text] : cases) {
    EXPECT_EQ(base64_encode(plain), text);
    auto back = base64_decode(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(*back, plain);
  }
}

// Each value has exactly one accepted text. "Zh==" would decode to "f" like "Zg==", but its unused
// low bits are 0001 instead of 0000; "Zm9=" differs from "Zm8=" in the same way. Missing or
// misplaced padding, white space and the URL alphabet's "-" and "_" are refused too.
TEST(Base64, RefusesEverythingButTheCanonicalForm) {
  for (const char* bad : {"Zg", "Zg=", "Zg===", "Z===", "====", "Zm9v\n", " Zm9v", "Zm-v", "Zm_v",
                          "Zg=a", "Zh==", "Zm9=", "Zm=v", "Zm9vYg==Zm9v"}) {
    EXPECT_FALSE(base64_decode(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace quarro::platform
