// Characters met in outside text join the font atlas: a rare character in a server-given name is
// drawn after the next rebuild instead of "?", each character is asked for once, and characters this
// ImGui cannot draw (above U+FFFF) never ask for a rebuild.
#include <gtest/gtest.h>
#include <imgui.h>

#include "ui/kit/theme.hpp"
#include "ui_common/headless_imgui.hpp"

namespace quarro::ui {
namespace {

class GlyphsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { quarro::testing::create_headless_imgui(); }
  static void TearDownTestSuite() { quarro::testing::destroy_headless_imgui(); }

  static bool drawn_at_every_size(ImWchar c) {
    for (float size : {11.0f, 14.0f, 21.0f, 34.0f})
      if (!font(size)->FindGlyphNoFallback(c)) return false;
    return true;
  }
};

TEST_F(GlyphsTest, ARareCharacterIsBakedOnceItIsMet) {
  constexpr ImWchar li = 0x8389;  // 莉: not among the common characters baked at start
  ASSERT_FALSE(drawn_at_every_size(li));
  want_glyphs("主播莉莉");
  EXPECT_TRUE(glyphs_pending());
  load_fonts();
  EXPECT_FALSE(glyphs_pending());
  EXPECT_TRUE(drawn_at_every_size(li));
  // Known now: meeting it again asks for nothing.
  want_glyphs("莉");
  EXPECT_FALSE(glyphs_pending());
}

TEST_F(GlyphsTest, KnownTextAndUndrawableCharactersAskForNothing) {
  want_glyphs("你 AI 1 跟注 40 ♠♥");
  want_glyphs("📖 🎉");  // above U+FFFF: drawn as icons, never baked
  want_glyphs("\xE8\x8E");  // a broken sequence
  EXPECT_FALSE(glyphs_pending());
}

TEST_F(GlyphsTest, ACharacterNoFontHasIsAskedForOnlyOnce) {
  const char* private_use = "\xEE\x80\x80";  // U+E000: in no installed font
  want_glyphs(private_use);
  ASSERT_TRUE(glyphs_pending());
  load_fonts();
  want_glyphs(private_use);
  EXPECT_FALSE(glyphs_pending());
}

}  // namespace
}  // namespace quarro::ui
