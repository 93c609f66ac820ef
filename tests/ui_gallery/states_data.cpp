/*
 * Fills the gallery's insights, account and progress pages with fixed data. add_data_states
 * appends one named state per situation, most with a callback that prepares a DesktopApp. On the
 * insights and progress pages the callbacks pass JSON text to answer() under the ApiKind it stands
 * for; the account states write configuration, identity and the QUARRO_DEV variable directly.
 * kCalibrating and weekly_body() serve both data pages, so a change to either shows in several
 * states.
 */
#include <fmt/format.h>
#include <stdlib.h>

#include <chrono>

#include "api/config.hpp"
#include "gallery_states.hpp"
#include "ui/kit/theme.hpp"

namespace quarro::testing {

using api::ApiKind;
using ui::DesktopApp;
using ui::Route;

namespace {

// Whole seconds since the Unix epoch, taken from the wall clock; the cast drops any fraction.
std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The week before today, two leaks resolved hours and days ago; one leak name the atlas does not
// know yet ("鳏") so that it is baked on demand.
std::string weekly_body() {
  // The clock is read once so that the three stamps keep exact distances from one moment: 10800
  // seconds (3 hours), 172800 seconds (2 days) and 40 seconds back.
  const std::int64_t now = unix_now();
  // This text is a fmt format string, so each JSON brace is doubled and only the three single
  // pairs take arguments, in the order given after the text. A new literal brace must be doubled
  // too.
  return fmt::format(R"({{"start": "2026-12-19T00:00:00Z", "end": "2026-12-26T00:00:00Z", "hands": 320,
    "bb100": 4.56, "rating_delta": 12.3,
    "leaks_improved": [{{"key": "flop_over_fold", "before": -20.5, "after": -12}},
                       {{"key": "turn_over_call", "before": -8, "after": -9.5}}],
    "leaks_resolved": [{{"key": "preflop_passive_line", "resolved_at": {}}},
                       {{"key": "river_missed_value", "resolved_at": {}}},
                       {{"key": "flop_cbet_too_often", "resolved_at": {}}}],
    "next": ["多练习转牌面对加注", "复习河牌薄价值下注,别怕被鳏夫牌抓"]}})",
                     now - 3 * 3600, now - 2 * 86400, now - 40);
}

// Answers the six kinds that insights-empty also answers. The rating text comes from the caller,
// so the calibrating and the ranked state differ in that one answer alone.
void full_insights(DesktopApp& app, const char* rating_status) {
  // The colour counts add up to the total, 96 + 34 + 18 = 148; keep that when changing one. Each
  // leak is a pair of key and count.
  answer(app, ApiKind::Overview,
         R"({"total": 148, "green": 96, "yellow": 34, "red": 18, "avg_ev_loss_bb": 0.42,
             "top_leaks": [["flop_overfold", 9], ["turn_thin_value", 6]]})");
  // One street in each heat band, the river greyed out for too few samples.
  answer(app, ApiKind::Heatmap,
         R"({"cells": [{"street": "preflop", "samples": 64, "avg_ev_loss_bb": 0.31, "greyed_out": false},
                       {"street": "flop", "samples": 48, "avg_ev_loss_bb": 0.72, "greyed_out": false},
                       {"street": "turn", "samples": 37, "avg_ev_loss_bb": 1.35, "greyed_out": false},
                       {"street": "river", "samples": 13, "avg_ev_loss_bb": 2.06, "greyed_out": true}]})");
  answer(app, ApiKind::Rating, rating_status);
  std::string series;
  const double noise[] = {0.0, 0.08, -0.05, 0.06, -0.02, 0.04, -0.06};
  // Builds 21 points that fall by 0.03 a step, with seven offsets repeating so the line is uneven.
  // Point 0 is 0.900, point 1 is 0.9 - 0.03 + 0.08 = 0.950 and point 20 is 0.9 - 0.6 - 0.06 =
  // 0.240. The comma goes before each point except the first, which keeps the array valid JSON.
  for (int i = 0; i < 21; ++i)
    series += fmt::format("{}{{\"avg_ev_loss_bb\": {:.3f}}}", i ? "," : "", 0.9 - 0.03 * i + noise[i % 7]);
  // These pieces are joined with + and never pass through fmt, so their braces stay single.
  answer(app, ApiKind::LeakTrend,
         R"({"series": [)" + series + R"(], "bucket": {"street": "flop", "position": "BTN", "attribution": "over_fold"}})");
  answer(app, ApiKind::ProgressWeekly, weekly_body());
  // Every chip colour; losses in big blinds per 100 hands; one server scenario name of many characters.
  answer(app, ApiKind::LeakMap,
         R"({"cells": [{"street": "preflop", "scenario": "open", "attribution": "over_call", "n": 42, "ev_loss_bb100": 0.4},
                       {"street": "preflop", "scenario": "defend", "attribution": "over_fold", "n": 30, "ev_loss_bb100": 0.9},
                       {"street": "flop", "scenario": "cbet", "attribution": "over_aggression", "n": 25, "ev_loss_bb100": 1.6},
                       {"street": "flop", "scenario": "面对持续下注的三人底池防守", "attribution": "over_fold", "n": 31, "ev_loss_bb100": 12.4},
                       {"street": "turn", "scenario": "barrel", "attribution": "passive_line", "n": 17, "ev_loss_bb100": 8.1},
                       {"scenario": "value", "attribution": "something_new", "n": 11, "ev_loss_bb100": -6.3}]})");
}

// 148 effective decisions and 352 remaining make 500, the figure the empty states give as
// remaining when nothing has been played.
constexpr const char* kCalibrating =
    R"({"rating": 1512.4, "rd": 88.0, "effective": 148, "status": {"kind": "calibrating", "remaining": 352, "dan": "白银 II"}})";
// An active status carries a dan but no remaining count, unlike the calibrating one.
constexpr const char* kRanked =
    R"({"rating": 1688.0, "rd": 41.0, "effective": 812, "status": {"kind": "active", "dan": "黄金 I"}})";

void full_progress(DesktopApp& app) {
  answer(app, ApiKind::Rating, kCalibrating);
  // The events form a chain: each "before" equals the previous "after", and delta is the
  // difference, as in 1490.0 + 22.4 = 1512.4. The last event leaves out delta and
  // effective_decisions to show a row without them, and it ends on the current rating.
  answer(app, ApiKind::RatingHistory,
         R"({"current": {"rating": 1512.4, "rd": 88.0, "tier": "白银 II"},
             "events": [{"ts": 1766016000, "period": "2026-W51", "before": 1471.0, "after": 1490.0, "delta": 19.0,
                         "effective_decisions": 58, "summary": "翻前范围更稳"},
                        {"ts": 1766620800, "period": "2026-W52", "before": 1490.0, "after": 1512.4, "delta": 22.4,
                         "effective_decisions": 64, "summary": "翻牌防守改善,面对持续下注时的跟注频率回到基准附近,弃牌过多的问题明显减轻;转牌面对加注时仍偏保守,河牌薄价值下注次数偏少"},
                        {"ts": 1766707200, "period": "2026-W52 复核", "before": 1512.4, "after": 1506.1, "delta": -6.3,
                         "effective_decisions": 21, "summary": "转牌跟注过多"},
                        {"ts": 1766793600, "period": "2026-W53", "before": 1506.1, "after": 1512.4,
                         "summary": "样本不足,暂不调整"}]})");
  // This answer is a bare array, not an object, which is why progress-empty sends "[]" for it.
  answer(app, ApiKind::RatingBenchmark,
         R"([{"tier": "青铜", "approx": "刚入门", "desc": "熟悉规则,常犯大错"},
             {"tier": "白银", "approx": "娱乐玩家", "desc": "翻前稳定,翻后偏被动,面对加注时常常放弃本可继续的牌"},
             {"tier": "黄金", "approx": "常规玩家", "desc": "少有大错,能做价值下注"},
             {"tier": "钻石", "approx": "职业水准", "desc": "接近均衡,能针对调整"}])");
  answer(app, ApiKind::ProgressWeekly, weekly_body());
  // The same number as the rating in kCalibrating and the end of the last history event; change
  // the three together.
  app.config.last_rating_seen = 1512.4;
}

}  // namespace

void add_data_states(std::vector<GalleryState>& s) {
  // No callback, so no answer is given here at all. insights-empty differs: there each kind has
  // arrived, but with zero counts and empty lists.
  s.push_back(at("insights-missing", Route::Insights));
  s.push_back(at("insights-calibrating", Route::Insights, [](DesktopApp& app) { full_insights(app, kCalibrating); }));
  s.push_back(at("insights-ranked", Route::Insights, [](DesktopApp& app) { full_insights(app, kRanked); }));
  s.push_back(at("insights-empty", Route::Insights, [](DesktopApp& app) {
    answer(app, ApiKind::Overview, R"({"total": 0, "green": 0, "yellow": 0, "red": 0, "avg_ev_loss_bb": 0})");
    answer(app, ApiKind::Heatmap, R"({"cells": []})");
    answer(app, ApiKind::Rating, R"({"status": {"kind": "calibrating", "remaining": 500}})");
    answer(app, ApiKind::LeakTrend, R"({"series": []})");
    answer(app, ApiKind::ProgressWeekly, R"({"hands": 0, "leaks_improved": [], "leaks_resolved": [], "next": []})");
    answer(app, ApiKind::LeakMap, R"({"cells": []})");
  }));

  // The environment belongs to the whole process, and me-developer sets this variable without
  // removing it. The guest and hosted states therefore unset it themselves and do not depend on
  // the order in which states run.
  s.push_back(at("me-guest", Route::Me, [](DesktopApp&) { ::unsetenv("QUARRO_DEV"); }));
  s.push_back(at("me-hosted", Route::Me, [](DesktopApp& app) {
    ::unsetenv("QUARRO_DEV");
    // The token and the account info below carry the same user id, so both describe one account.
    app.config.token = api::TokenSave{"t-gallery", "supabase", "5f0c2a9e-7d41-4b8e-9a63-1c2d3e4f5a6b", "r-gallery"};
    app.me = api::MeInfo{"5f0c2a9e-7d41-4b8e-9a63-1c2d3e4f5a6b", std::string("周一鸣"), std::string("some")};
    app.config.nickname = "周一鸣";
    ui::want_glyphs("周一鸣");  // as every server answer's texts are
  }));
  s.push_back(at("me-developer", Route::Me, [](DesktopApp& app) {
    ::setenv("QUARRO_DEV", "1", 1);
    app.config.server = "custom";
    app.config.custom_http = "http://127.0.0.1:18410";
  }));

  s.push_back(at("progress-full", Route::Progress, full_progress));
  // The empty answers differ in shape: the history is an object with an empty list, the benchmark
  // a bare array, and the weekly answer an object with no fields, where insights-empty sends zero
  // hands and empty lists.
  s.push_back(at("progress-empty", Route::Progress, [](DesktopApp& app) {
    answer(app, ApiKind::Rating, R"({"status": {"kind": "calibrating", "remaining": 500}})");
    answer(app, ApiKind::RatingHistory, R"({"events": []})");
    answer(app, ApiKind::RatingBenchmark, "[]");
    answer(app, ApiKind::ProgressWeekly, "{}");
  }));
  s.push_back(at("progress-missing", Route::Progress));
}

}  // namespace quarro::testing
