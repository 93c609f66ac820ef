// The login data handed over by the web application, the one-time code and the shown user name.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <set>
#include <string>

#include "api/signin.hpp"

using namespace quarro;
using namespace quarro::api;

namespace {

// The web application stores each entry as a JSON text inside the "keys" object.
std::string stored_keys_blob(const json::Value& guest_entry, const std::optional<json::Value>& session_entry) {
  // Both levels of text matter: each entry is dumped into a JSON string first, then the whole
  // object is dumped again, so the inner quotes end up escaped. A string argument goes in
  // unchanged, which lets a case store text that is not JSON. Without a session entry the key is
  // left out altogether rather than set to null.
  json::Value keys = json::Value::object();
  keys["tavro-guest-token"] = guest_entry.is_string() ? guest_entry : json::Value(json::dump(guest_entry));
  if (session_entry)
    keys["tavro-supabase-session"] =
        session_entry->is_string() ? *session_entry : json::Value(json::dump(*session_entry));
  json::Value blob = json::Value::object();
  blob["keys"] = keys;
  return json::dump(blob);
}

// Dereferences the parse result without a check, so it is meant for literals known to be valid
// JSON. Broken text belongs in a plain string passed to the code under test.
json::Value J(const char* text) { return *json::parse(text); }

// One text to import and the login it must give. An expected value of nullopt means the import is
// refused, which differs from a login with empty members.
struct ImportCase {
  const char* what;
  std::string blob;
  std::optional<TokenSave> expected;
};

TEST(LoginImport, BlobForms) {
  // The defaults for a lone token: kind "guest", an empty user id and no refresh token.
  const TokenSave guest_only{"tok", "guest", "", std::nullopt};
  const ImportCase cases[] = {
      {"plain form, token only, white space around", "  \n\t{\"token\": \"tok\"}\r\n ", guest_only},
      {"plain form, all members", R"({"token": "t", "kind": "supabase", "user_id": "u1", "supa_refresh": "ignored"})",
       TokenSave{"t", "supabase", "u1", std::nullopt}},
      {"plain form keeps other kinds", R"({"token": "t", "kind": "legacy"})", TokenSave{"t", "legacy", "", std::nullopt}},
      {"plain form, empty token accepted", R"({"token": ""})", TokenSave{"", "guest", "", std::nullopt}},
      {"plain form, mistyped kind and user id", R"({"token": "t", "kind": 1, "user_id": null})",
       TokenSave{"t", "guest", "", std::nullopt}},
      {"plain form, token not a string", R"({"token": 5})", std::nullopt},
      {"plain form, no token", R"({"kind": "guest"})", std::nullopt},
      {"not JSON", "token=abc", std::nullopt},
      {"empty text", "   ", std::nullopt},
      {"JSON but no object", R"(["token", "t"])", std::nullopt},
      {"trailing garbage", R"({"token": "t"} x)", std::nullopt},
      {"stored keys with refresh token",
       stored_keys_blob(J(R"({"token": "T", "kind": "supabase", "user_id": "u"})"), J(R"({"refresh_token": "R"})")),
       TokenSave{"T", "supabase", "u", "R"}},
      {"stored keys, kind and user id default",
       stored_keys_blob(J(R"({"token": "T"})"), std::nullopt), TokenSave{"T", "guest", "", std::nullopt}},
      {"stored keys, empty refresh token gives none",
       stored_keys_blob(J(R"({"token": "T"})"), J(R"({"refresh_token": ""})")), TokenSave{"T", "guest", "", std::nullopt}},
      {"stored keys, session entry not JSON",
       stored_keys_blob(J(R"({"token": "T"})"), json::Value("not json")), TokenSave{"T", "guest", "", std::nullopt}},
      {"stored keys, session entry an object instead of a text",
       [] {
         // Built by hand because stored_keys_blob would turn the session object into text. The
         // guest entry is still a text, so the login is accepted and only the refresh token is
         // missing from the result.
         json::Value b = J(R"({"keys": {"tavro-supabase-session": {"refresh_token": "R"}}})");
         b["keys"]["tavro-guest-token"] = json::dump(J(R"({"token": "T"})"));
         return json::dump(b);
       }(),
       TokenSave{"T", "guest", "", std::nullopt}},
      {"stored keys, empty token refused", stored_keys_blob(J(R"({"token": ""})"), std::nullopt), std::nullopt},
      {"stored keys, guest entry not JSON", stored_keys_blob(json::Value("{oops"), std::nullopt), std::nullopt},
      {"stored keys, guest entry an object, not a text",
       R"({"keys": {"tavro-guest-token": {"token": "T"}}})", std::nullopt},
      {"stored keys without the guest entry is refused even with a top-level token",
       R"({"token": "top", "keys": {"other": "x"}})", std::nullopt},
      {"keys that is no object falls back to the plain form", R"({"token": "top", "keys": "x"})",
       TokenSave{"top", "guest", "", std::nullopt}},
  };
  for (const auto& c : cases) {
    // Puts the case's name into the failure message, since all rows share one EXPECT_EQ line.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(parse_login_import(c.blob), c.expected);
  }
}

TEST(LoginImport, StoredRefreshToken) {
  // The argument is the inner "keys" object, not the whole blob, and the session inside it is
  // again a JSON text. A refresh token that is no string, a session that is no object, a missing
  // entry and an outer value that is no object each give nullopt.
  EXPECT_EQ(stored_refresh_token(J(R"({"tavro-supabase-session": "{\"refresh_token\": \"r1\", \"x\": 1}"})")), "r1");
  EXPECT_EQ(stored_refresh_token(J(R"({"tavro-supabase-session": "{\"refresh_token\": 5}"})")), std::nullopt);
  EXPECT_EQ(stored_refresh_token(J(R"({"tavro-supabase-session": "[]"})")), std::nullopt);
  EXPECT_EQ(stored_refresh_token(J(R"({})")), std::nullopt);
  EXPECT_EQ(stored_refresh_token(J(R"([])")), std::nullopt);
}

// Sixteen bytes at two digits each give 32 characters. The assertions on success and length stop
// the test before a failed result is dereferenced.
TEST(LoginCode, ThirtyTwoLowercaseHexDigitsAndFreshEachTime) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    auto code = new_desktop_login_code();
    ASSERT_TRUE(code.ok()) << code.error();
    ASSERT_EQ(code->size(), 32u);
    for (char c : *code) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << *code;
    seen.insert(*code);
  }
  // The set drops duplicates, so 50 entries after 50 rounds mean that no code came twice. With 128
  // random bits a chance repeat is out of practical reach.
  EXPECT_EQ(seen.size(), 50u);
}

TEST(LoginCode, FailingRandomSourceFailsTheSignInInsteadOfGuessableCode) {
  // The random source is a parameter that fills a buffer and reports success as a bool. Returning
  // false here must end in an error with a message, not in a code made from the unfilled buffer.
  auto code = new_desktop_login_code([](unsigned char*, std::size_t) { return false; });
  ASSERT_FALSE(code.ok());
  EXPECT_FALSE(code.error().empty());
}

TEST(LoginCode, BytesRenderInOrder) {
  auto code = new_desktop_login_code([](unsigned char* b, std::size_t n) {
    // Multiples of 17 have two equal hex digits: byte 1 is 17, or 11 in hex, and byte 15 is 255,
    // or ff. This shows the order of the bytes but cannot show swapped digits within a byte; the
    // values 0f and f0 below do that.
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i * 17);
    return true;
  });
  ASSERT_TRUE(code.ok());
  EXPECT_EQ(*code, "00112233445566778899aabbccddeeff");

  // Starts non-empty to show that hex_encode appends to its output instead of replacing it.
  std::string out = "x";
  // The length 4 is given because the data begins with a zero byte, at which a plain C string
  // would end.
  hex_encode(std::string_view("\x00\x0f\xf0\xff", 4), out);
  EXPECT_EQ(out, "x000ff0ff");
}

// The order is the nickname from the configuration, the account's nickname, the last four
// characters of the user id, then the bare default; empty nicknames are skipped. For
// "pseudo-1234567" the prefix goes, "1234567" remains and "4567" is appended. Fewer than four
// remaining characters, as in "pseudo-12", give the bare default. Length is counted in characters,
// not UTF-8 bytes: three Chinese characters take nine bytes and are still too short.
TEST(DisplayName, FirstMatchWins) {
  struct Row {
    const char* what;
    std::optional<std::string> config_nickname;
    std::optional<MeInfo> me;
    std::string expected;
  };
  const Row rows[] = {
      {"config nickname first", "小明", MeInfo{"pseudo-1234567", "服务端", std::nullopt}, "小明"},
      {"no account yet", std::nullopt, std::nullopt, "玩家"},
      {"empty config nickname does not hide the account's", "", MeInfo{"u", "阿强", std::nullopt}, "阿强"},
      {"empty account nickname falls through", std::nullopt, MeInfo{"pseudo-1234567", "", std::nullopt}, "玩家_4567"},
      {"short id after stripping", std::nullopt, MeInfo{"pseudo-12", std::nullopt, std::nullopt}, "玩家"},
      {"exactly three characters", std::nullopt, MeInfo{"abc", std::nullopt, std::nullopt}, "玩家"},
      {"four characters", std::nullopt, MeInfo{"abcd", std::nullopt, std::nullopt}, "玩家_abcd"},
      {"prefix stripped repeatedly", std::nullopt, MeInfo{"pseudo-pseudo-12", std::nullopt, std::nullopt}, "玩家"},
      {"prefix only at the start", std::nullopt, MeInfo{"xpseudo-", std::nullopt, std::nullopt}, "玩家_udo-"},
      {"Chinese characters counted as characters", std::nullopt,
       MeInfo{"一二三四五六七", std::nullopt, std::nullopt}, "玩家_四五六七"},
      {"three Chinese characters are too short", std::nullopt, MeInfo{"一二三", std::nullopt, std::nullopt}, "玩家"},
      {"empty user id", std::nullopt, MeInfo{}, "玩家"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    // A fresh Config for each row keeps one row's nickname out of the next.
    Config cfg;
    cfg.nickname = r.config_nickname;
    EXPECT_EQ(display_name(cfg, r.me), r.expected);
  }
}

}  // namespace
