// The table page's layout at the window's default and smallest sizes: the control panel fits what
// it shows, and the seats, the board and the hero's label never cover one another.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "ui/state/app.hpp"
#include "ui/pages/table/table_layout.hpp"
#include "ui/pages/table/table.hpp"
#include "ui_common/headless_imgui.hpp"

namespace quarro::ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The page area beside the 212 px sidebar of a 1240 x 680 and a 980 x 600 window.
struct PageSize {
  float w, h;
};
constexpr PageSize kPages[] = {{1240 - 212, 680}, {980 - 212, 600}};

ControlContent result_content(std::size_t rows, bool busted = false) {
  ControlContent c;
  c.mode = ControlMode::Result;
  c.result_rows = rows;
  c.busted = busted;
  return c;
}

// The felt inside the page's central region, as the page draws it (4 px inner margin).
std::optional<Rect> felt_of(const PageSize& page, const ControlContent& content) {
  TableRegions r = table_regions(0, 0, page.w, page.h, control_panel_height(content));
  return felt_rect(Rect{r.felt.x0 + 4, r.felt.y0 + 4, r.felt.x1 - 4, r.felt.y1 - 4});
}

TEST(TableLayout, ResultPanelGrowsWithItsRowsAndKeepsTheMargins) {
  float one = control_panel_height(result_content(1));
  float two = control_panel_height(result_content(2));
  EXPECT_GT(one, 150.0f) << "the old fixed height cut the continue row off";
  EXPECT_EQ(two - one, 12.0f + kControlRowGap);
  EXPECT_EQ(control_panel_height(result_content(2, true)) - two, 12.0f + kControlRowGap);
  ControlContent status;
  EXPECT_EQ(control_panel_height(status), 24.0f + 24.0f);
  status.reconnecting = true;
  EXPECT_EQ(control_panel_height(status), 48.0f + kControlRowGap + 12.0f);

  TableRegions r = table_regions(10, 20, 768, 600, two);
  EXPECT_EQ(r.controls, (Rect{10, 620 - two, 778, 620}));
  EXPECT_EQ(r.header, (Rect{10, 20, 778, 20 + kTableHeaderHeight}));
  EXPECT_EQ(r.log, (Rect{778 - kHandLogWidth, 20 + kTableHeaderHeight, 778, 620 - two}));
  EXPECT_EQ(r.felt, (Rect{10, 20 + kTableHeaderHeight, 778 - kHandLogWidth, 620 - two}));
}

TEST(TableLayout, SeatsBoardAndHeroLabelNeverOverlapAtBothWindowSizes) {
  for (const PageSize& page : kPages) {
    for (std::uint64_t seats : {2u, 3u, 6u, 9u}) {
      for (const ControlContent& content :
           {result_content(1), result_content(2), result_content(2, true), ControlContent{ControlMode::ActionBar}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(page.w)) + " seats " + std::to_string(seats) + " rows " +
                     std::to_string(content.result_rows));
        std::optional<Rect> felt = felt_of(page, content);
        ASSERT_TRUE(felt.has_value());
        std::vector<bool> hero(seats, false);
        hero[0] = true;
        TableScene scene = fit_table_scene(*felt, seats, hero);
        EXPECT_TRUE(scene.fits);
        ASSERT_EQ(scene.plates.size(), seats);
        Rect block = board_block_rect(felt->cx(), scene.board_cy, scene.board_scale);
        Rect band = hero_label_band(scene.plates[0]);
        for (std::size_t i = 0; i < seats; ++i) {
          const Rect& p = scene.plates[i];
          EXPECT_FALSE(rects_overlap(p, block)) << "seat " << i << " over the board";
          if (i > 0) {
            EXPECT_FALSE(rects_overlap(p, band)) << "seat " << i << " over the hero's label";
          }
          for (std::size_t j = i + 1; j < seats; ++j) EXPECT_FALSE(rects_overlap(p, scene.plates[j])) << i << "/" << j;
          // The hero's cards stay inside the hero's plate.
          if (i == 0) {
            for (const Rect& c : hole_card_rects(p, true, scene.seat_scale)) {
              EXPECT_GE(c.x0, p.x0);
              EXPECT_LE(c.x1, p.x1);
              EXPECT_GE(c.y0, p.y0);
            }
          }
        }
        EXPECT_FALSE(rects_overlap(band, block)) << "the hero's label over the street name";
      }
    }
  }
}

TEST(TableLayout, RoomyFeltKeepsTheOriginalGeometry) {
  Rect felt{0, 0, 900, 500};
  std::vector<bool> hero = {true, false, false, false, false, false};
  TableScene scene = fit_table_scene(felt, 6, hero);
  EXPECT_TRUE(scene.fits);
  EXPECT_EQ(scene.seat_scale, 1.0f);
  EXPECT_EQ(scene.board_scale, 1.0f);
  EXPECT_EQ(scene.board_cy, felt.cy());
  EXPECT_EQ(scene.plates, seat_plates(felt, 6, hero));
}

TEST(TableLayout, ChipLeavesItsOwnPlateFree) {
  // A left-hand seat: the chip goes towards the centre, clear of the plate and its label.
  Rect plate{0, 100, 168, 192};
  Point c = bet_chip_centre(plate, 500, 146, 60, 20);
  EXPECT_GE(c.x - 30, plate.x1);
  EXPECT_NEAR(c.y, 146, 0.01);
  // The hero at the bottom: the chip already sits above the plate; it stays where it was put.
  Rect hero{400, 400, 596, 524};
  Point h = bet_chip_centre(hero, 498, 250, 60, 20);
  Point plain = bet_chip_centre(hero, 498, 250);
  EXPECT_NEAR(h.y, plain.y - 2, 2.01);
  EXPECT_LE(h.y + 10, hero.y0);
}

}  // namespace
}  // namespace quarro::ui

namespace quarro::ui {
namespace {

TEST(TableLayout, HeroCardsLeaveTheStackFigureFree) {
  // The stack figure (12 pt, up to five digits: about 36 px) starts 12 px into the plate.
  for (const PageSize& page : kPages) {
    for (std::uint64_t seats : {2u, 6u, 9u}) {
      std::optional<Rect> felt = felt_of(page, result_content(2));
      ASSERT_TRUE(felt.has_value());
      std::vector<bool> hero(seats, false);
      hero[0] = true;
      TableScene scene = fit_table_scene(*felt, seats, hero);
      const Rect& p = scene.plates[0];
      EXPECT_GE(hole_card_rects(p, true, scene.seat_scale)[0].x0, p.x0 + 12 + 36) << page.w << " " << seats;
    }
  }
}

}  // namespace
}  // namespace quarro::ui

namespace quarro::ui {
namespace {

TEST(TableLayout, ActionBarFitsThePanelAtTheSmallestWindow) {
  // 980 wide: 768 of page, 18 px of margin on each side.
  const float narrow = 980 - 212 - 36, wide = 1240 - 212 - 36;
  BarWidths w = bar_widths(narrow, 5, true, true);
  EXPECT_LE(bar_row_width(w, 5, true, true), narrow);
  EXPECT_GE(w.call, 140.0f);
  EXPECT_GE(w.slider, 120.0f);
  BarWidths full = bar_widths(wide, 5, true, true);
  EXPECT_EQ(full.call, 170.0f) << "room enough: the sizes stay as they are";
  EXPECT_EQ(full.slider, 220.0f);
  EXPECT_EQ(bar_widths(narrow, 0, false, true).call, 170.0f);
}

}  // namespace
}  // namespace quarro::ui
