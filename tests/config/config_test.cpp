/*
 * Checks how the settings record moves between memory, text and disk, and which server addresses
 * follow from it. parse_config reads text strictly and format_config writes it, with golden files
 * holding the exact form. save_config protects the two login secrets with a key from a separate
 * folder before it writes, and load_config reverses that, giving defaults for a file it cannot
 * parse and dropping only what it cannot unprotect. The file tests share a fixture that points the
 * configuration and key folders into a temporary folder through environment variables, which must
 * be set before a load or save.
 */
#include "api/config.hpp"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json/json.hpp"
#include "platform/secret.hpp"
#include "test_env.hpp"
#include "util/build_settings.hpp"

namespace quarro::api {
namespace {

namespace fs = std::filesystem;

using quarro::testing::mode_of;
using quarro::testing::names_in;
using quarro::testing::read_text;
using quarro::testing::ScopedEnv;
using quarro::testing::TempDir;
using quarro::testing::write_text;

// Has to match the line load_config writes byte for byte. It says that parsing failed, and the
// reader's description follows the opening bracket.
const std::string kLinePrefix = "[config] 解析失败(";
// Says that the defaults are used and that the original file was kept under the name that follows.
const std::string kLineMiddle = "),使用默认配置;原文件已另存为 config.json.unreadable-";

// Taken from the source tree, so the tests do not depend on the folder they are started from.
fs::path data_file(const std::string& name) {
  return fs::path(QUARRO_SOURCE_DIR) / "tests" / "data" / "config" / name;
}

// A record with every member away from its default, non-ASCII and escapes included.
Config full_config() {
  // A member that a writer or reader forgets would come back as its default, so it shows up in any
  // comparison with this record. Give a new member a value here too.
  Config c;
  // Both secrets contain "plain", and no other member does, so a search for that word in a saved
  // file finds either of them.
  c.token = TokenSave{"tok-plain-123", "supabase", "user-42", "refresh-plain-456"};
  c.law_confirmed = true;
  c.nickname = "小明 \"Q\"\n";
  c.level = "reg";
  c.server = "custom";
  // Spaces and slashes are kept as typed. They are trimmed only when an address is built, not when
  // the record is saved or loaded.
  c.custom_http = " http://10.0.0.5:9000// ";
  c.feedback_toasts = false;
  c.table_seats = 9;
  c.ai_level = "elite";
  c.auto_continue = true;
  c.last_rating_seen = 1500.0;
  return c;
}

// ----- strict reading -----

struct ParseCase {
  const char* name;
  std::string text;
  bool ok;
  std::function<void(Config&)> expect = [](Config&) {};  // changes from the defaults
};

TEST(ParseConfig, EdgeCases) {
  // The reader checks form, not meaning. Seats must be an integer literal from 0 to 255, so 6.0
  // and 1e1 fail while 7 passes, and an unknown level is kept. Null is accepted only for optional
  // members. A known key given twice fails even with equal values, while unknown keys may repeat.
  // Unlike the chart index, a record given as an array is refused.
  const std::vector<ParseCase> cases = {
      {"empty object", "{}", true},
      {"white space around", " \n\t{}\r\n ", true},
      {"empty text", "", false},
      {"white space only", "   ", false},
      {"byte-order mark", "\xEF\xBB\xBF{}", false},
      {"text after the object", "{} x", false},
      {"two objects", "{}{}", false},
      {"array at the top", "[]", false},
      {"positional record", "[null, true]", false},
      {"null at the top", "null", false},
      {"string at the top", "\"{}\"", false},
      {"unclosed", "{\"server\": \"local\"", false},
      {"trailing comma", "{\"server\": \"local\",}", false},
      {"seats 300", R"({"table_seats": 300})", false},
      {"seats -1", R"({"table_seats": -1})", false},
      {"seats 6.5", R"({"table_seats": 6.5})", false},
      {"seats 6.0", R"({"table_seats": 6.0})", false},
      {"seats 1e1", R"({"table_seats": 1e1})", false},
      {"seats null", R"({"table_seats": null})", false},
      {"seats text", R"({"table_seats": "6"})", false},
      {"seats 7", R"({"table_seats": 7})", true, [](Config& c) { c.table_seats = 7; }},
      {"seats 0", R"({"table_seats": 0})", true, [](Config& c) { c.table_seats = 0; }},
      {"seats 255", R"({"table_seats": 255})", true, [](Config& c) { c.table_seats = 255; }},
      {"values outside the offered lists", R"({"table_seats": 7, "ai_level": "grandmaster", "level": "x"})", true,
       [](Config& c) {
         c.table_seats = 7;
         c.ai_level = "grandmaster";
         c.level = "x";
       }},
      {"duplicate server", R"({"server": "local", "server": "prod"})", false},
      {"duplicate of the same value", R"({"law_confirmed": true, "law_confirmed": true})", false},
      {"unknown key repeated", R"({"zzz": 1, "zzz": [1, {"a": 1, "a": 2}], "server": "local"})", true,
       [](Config& c) { c.server = "local"; }},
      {"keys are case-sensitive", R"({"Server": "local", "TABLE_SEATS": 300})", true},
      {"token null", R"({"token": null})", true},
      {"token with only token", R"({"token": {"token": "t"}})", true,
       [](Config& c) { c.token = TokenSave{"t", "", "", std::nullopt}; }},
      {"token without token", R"({"token": {"kind": "guest"}})", false},
      {"token empty object", R"({"token": {}})", false},
      {"token refresh null", R"({"token": {"token": "t", "kind": "guest", "user_id": "u", "supa_refresh": null}})",
       true, [](Config& c) { c.token = TokenSave{"t", "guest", "u", std::nullopt}; }},
      {"token unknown keys", R"({"token": {"token": "t", "x": 1, "x": 2}})", true,
       [](Config& c) { c.token = TokenSave{"t", "", "", std::nullopt}; }},
      {"token duplicate token", R"({"token": {"token": "t", "token": "u"}})", false},
      {"token duplicate refresh", R"({"token": {"token": "t", "supa_refresh": "a", "supa_refresh": "b"}})", false},
      {"token as number", R"({"token": {"token": 5}})", false},
      {"token kind null", R"({"token": {"token": "t", "kind": null}})", false},
      {"token positional", R"({"token": ["t", "guest", "u", null]})", false},
      {"token as text", R"({"token": "t"})", false},
      {"optionals null", R"({"nickname": null, "level": null, "last_rating_seen": null})", true},
      {"bool as null", R"({"law_confirmed": null})", false},
      {"bool as number", R"({"feedback_toasts": 0})", false},
      {"bool as text", R"({"auto_continue": "true"})", false},
      {"text as null", R"({"server": null})", false},
      {"text as number", R"({"custom_http": 5})", false},
      {"nickname as number", R"({"nickname": 5})", false},
      {"rating integer", R"({"last_rating_seen": 1500})", true, [](Config& c) { c.last_rating_seen = 1500.0; }},
      {"rating negative exponent", R"({"last_rating_seen": -3e2})", true,
       [](Config& c) { c.last_rating_seen = -300.0; }},
      {"rating fraction", R"({"last_rating_seen": 1234.5})", true, [](Config& c) { c.last_rating_seen = 1234.5; }},
      {"rating as text", R"({"last_rating_seen": "1500"})", false},
      {"escaped and non-ASCII text", R"({"nickname": "\u5c0f\u660e", "level": "牌手\t"})", true,
       [](Config& c) {
         c.nickname = "小明";
         c.level = "牌手\t";
       }},
      {"every member", R"({"token": {"token": "a", "kind": "guest", "user_id": "u", "supa_refresh": "r"},
          "law_confirmed": true, "nickname": "n", "level": "some", "server": "local", "custom_http": "h",
          "feedback_toasts": false, "table_seats": 2, "ai_level": "pro", "auto_continue": true,
          "last_rating_seen": 0.5})",
       true,
       [](Config& c) {
         c.token = TokenSave{"a", "guest", "u", "r"};
         c.law_confirmed = true;
         c.nickname = "n";
         c.level = "some";
         c.server = "local";
         c.custom_http = "h";
         c.feedback_toasts = false;
         c.table_seats = 2;
         c.ai_level = "pro";
         c.auto_continue = true;
         c.last_rating_seen = 0.5;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = parse_config(c.text);
    // Fatal, so the first row with the wrong outcome ends the test; the trace above names it.
    ASSERT_EQ(got.ok(), c.ok) << (got.ok() ? std::string("read without error") : got.error());
    if (got.ok()) {
      // Starts from the defaults, so a member the text does not mention must come back unchanged.
      Config expected;
      c.expect(expected);
      EXPECT_EQ(*got, expected);
    } else {
      EXPECT_FALSE(got.error().empty());
    }
  }
}

TEST(ParseConfig, ErrorTextGivesThePlaceButNeverTheInput) {
  // The texts fail in different ways: a wrong type, a stray character, a missing end, a raw
  // control character inside a string, a repeated key and a number out of range. Each has a marked
  // secret near the failure, where an error message might quote it.
  const std::vector<std::string> texts = {
      R"({"token": {"token": "SECRET-TOKEN-1", "kind": 5}})",
      R"({"token": {"token": "SECRET-TOKEN-1", "supa_refresh": "SECRET-REFRESH-2"} x)",
      "{\"token\": {\"token\": \"SECRET-TOKEN-1\"",
      "{\"token\": {\"token\": \"SECRET-TOKEN-1\u0001\"}}",
      R"({"token": {"token": "SECRET-TOKEN-1", "token": "SECRET-TOKEN-1"}})",
      R"({"table_seats": 300, "nickname": "SECRET-TOKEN-1"})",
  };
  for (const auto& t : texts) {
    auto got = parse_config(t);
    ASSERT_FALSE(got.ok()) << t;
    // Error texts can end up on standard error, so not even part of a value may appear in them.
    EXPECT_EQ(got.error().find("SECRET"), std::string::npos) << got.error();
    EXPECT_NE(got.error().find("line"), std::string::npos) << got.error();
    EXPECT_NE(got.error().find("column"), std::string::npos) << got.error();
  }
}

// ----- the saved text -----

TEST(FormatConfig, MatchesTheGoldenFiles) {
  // Compared byte for byte, so adding, renaming or reordering a saved member means updating both
  // golden files.
  EXPECT_EQ(format_config(Config{}), read_text(data_file("defaults.json")));
  EXPECT_EQ(format_config(full_config()), read_text(data_file("full.json")));
}

TEST(FormatConfig, GoldenFilesReadBackToTheirRecords) {
  // The other direction: even if the writer changed together with its golden file, the reader must
  // still get the same record from it.
  auto defaults = parse_config(read_text(data_file("defaults.json")));
  ASSERT_TRUE(defaults.ok()) << defaults.error();
  EXPECT_EQ(*defaults, Config{});
  auto full = parse_config(read_text(data_file("full.json")));
  ASSERT_TRUE(full.ok()) << full.error();
  EXPECT_EQ(*full, full_config());
}

TEST(FormatConfig, TokenWithoutRefreshWritesNullInsideTheObject) {
  Config c;
  c.token = TokenSave{"t", "guest", "u", std::nullopt};
  const std::string text = format_config(c);
  // A missing refresh token is written as null and not left out. The search text includes the
  // indentation and the closing comma, so it also fixes the layout of the nested object.
  EXPECT_NE(text.find("  \"token\": {\n    \"token\": \"t\",\n    \"kind\": \"guest\",\n    \"user_id\": \"u\",\n"
                      "    \"supa_refresh\": null\n  },\n"),
            std::string::npos)
      << text;
}

TEST(FormatConfig, RatingsReadBackExactlyAndNonFiniteBecomesNull) {
  // Includes values that a fixed number of digits would lose: 5e-324 is the smallest positive
  // double, and 0.1 has no exact binary form.
  for (double v : {1500.0, 0.1, -0.5, 1234.5678, 1e300, 5e-324, 1e16, -2.5e-6, 0.0}) {
    Config c;
    c.last_rating_seen = v;
    auto back = parse_config(format_config(c));
    ASSERT_TRUE(back.ok()) << back.error();
    ASSERT_TRUE(back->last_rating_seen.has_value());
    EXPECT_EQ(*back->last_rating_seen, v);
  }
  // JSON has no way to write these values. Writing them as they are would make the whole file
  // unreadable at the next start, so only the rating is given up.
  for (double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity()}) {
    Config c;
    c.last_rating_seen = v;
    const std::string text = format_config(c);
    // The closing brace in the search text shows that the rating is the last member, with no comma
    // after it.
    EXPECT_NE(text.find("\"last_rating_seen\": null\n}"), std::string::npos) << text;
    auto back = parse_config(text);
    ASSERT_TRUE(back.ok());
    EXPECT_FALSE(back->last_rating_seen.has_value());
  }
}

// ----- the file's place -----

TEST(ConfigFilePath, FollowsQuarroConfigDir) {
  // A value of nothing but white space counts as unset, but any other value is used untrimmed: "
  // /tmp/q " keeps both its spaces in the path.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/tmp/q", "/tmp/q/config.json"},
      {" /tmp/q ", " /tmp/q /config.json"},
      {"   ", "/x/quarro-desktop/config.json"},
      {"\t", "/x/quarro-desktop/config.json"},
      {"", "/x/quarro-desktop/config.json"},
  };
  // Fixes the fallback folder, so the expected paths do not depend on the user's own environment.
  ScopedEnv x("XDG_CONFIG_HOME", "/x");
  for (const auto& [value, path] : cases) {
    ScopedEnv q("QUARRO_CONFIG_DIR", value);
    EXPECT_EQ(config_file_path().string(), path) << "[" << value << "]";
  }
}

// ----- server addresses -----

struct AddressCase {
  std::string server;
  std::string custom_http;
  std::string api;
  std::string web;
  std::string ws;
};

// Used by the trace in the loop below, so a failure shows the server and the custom address and
// not raw bytes.
void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.server << " / [" << c.custom_http << "]"; }

TEST(ServerAddresses, FollowTheServerChoice) {
  const std::string prod_api = build::prod_api_base;
  const std::string prod_web = build::prod_web_base;
  ASSERT_TRUE(prod_api.starts_with("https://"));
  ASSERT_TRUE(prod_web.starts_with("https://"));
  const std::string prod_ws = "wss://" + prod_api.substr(8) + "/ws";
  const std::string local = "http://localhost:8080";
  const std::vector<AddressCase> cases = {
      {"prod", "", prod_api, prod_web, prod_ws},
      {"prod", "http://ignored", prod_api, prod_web, prod_ws},
      {"local", "", local, local, "ws://localhost:8080/ws"},
      {"local", "http://ignored", local, local, "ws://localhost:8080/ws"},
      {"custom", "  http://10.0.0.5:9000//  ", "http://10.0.0.5:9000", prod_web, "ws://10.0.0.5:9000/ws"},
      {"custom", "https://x.example/base/", "https://x.example/base", prod_web, "wss://x.example/base/ws"},
      {"custom", "\xe3\x80\x80http://x\xe3\x80\x80", "http://x", prod_web, "ws://x/ws"},
      {"custom", "   ", prod_api, prod_web, prod_ws},
      {"custom", "", prod_api, prod_web, prod_ws},
      {"custom", "///", "", prod_web, "/ws"},
      {"custom", " / ", "", prod_web, "/ws"},
      {"custom", "HTTPS://X.example", "HTTPS://X.example", prod_web, "HTTPS://X.example/ws"},
      {"custom", "Http://x", "Http://x", prod_web, "Http://x/ws"},
      {"custom", "ftp://x", "ftp://x", prod_web, "ftp://x/ws"},
      {"custom", "localhost:9000", "localhost:9000", prod_web, "localhost:9000/ws"},
      {"Custom", "http://x", prod_api, prod_web, prod_ws},
      {"CUSTOM", "http://x", prod_api, prod_web, prod_ws},
      {"Local", "", prod_api, prod_web, prod_ws},
      {"LOCAL", "", prod_api, prod_web, prod_ws},
      {" local", "", prod_api, prod_web, prod_ws},
      {"staging", "", prod_api, prod_web, prod_ws},
      {"", "", prod_api, prod_web, prod_ws},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c));
    Config cfg;
    cfg.server = c.server;
    cfg.custom_http = c.custom_http;
    EXPECT_EQ(resolve_api_base(cfg), c.api);
    EXPECT_EQ(resolve_web_base(cfg), c.web);
    EXPECT_EQ(build_ws_url(cfg), c.ws);
  }
}

// ----- loading and saving files -----

class ConfigFileTest : public ::testing::Test {
 protected:
  // Members are built in the order written and destroyed in reverse. The paths need root first,
  // and the two environment settings need the paths; at the end the environment is restored before
  // root goes.
  TempDir root;
  // Neither folder is created here, so a test can check that saving makes them itself.
  fs::path conf_dir = root / "conf";
  fs::path key_dir = root / "keys";
  fs::path file = conf_dir / "config.json";
  ScopedEnv conf_env{"QUARRO_CONFIG_DIR", conf_dir.string()};
  ScopedEnv key_env{"QUARRO_KEY_DIR", key_dir.string()};

  // load_config with what it wrote on standard error.
  static Config load_capturing(std::string& err) {
    ::testing::internal::CaptureStderr();
    // Only what is written between the two capture calls is returned, so checks on err see nothing
    // from the test's own setup.
    Config c = load_config();
    err = ::testing::internal::GetCapturedStderr();
    return c;
  }

  // The file as a generic value, for looking at single members.
  json::Value file_value() const {
    // The file must exist and hold valid JSON. On a parse failure the test is marked as failed and
    // carries on with a default value, because a function that returns a value cannot use the
    // fatal checks.
    auto v = json::parse(read_text(file));
    EXPECT_TRUE(v.ok());
    return v.ok() ? *v : json::Value();
  }

  void put_file(const std::string& text) {
    // The folder has to be made first, as neither the fixture nor load_config is relied on to do
    // it.
    fs::create_directories(conf_dir);
    write_text(file, text);
  }
};

struct LoadCase {
  const char* name;
  std::optional<std::string> file;  // none: no file at all
  bool message;                     // the "[config] 解析失败" line is written
  std::function<void(Config&)> expect = [](Config&) {};
  // Follows message unless a row sets it. It must stay below message in the struct, because
  // members take their defaults in the order they are declared. The "not UTF-8" row sets it alone:
  // that file is kept aside too, but with a different line on standard error.
  bool aside = message;  // the file is kept under another name before anything overwrites it
};

TEST_F(ConfigFileTest, LoadEdgeCases) {
  const std::vector<LoadCase> cases = {
      {"missing file", std::nullopt, false},
      {"empty object", "{}", false},
      {"empty file", "", true},
      {"byte-order mark", "\xEF\xBB\xBF{\"server\": \"local\"}", true},
      {"not UTF-8", "{\"nickname\": \"\xff\"}", false, [](Config&) {}, true},
      {"seats 300", R"({"server": "local", "table_seats": 300})", true},
      {"seats 7", R"({"table_seats": 7})", false, [](Config& c) { c.table_seats = 7; }},
      {"duplicate key", R"({"server": "local", "server": "prod"})", true},
      {"token without token",
       R"({"token": {"kind": "guest"}, "server": "local", "nickname": "kept?"})", true},
      {"plain login", R"({"token": {"token": "plain-t", "kind": "guest", "user_id": "u"}, "server": "local"})",
       false,
       [](Config& c) {
         c.token = TokenSave{"plain-t", "guest", "u", std::nullopt};
         c.server = "local";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    // Clears the files kept aside by the row before, since the check below expects exactly one
    // name in the folder.
    fs::remove_all(conf_dir, ec);
    if (c.file) put_file(*c.file);
    std::string err;
    Config got = load_capturing(err);
    Config expected;
    c.expect(expected);
    // A file that cannot be read gives the defaults whole. With seats 300 the valid "server":
    // "local" beside it is not used either.
    EXPECT_EQ(got, expected);
    if (c.message) {
      EXPECT_TRUE(err.starts_with(kLinePrefix)) << err;
      auto middle = err.find(kLineMiddle);
      EXPECT_NE(middle, std::string::npos) << err;
      // The prefix starts at 0, so a middle found exactly at its length would mean that nothing
      // stood between the two.
      EXPECT_GT(middle, kLinePrefix.size()) << "the reader's description is missing";
    }
    if (c.aside) {
      // One line names the file the unreadable one was kept as; it holds the bytes unchanged,
      // and a save now cannot overwrite them.
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      // The file is moved and not copied, so the next load finds no file and starts without a
      // message.
      EXPECT_FALSE(fs::exists(file));
      std::set<std::string> names = names_in(conf_dir);
      ASSERT_EQ(names.size(), 1u);
      const std::string kept = *names.begin();
      EXPECT_TRUE(kept.starts_with("config.json.unreadable-")) << kept;
      EXPECT_NE(err.find(kept), std::string::npos) << err;
      EXPECT_EQ(read_text(conf_dir / kept), *c.file);
      // Puts a new config.json in place, and the next line checks that the kept file did not
      // change.
      save_config(Config{});
      EXPECT_EQ(read_text(conf_dir / kept), *c.file);
    } else {
      // Loading a good or missing file is silent, and the next line checks that reading leaves the
      // file's bytes alone.
      EXPECT_EQ(err, "");
      if (c.file) EXPECT_EQ(read_text(file), *c.file);
    }
  }
}

TEST_F(ConfigFileTest, UnreadableFilesAreKeptAsideUnderFreeNames) {
  // Over the size limit, then a second unreadable file in the same second: neither is lost.
  put_file(std::string(17u << 20, ' '));
  std::string err;
  EXPECT_EQ(load_capturing(err), Config{});
  EXPECT_NE(err.find("config.json.unreadable-"), std::string::npos) << err;
  // The JSON ends before a value, so this one fails in the parser and not on its size.
  put_file("{\"server\": ");
  EXPECT_EQ(load_capturing(err), Config{});
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(names_in(conf_dir).size(), 2u);
  // The plain form of the name is the file's path and the time in seconds. Two files in one second
  // would share it, so the second must be given another name.
  EXPECT_EQ(unreadable_config_path("/c/config.json", 1700000000), fs::path("/c/config.json.unreadable-1700000000"));
}

TEST_F(ConfigFileTest, AFailedSaveIsReportedOnce) {
  (void)take_config_save_failure();  // earlier tests of this process may have failed saves
  // A save that works must not raise the flag read on the next line.
  EXPECT_TRUE(save_config(Config{}));
  EXPECT_FALSE(take_config_save_failure());
  fs::remove(file);
  // With something inside it, the folder cannot be replaced by renaming a file over it, so each
  // save that follows fails.
  fs::create_directories(file / "inside");  // a folder that cannot be replaced
  EXPECT_FALSE(save_config(Config{}));
  EXPECT_FALSE(save_config(Config{}));
  // The flag holds one pending report, however many saves failed, and taking it clears it: two
  // failures give true once and then false.
  EXPECT_TRUE(take_config_save_failure());
  EXPECT_FALSE(take_config_save_failure());
}

TEST_F(ConfigFileTest, FolderInPlaceOfTheFileLoadsDefaultsSilently) {
  // Treated like a missing file: nothing is reported, in contrast to a file whose content cannot
  // be read.
  fs::create_directories(file);
  std::string err;
  EXPECT_EQ(load_capturing(err), Config{});
  EXPECT_EQ(err, "");
}

TEST_F(ConfigFileTest, SaveWritesOwnerOnlyFileAndFolderWithoutLeftovers) {
  // Makes sure the folder's mode below comes from save_config and not from an earlier step.
  ASSERT_FALSE(fs::exists(conf_dir));
  save_config(Config{});
  EXPECT_EQ(mode_of(conf_dir), 0700u);
  EXPECT_EQ(mode_of(file), 0600u);
  // The default record has no login, so there is nothing to protect and the file equals the golden
  // text.
  EXPECT_EQ(read_text(file), read_text(data_file("defaults.json")));

  // Saved twice so that the second save replaces a file that is already there. Its mode must hold,
  // and no helper file may stay behind.
  save_config(full_config());
  save_config(full_config());
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(names_in(conf_dir), (std::set<std::string>{"config.json"}));
  // The key folder and key come into being when a login is saved, with the same owner-only modes.
  EXPECT_EQ(mode_of(key_dir), 0700u);
  EXPECT_EQ(mode_of(key_dir / "secret.key"), 0600u);
}

TEST_F(ConfigFileTest, SavedSecretsAreProtectedAndLoadBack) {
  const Config c = full_config();
  save_config(c);
  const std::string text = read_text(file);
  EXPECT_EQ(text.find("tok-plain"), std::string::npos);
  EXPECT_EQ(text.find("refresh-plain"), std::string::npos);
  const json::Value v = file_value();
  EXPECT_TRUE(platform::is_protected_secret(v["token"]["token"].get<std::string>()));
  EXPECT_TRUE(platform::is_protected_secret(v["token"]["supa_refresh"].get<std::string>()));
  // Only the two secrets are protected; the kind and the user id stay readable in the file.
  EXPECT_EQ(v["token"]["kind"], "supabase");
  EXPECT_EQ(v["token"]["user_id"], "user-42");

  // Apart from the two secrets the file is exactly the formatted record.
  auto stored = parse_config(text);
  ASSERT_TRUE(stored.ok()) << stored.error();
  // parse_config leaves protected text as it is. With the two plain values put back, whatever else
  // differed from the record would show in the comparison.
  Config same = *stored;
  same.token->token = c.token->token;
  same.token->supa_refresh = c.token->supa_refresh;
  EXPECT_EQ(format_config(same), format_config(c));

  // Only load_config turns the protected values back into the plain ones.
  EXPECT_EQ(load_config(), c);
}

TEST_F(ConfigFileTest, PlainLoginMigratesAtTheNextSave) {
  Config plain = full_config();
  // format_config does not protect anything, so this writes a file with the login in plain text.
  put_file(format_config(plain));
  Config loaded = load_config();
  EXPECT_EQ(loaded, plain);

  // Loading accepts a plain login, and an ordinary save is what protects it; there is no separate
  // migration step.
  save_config(loaded);
  const json::Value v = file_value();
  EXPECT_TRUE(platform::is_protected_secret(v["token"]["token"].get<std::string>()));
  EXPECT_TRUE(platform::is_protected_secret(v["token"]["supa_refresh"].get<std::string>()));
  EXPECT_EQ(read_text(file).find("plain"), std::string::npos);
  EXPECT_EQ(load_config(), plain);
}

TEST_F(ConfigFileTest, MixedPlainAndProtectedSecretsLoad) {
  // A refresh token in plain form next to a protected token (e.g. written by hand).
  auto sealed = platform::protect_secret("tok");
  ASSERT_TRUE(sealed.ok());
  put_file(R"({"token": {"token": ")" + *sealed + R"(", "kind": "supabase", "supa_refresh": "plain-r"}})");
  Config got = load_config();
  ASSERT_TRUE(got.token.has_value());
  EXPECT_EQ(got.token->token, "tok");
  // Each secret is judged by its own form, so a plain refresh token is taken as it is even though
  // the token beside it had to be unprotected.
  EXPECT_EQ(got.token->supa_refresh, std::optional<std::string>("plain-r"));
}

struct KeyLoss {
  const char* name;
  // Receives the path of the key file after a save has created it.
  std::function<void(const fs::path& key_file)> damage;
};

TEST_F(ConfigFileTest, CopiedConfigLosesOnlyItsLogin) {
  const std::vector<KeyLoss> cases = {
      {"key missing", [](const fs::path& k) { fs::remove(k); }},
      {"another key", [](const fs::path& k) { write_text(k, std::string(32, 'z')); }},
      {"damaged key", [](const fs::path& k) { write_text(k, "not a key"); }},
      {"empty key", [](const fs::path& k) { write_text(k, ""); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    // Removes the key damaged by the row before, so each save starts with a fresh one.
    fs::remove_all(key_dir, ec);
    save_config(full_config());
    // Must come after the save: the file has to be protected with the old key before that key is
    // lost or changed.
    c.damage(key_dir / "secret.key");
    std::string err;
    Config got = load_capturing(err);
    Config expected = full_config();
    // The login goes as a whole, while the other settings survive.
    expected.token.reset();
    EXPECT_EQ(got, expected);
    // A login that no longer opens is dropped without a message, and the file does not count as
    // unreadable.
    EXPECT_EQ(err, "");
  }
}

TEST_F(ConfigFileTest, ChangedSecretInTheFile) {
  // A changed character in the token drops the login; in the refresh token only the refresh token.
  for (const char* member : {"token", "supa_refresh"}) {
    SCOPED_TRACE(member);
    save_config(full_config());
    json::Value v = file_value();
    std::string s = v["token"][member].get<std::string>();
    // Swaps one character for another of the alphabet, A to B and anything else to A, so the text
    // really changes but keeps its length.
    s[s.size() / 2] = s[s.size() / 2] == 'A' ? 'B' : 'A';
    v["token"][member] = s;
    auto stored = json::from_value<Config>(v);
    ASSERT_TRUE(stored.ok());
    // Written through format_config because save_config would protect the changed text a second
    // time.
    write_text(file, format_config(*stored));

    Config expected = full_config();
    // Without its token a login is of no use, so all of it goes. A lost refresh token leaves the
    // login in place.
    if (std::string(member) == "token")
      expected.token.reset();
    else
      expected.token->supa_refresh.reset();
    EXPECT_EQ(load_config(), expected);
  }
}

TEST_F(ConfigFileTest, WithoutProtectionTheSecretsAreNeverWritten) {
  // A plain file stands where a parent folder would be needed, so the key folder cannot be created
  // and no key can be stored.
  write_text(root / "file", "x");
  // Takes the place of the fixture's key folder until the test ends.
  ScopedEnv key("QUARRO_KEY_DIR", (root / "file" / "keys").string());
  const Config c = full_config();
  save_config(c);
  const std::string text = read_text(file);
  EXPECT_EQ(text.find("tok-plain"), std::string::npos);
  EXPECT_EQ(text.find("refresh-plain"), std::string::npos);
  Config expected = c;
  expected.token.reset();
  // The rest of the record is still saved, exactly as if there had been no login.
  EXPECT_EQ(text, format_config(expected));
  EXPECT_TRUE(c.token.has_value());  // the caller's record keeps its login
}

TEST_F(ConfigFileTest, SaveFailuresAreSwallowed) {
  write_text(root / "file", "x");
  {
    // Lies below a plain file, so the folder can be neither created nor read: the save does
    // nothing and the load gives the defaults.
    ScopedEnv conf("QUARRO_CONFIG_DIR", (root / "file" / "conf").string());
    save_config(full_config());
    EXPECT_EQ(load_config(), Config{});
  }
  // The folder exists but config.json is a folder that cannot be replaced.
  fs::create_directories(file / "inside");
  save_config(full_config());
  EXPECT_TRUE(fs::is_directory(file / "inside"));
  // A failed save must also clear up after itself, leaving no helper file beside the folder.
  EXPECT_EQ(names_in(conf_dir), (std::set<std::string>{"config.json"}));
}

TEST_F(ConfigFileTest, UnknownKeysDisappearAtTheNextSave) {
  // A repeated unknown key does not stop the load. The record has no place for unknown members, so
  // they cannot be written again.
  put_file(R"({"old_setting": 1, "server": "local", "old_setting": {"deep": [1, 2]}})");
  Config c = load_config();
  EXPECT_EQ(c.server, "local");
  save_config(c);
  EXPECT_EQ(read_text(file).find("old_setting"), std::string::npos);
  EXPECT_EQ(load_config(), c);
}

TEST_F(ConfigFileTest, NoSecretReachesStandardError) {
  ::testing::internal::CaptureStderr();
  // A normal save and load come first, and also create the protected token that is read back
  // below.
  save_config(full_config());
  (void)load_config();
  // Malformed files that hold the secrets in plain and in protected form.
  const std::string sealed = file_value()["token"]["token"].get<std::string>();
  // The wrong type comes after both secrets, so the reader has already seen them when it fails.
  write_text(file, R"({"token": {"token": "tok-plain-123", "supa_refresh": "refresh-plain-456", "kind": 1}})");
  (void)load_config();
  // The same kind of failure, this time with the protected token in the file.
  write_text(file, R"({"token": {"token": ")" + sealed + R"(", "user_id": 5}})");
  (void)load_config();
  // Ends in the middle of the object, right after the secret.
  write_text(file, "{\"token\": {\"token\": \"tok-plain-123\"");
  (void)load_config();
  // A key that no longer fits.
  save_config(full_config());
  // Replaced after the save, so the protected values in the file belong to a different key.
  write_text(key_dir / "secret.key", std::string(32, 'q'));
  (void)load_config();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("tok-plain"), std::string::npos) << err;
  EXPECT_EQ(err.find("refresh-plain"), std::string::npos) << err;
  // Searches for twelve characters from inside the protected text and not for the whole of it, so
  // a shortened quotation would be found too.
  EXPECT_EQ(err.find(sealed.substr(6, 12)), std::string::npos) << err;
  EXPECT_EQ(err.find("qsec1"), std::string::npos) << err;
}

}  // namespace
}  // namespace quarro::api
