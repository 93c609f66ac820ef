// The 我的 page's texts and its developer address field.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "api/config.hpp"
#include "ui/pages/me/me_logic.hpp"

namespace quarro::ui {
namespace {

api::Config with_login(const char* kind) {
  api::Config c;
  api::TokenSave t;
  t.token = "tok";
  t.kind = kind;
  c.token = t;
  return c;
}

TEST(MePage, AccountIdIsCutAfterEighteenCharacters) {
  EXPECT_EQ(account_id_text("abcdefghijklmnopqr"), "abcdefghijklmnopqr");    // 18: whole
  EXPECT_EQ(account_id_text("abcdefghijklmnopqrs"), "abcdefghijklmnopqr…");  // 19: cut
  // Characters, not bytes: 19 Chinese characters keep 18 whole ones.
  std::string han;
  for (int i = 0; i < 19; ++i) han += "账";
  std::string eighteen;
  for (int i = 0; i < 18; ++i) eighteen += "账";
  EXPECT_EQ(account_id_text(han), eighteen + "…");
  EXPECT_EQ(account_id_text(eighteen), eighteen);
  EXPECT_EQ(account_id_text(""), "");
}

TEST(MePage, ProfileLinesForGuestGoogleAndUnknownAccount) {
  api::MeInfo me{"google-oauth2|1234567890123456789", std::nullopt, std::nullopt};
  ProfileLines google = profile_lines(with_login("supabase"), me);
  EXPECT_EQ(google.account, "账号:google-oauth2|1234…");
  EXPECT_NE(google.status.find("Google"), std::string::npos);

  ProfileLines guest = profile_lines(with_login("guest"), api::MeInfo{"pseudo-abcd1234", std::nullopt, std::nullopt});
  EXPECT_EQ(guest.name, "玩家_1234");
  EXPECT_EQ(guest.account, "未登录 · 进度暂存本设备,绑定 Google 后自动保留");
  EXPECT_NE(guest.status.find("游客模式"), std::string::npos);

  // Before the account answer: only the header row, with the saved nickname or 玩家.
  api::Config named = with_login("guest");
  named.nickname = "阿强";
  EXPECT_EQ(profile_lines(named, std::nullopt), (ProfileLines{"阿强", guest.status, std::nullopt}));
  EXPECT_EQ(profile_lines(api::Config{}, std::nullopt).name, "玩家");
  EXPECT_FALSE(google_login(api::Config{}));
  EXPECT_FALSE(google_login(with_login("guest")));
  EXPECT_TRUE(google_login(with_login("supabase")));
}

TEST(MePage, AboutLineNamesThisPlatform) {
  EXPECT_EQ(about_line(), "柘岚德扑AI · Linux 原生桌面版 v0.3.9");
}

TEST(MePage, DeveloperCardShowsWhenTheVariableIsSetEvenEmpty) {
  ::unsetenv("QUARRO_DEV");
  EXPECT_FALSE(developer_mode());
  ::setenv("QUARRO_DEV", "", 1);
  EXPECT_TRUE(developer_mode());
  ::setenv("QUARRO_DEV", "1", 1);
  EXPECT_TRUE(developer_mode());
  ::unsetenv("QUARRO_DEV");
}

TEST(MePage, EnvironmentLabelsSwitchOnlyToTheOtherEnvironment) {
  EXPECT_EQ(environment_switch("prod", "prod"), std::nullopt);
  EXPECT_EQ(environment_switch("prod", "local"), "local");
  EXPECT_EQ(environment_switch("local", "local"), std::nullopt);
  // With a custom address neither label is selected: 生产 switches to prod.
  EXPECT_EQ(environment_switch("custom", "prod"), "prod");
}

TEST(MePage, TypedAddressReachesTheSettingsOnlyWhenConfirmed) {
  api::Config config;
  config.server = "custom";
  config.custom_http = "http://127.0.0.1:8080";
  MePageState state;
  address_field_sync(state, config);
  EXPECT_EQ(state.address_draft, "http://127.0.0.1:8080");
  // Keystroke by keystroke the request address stays the old one.
  for (const char* partial : {"http://1", "http://19", "http://192.168.1.20:80"}) {
    address_field_edit(state, partial);
    address_field_sync(state, config);
    EXPECT_EQ(config.custom_http, "http://127.0.0.1:8080");
    EXPECT_EQ(api::resolve_api_base(config), "http://127.0.0.1:8080");
    EXPECT_EQ(state.address_draft, partial) << "the draft is kept while editing";
  }
  address_field_confirm(state, config);
  EXPECT_EQ(config.custom_http, "http://192.168.1.20:80");
  EXPECT_EQ(api::resolve_api_base(config), "http://192.168.1.20:80");
  // Leaving the field without typing changes nothing, and the draft follows the settings again.
  config.custom_http = "http://10.0.0.2:8080";
  address_field_confirm(state, config);
  address_field_sync(state, config);
  EXPECT_EQ(config.custom_http, "http://10.0.0.2:8080");
  EXPECT_EQ(state.address_draft, "http://10.0.0.2:8080");
}

}  // namespace
}  // namespace quarro::ui
