// The summary, review-centre and single-hand-review texts, colours and orders, without a window.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/pages/review/hand_review_logic.hpp"
#include "ui/pages/review/review_logic.hpp"
#include "ui/pages/summary/summary_logic.hpp"
#include "ui/kit/theme.hpp"

namespace quarro::ui {
namespace {

// Builds a decision with a fixed position and fixed hole cards. The defaults give a loss of 1bb, a
// red verdict and nothing to call. Passing std::nullopt for ev or verdict leaves the field empty,
// which is how the tests reach the branches for a missing value. board_str is not filled, so a
// test that needs a board sets it afterwards.
DecisionRec decision(std::uint32_t hand_no, const char* street, const char* act, std::optional<double> ev = 1.0,
                     std::optional<char32_t> verdict = U'r', std::uint64_t to_call = 0) {
  DecisionRec d;
  d.hand_no = hand_no;
  d.street_name = street;
  d.pos = "BTN";
  d.act_text = act;
  d.hole_str = "A♠ K♥";
  d.to_call = to_call;
  d.verdict = verdict;
  d.ev = ev;
  return d;
}

// The loss is written to both the hand and its worst decision, so the two agree. Without
// worst_street the hand has no worst decision and joins no street group. The result is not set
// here, and the drill-down test relies on that.
HandRec hand(std::uint32_t no, double ev, std::optional<const char*> worst_street = std::nullopt, const char* pos = "CO") {
  HandRec h;
  h.hand_no = no;
  h.pos = pos;
  h.ev = ev;
  // A card number is rank times four plus suit, with the deuce as rank 0: 48 = 12*4 + 0 is the ace
  // of spades, 45 = 11*4 + 1 the king of hearts.
  h.hole = {48, 45};  // A♠ K♥
  h.pot_bb = 6.5;
  if (worst_street) h.worst = decision(no, *worst_street, "跟注 20", ev);
  return h;
}

// ---- session summary ------------------------------------------------------------------------

TEST(SummaryTiles, SignAndColourOfTheResult) {
  struct Case {
    double bb100;
    const char* text;
    std::uint32_t colour;
  };
  // Zero counts as a good result: green, but without a plus sign. Negative zero has to give the
  // same text, because a plain number format would print it as "-0".
  for (const Case& c : {Case{0.0, "0", colour::green}, Case{-0.0, "0", colour::green}, Case{12.5, "+12.5", colour::green},
                        Case{-3.0, "-3", colour::red}}) {
    SessionSummary s;
    s.hands = 20;
    s.bb100 = c.bb100;
    s.ev_total = 4.0;
    std::vector<SummaryTile> tiles = summary_tiles(s);
    // Stops the test here on a wrong count, since the lines below index the tiles directly.
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[0].value, "20");
    EXPECT_EQ(tiles[1].value, c.text) << c.bb100;
    EXPECT_EQ(tiles[1].colour, c.colour) << c.bb100;
    EXPECT_EQ(tiles[2].value, "4");
    EXPECT_FALSE(tiles[0].tooltip);
    EXPECT_TRUE(tiles[1].tooltip && tiles[2].tooltip);
  }
}

TEST(SummaryGuestCard, ShownForEveryLoginButTheHostedOne) {
  // Having no login at all is treated like a guest login, so the card has to appear for an empty
  // optional too.
  EXPECT_TRUE(shows_guest_card(std::nullopt));
  api::TokenSave login;
  login.kind = "guest";
  EXPECT_TRUE(shows_guest_card(login));
  login.kind = "supabase";
  EXPECT_FALSE(shows_guest_card(login));
}

TEST(SummaryBaseline, TooltipCarriesMethodAndGates) {
  api::BaselineInfo info;
  info.method = "EV 损失";
  info.a_max = 0.5;
  info.b_max = 2.0;
  // The two limits go into the text as short numbers, so 2.0 reads "2", and both are inclusive
  // (≤). The method name from the baseline data forms the first line.
  EXPECT_EQ(baseline_gates_tooltip(info),
            "EV 损失\nA/B 判定门:损失 ≤0.5bb 为 A,≤2bb 为 B;未覆盖街的决策不计入段位。\n(口径由服务端基准元数据下发,非文案写死)");
}

TEST(SummaryQualityBar, SegmentsFollowTheCounts) {
  // With no decisions there is nothing to divide the width by, so the bar has no segments. In the
  // next check, 1 green and 2 red share 300 units: green takes 0 to 100, the zero count in the
  // middle leaves no empty segment, and red starts where green ended.
  EXPECT_TRUE(quality_segments(0, 0, 0, 300).empty());
  EXPECT_EQ(quality_segments(1, 0, 2, 300),
            (std::vector<BarSegment>{{0, 100, colour::green}, {100, 300, colour::red}}));
  EXPECT_NE(quality_bar_tooltip(0).find("本节 0 个评价决策"), std::string::npos);
}

TEST(SummaryFindings, LinesByStreetGroups) {
  struct Case {
    const char* name;
    std::vector<HandRec> hands;
    std::vector<std::string> want;
  };
  // The number of street groups decides the lines after the first. In case one, hand 3 has no
  // worst decision, so only the river group exists and the "concentrated" wording is used. In case
  // two the flop averages (3.0 + 1.0) / 2 = 2.0 against 0.25 preflop. In case three both averages
  // are zero, so first appearance decides the order, and the minus sign belongs to the text, hence
  // "-0.0". The last case has no group and stops after line one.
  const Case cases[] = {
      {"one group on the river",
       {hand(1, 0.5, "河牌"), hand(2, 2.0, "河牌"), hand(3, 0.0)},
       {"① 最大的坑:第 2 手 CO位(单手 -2.0bb)——下面的复盘里有完整讲解", "② 本局损失集中在 河牌——复盘后用专项题库巩固",
        "③ 明日处方:完成 1 局对局 + 10 题专项,诊断会给出下一个最值得练的弱点"}},
      {"two groups: costliest first, cheapest last",
       {hand(1, 3.0, "翻牌"), hand(2, 1.0, "翻牌"), hand(3, 0.25, "翻前")},
       {"① 最大的坑:第 1 手 CO位(单手 -3.0bb)——下面的复盘里有完整讲解", "② 最费钱的街:翻牌(平均 -2.0bb/决策)——明天优先练这条街",
        "③ 做得好的:翻前 的平均损失最小,把这里的节奏带到别的街"}},
      {"zero averages still give two and three",
       {hand(1, 0.0, "翻牌"), hand(2, 0.0, "转牌")},
       {"① 今天的决策都在基线附近——保持这个节奏", "② 最费钱的街:翻牌(平均 -0.0bb/决策)——明天优先练这条街",
        "③ 做得好的:转牌 的平均损失最小,把这里的节奏带到别的街"}},
      {"a tie for the worst hand names the later one",
       {hand(4, 1.5, std::nullopt, "UTG"), hand(5, 1.5, std::nullopt, "BB")},
       {"① 最大的坑:第 5 手 BB位(单手 -1.5bb)——下面的复盘里有完整讲解"}},
  };
  for (const Case& c : cases) EXPECT_EQ(findings_lines(c.hands, {}), c.want) << c.name;
  // Without hands the card stays empty, even when there are top decisions that could be
  // attributed.
  EXPECT_TRUE(findings_lines({}, {decision(1, "翻牌", "跟注 20")}).empty());
}

TEST(SummaryFindings, GroupsWithEqualAveragesKeepTheirFirstAppearance) {
  // The input order is turn, flop, river. The river moves to the front with its 2.0, while turn
  // and flop tie at 1.0 and must not swap, so the sort has to be stable.
  std::vector<StreetGroup> g = street_groups({hand(1, 1.0, "转牌"), hand(2, 1.0, "翻牌"), hand(3, 2.0, "河牌")});
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[0], (StreetGroup{"河牌", 1, 2.0}));
  EXPECT_EQ(g[1].street, "转牌");
  EXPECT_EQ(g[2].street, "翻牌");
}

TEST(SummaryFindings, AttributionCountsLabelsInByteOrder) {
  // 跟注过多 (E8 B7 9F) sorts before 进攻尺度 (E8 BF 9B) by bytes.
  std::vector<DecisionRec> top = {decision(1, "翻牌", "跟注 20"), decision(2, "转牌", "加注至 80"), decision(3, "河牌", "跟注 40")};
  EXPECT_EQ(attribution_line(top), "Top3 归因:跟注过多×2 · 进攻尺度×1");
  // Both labels count one and share the first byte E5; the second byte, 86 against BC, puts 决策偏离
  // first.
  EXPECT_EQ(attribution_line({decision(1, "翻牌", "过牌"), decision(2, "翻牌", "弃牌")}), "Top3 归因:决策偏离×1 · 弃牌时机×1");
  EXPECT_FALSE(attribution_line({}));
  // The line closes the card, after line one when there is no street group.
  std::vector<std::string> lines = findings_lines({hand(1, 0.0)}, top);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "Top3 归因:跟注过多×2 · 进攻尺度×1");
}

TEST(SummaryTopRows, TextsAndColours) {
  DecisionRec d = decision(7, "转牌", "下注 60", 1.25, U'y');
  d.board_str = "7♣ 4♦ K♥ 8♦";
  EXPECT_EQ(top_heading(3), "关键错误 Top 3");
  EXPECT_EQ(decision_row_title(d), "#7 · 转牌 · BTN位 下注 60");
  EXPECT_EQ(decision_row_detail(d), "A♠ K♥ · 7♣ 4♦ K♥ 8♦");
  EXPECT_EQ(decision_row_loss(d), "-1.25bb");
  // Without a board the separator dot disappears but the space after the hole cards stays, and the
  // comparison is exact. The loss text supplies its own minus sign, so -0.0 must not bring a
  // second one. A missing loss shows a dash instead of a number.
  d.board_str.clear();
  d.ev = -0.0;
  EXPECT_EQ(decision_row_detail(d), "A♠ K♥ ");
  EXPECT_EQ(decision_row_loss(d), "-0bb");
  d.ev.reset();
  EXPECT_EQ(decision_row_loss(d), "—");
  EXPECT_EQ(decision_verdict_colour(U'g'), colour::green);
  EXPECT_EQ(decision_verdict_colour(U'n'), colour::grey);
  EXPECT_EQ(decision_verdict_colour(U'y'), colour::amber);
  EXPECT_EQ(decision_verdict_colour(std::nullopt), colour::amber);
  EXPECT_EQ(decision_verdict_colour(U'r'), colour::red);
}

// ---- review centre --------------------------------------------------------------------------

TEST(ReviewRange, MarksAtTheBandEdges) {
  struct Case {
    const char* pos;
    std::uint32_t n, vpip;
    const char* mark;
    std::uint32_t colour;
  };
  // A value may lie one point outside its band and still pass. BTN uses 38 to 46, so 37 and 47 are
  // fine while 36 is tight and 48 is loose. Fewer than two hands give "样本少" whatever the
  // percentage, which is why BB at 95 with one hand is not called loose.
  const Case cases[] = {
      {"BTN", 2, 37, "√", colour::green},     {"BTN", 2, 36, "偏紧", colour::amber}, {"BTN", 9, 47, "√", colour::green},
      {"BTN", 9, 48, "偏松", colour::red},    {"BB", 5, 61, "√", colour::green},     {"BB", 5, 62, "偏松", colour::red},
      {"BB", 1, 95, "样本少", colour::amber}, {"BTN", 0, 0, "样本少", colour::amber},
      // A position the table does not know uses 20..30.
      {"EP", 3, 19, "√", colour::green},      {"EP", 3, 18, "偏紧", colour::amber},  {"EP", 3, 32, "偏松", colour::red},
      {"UTG", 4, 0, "偏紧", colour::amber},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(range_mark({c.pos, c.n, c.vpip, 0}), (RangeMark{c.mark, c.colour})) << c.pos << " " << c.vpip;
  }
}

TEST(ReviewRange, BarScaleEndsAtSixty) {
  // Positions are divided by 60 and capped at 1, so a value of 61 sits at the right end. For BTN,
  // 30 / 60 puts the marker at 0.5.
  EXPECT_EQ(range_bar_geometry({"BB", 4, 61, 10}), (RangeBarGeometry{45 / 60.0f, 1.0f, 1.0f}));
  RangeBarGeometry btn = range_bar_geometry({"BTN", 4, 30, 10});
  EXPECT_FLOAT_EQ(btn.band_from, 38 / 60.0f);
  EXPECT_FLOAT_EQ(btn.band_to, 46 / 60.0f);
  EXPECT_FLOAT_EQ(btn.marker, 0.5f);
}

TEST(ReviewStreetEv, ColourAndStub) {
  EXPECT_EQ(street_ev_colour(1.5), colour::red);
  EXPECT_EQ(street_ev_colour(1.49), colour::amber);
  EXPECT_EQ(street_ev_colour(0.0), colour::amber);
  // The bar length is the absolute value over 3.5, held between 0.04 and 1. For example 0.1 / 3.5
  // is about 0.029 and is raised to the stub, 1.75 gives half, and 9.0 is cut to a full bar.
  EXPECT_FLOAT_EQ(street_ev_fraction(0.0), 0.04f);
  EXPECT_FLOAT_EQ(street_ev_fraction(0.1), 0.04f);
  EXPECT_FLOAT_EQ(street_ev_fraction(1.75), 0.5f);
  EXPECT_FLOAT_EQ(street_ev_fraction(-1.75), 0.5f);
  EXPECT_FLOAT_EQ(street_ev_fraction(9.0), 1.0f);
}

TEST(ReviewDrillDown, StableOrderByLoss) {
  std::vector<HandRec> hands = {hand(1, 0.5), hand(2, 2.0), hand(3, 0.5), hand(4, 0.0), hand(5, 2.0)};
  // The result holds positions in the list, not hand numbers. The two 2.0 losses at positions 1
  // and 4 come first, then the 0.5 pair at 0 and 2, then position 3; ties keep list order.
  EXPECT_EQ(drill_down_order(hands), (std::vector<std::size_t>{1, 4, 0, 2, 3}));
  EXPECT_TRUE(drill_down_order({}).empty());
}

TEST(ReviewDrillDown, RowTextsAndTarget) {
  HandRec h = hand(12, -0.0);
  EXPECT_EQ(drill_row_title(h), "#12 · CO位 · 终池 6.5bb");
  EXPECT_EQ(drill_row_cards(h), "A♠ K♥");
  EXPECT_EQ(drill_row_loss(h), "-0bb");
  EXPECT_FALSE(drill_row_result(h));
  struct Case {
    double result;
    const char* text;
    std::uint32_t colour;
  };
  for (const Case& c : {Case{0.0, "0bb", colour::green}, Case{-0.0, "0bb", colour::green},
                        Case{2.5, "+2.5bb", colour::green}, Case{-3.0, "-3bb", colour::red}}) {
    h.result_bb = c.result;
    EXPECT_EQ(drill_row_result(h), (RowResult{c.text, c.colour})) << c.result;
  }
  std::vector<HandRec> hands = {hand(3, 0), hand(5, 0), hand(5, 1)};
  EXPECT_EQ(drill_row_target(hands, 5, 0), 1u);  // the first hand with the number
  EXPECT_EQ(drill_row_target(hands, 9, 2), 2u);  // none: the row's own position
  EXPECT_EQ(review_verdict_colour(U'g'), colour::green);
  EXPECT_EQ(review_verdict_colour(U'y'), colour::amber);
  EXPECT_EQ(review_verdict_colour(U'n'), colour::grey);
  // A verdict character with no colour of its own falls back to red here, whereas a missing
  // verdict in the summary rows is amber.
  EXPECT_EQ(review_verdict_colour(U'x'), colour::red);
}

// ---- single-hand review ---------------------------------------------------------------------

TEST(HandReview, TwoSignRules) {
  struct Case {
    std::optional<double> result;
    const char* header;
    const char* review;
  };
  // The header puts a plus before zero, the review text only before a gain. Negative zero must
  // follow zero in both, and a missing result is a dash.
  const Case cases[] = {{0.0, "+0bb", "0bb"}, {-0.0, "+0bb", "0bb"}, {2.5, "+2.5bb", "+2.5bb"},
                        {-1.0, "-1bb", "-1bb"}, {std::nullopt, "—", "—"}};
  for (const Case& c : cases) {
    EXPECT_EQ(hand_header_result(c.result), c.header);
    EXPECT_EQ(hand_review_result(c.result), c.review);
  }
}

TEST(HandReview, GradesAndConfidence) {
  EXPECT_EQ(grade_label(U'g'), (GradeLabel{"A · 符合基线", colour::green}));
  EXPECT_EQ(grade_label(U'y'), (GradeLabel{"B · 可优化", colour::amber}));
  EXPECT_EQ(grade_label(U'n'), (GradeLabel{"— · 基准未覆盖", colour::grey}));
  EXPECT_EQ(grade_label(U'r'), (GradeLabel{"C · 显著偏离", colour::red}));
  // The gate at 0.3 is inclusive: 30% counts as covered and 29% does not. A negative confidence is
  // shown as 0%.
  EXPECT_EQ(confidence_line(0.3f), (GradeLabel{"基准置信 30%", colour::secondary_text}));
  EXPECT_EQ(confidence_line(0.29f), (GradeLabel{"基准未覆盖(置信 29%)· 不计入段位", colour::amber}));
  EXPECT_EQ(confidence_line(-0.2f), (GradeLabel{"基准未覆盖(置信 0%)· 不计入段位", colour::amber}));
  EXPECT_EQ(confidence_line(1.0f).text, "基准置信 100%");
}

TEST(HandReview, ShownStreetAndScope) {
  // The arguments are the number of streets and the chosen tab. The choice is cut to the last
  // street: tab 3 with two streets shows index 1. With no streets the result is 0, so a caller
  // must still check for an empty hand.
  EXPECT_EQ(shown_street(0, 3), 0u);
  EXPECT_EQ(shown_street(2, 3), 1u);
  EXPECT_EQ(shown_street(4, 2), 2u);
  struct Case {
    const char* street;
    std::uint8_t scope;
  };
  // The scope grows with the streets still to come: 0 on the river, 1 on the turn, 2 on the flop.
  // Preflop shares the flop's scope, and an empty or unknown name gets 0.
  for (const Case& c : {Case{"翻前", 2}, Case{"翻牌", 2}, Case{"转牌", 1}, Case{"河牌", 0}, Case{"", 0}, Case{"未知街", 0}}) {
    EXPECT_EQ(workbench_scope_for_street(c.street), c.scope) << c.street;
  }
}

TEST(HandReview, DeviationTags) {
  struct Case {
    const char* act;
    const char* label;
  };
  const Case cases[] = {{"跟注 20", "跟注过多"}, {"弃牌", "弃牌时机"},   {"下注 60", "进攻尺度"},
                        {"加注至 120", "进攻尺度"}, {"全下", "进攻尺度"}, {"全下 1990", "进攻尺度"},
                        {"过牌", "决策偏离"},     {"", "决策偏离"}};
  // The amount after the action does not matter, and an all-in is tagged with or without one.
  // Anything that is not a call, fold, bet, raise or all-in, even an empty text, takes the general
  // label.
  for (const Case& c : cases) EXPECT_EQ(deviation_tag_label(c.act), c.label) << c.act;
}

TEST(HandReview, TextWithoutKeyDecisionHasFourLines) {
  HandRec h = hand(3, 0.0);
  h.pos = "BB";
  h.result_bb = 0.0;
  // The advice line depends on the key decision's street and action, so it is left out here and
  // the text ends after four lines.
  EXPECT_EQ(hand_review_text(h),
            (std::vector<std::string>{"本手回顾:BB位 · 底牌 A♠ K♥ · 终池 6.5bb · 结果 0bb", "关键决策:本手没有值得改进的决策点。",
                                      "评价解读:A = 全程与基线策略一致,保持当前打法。",
                                      "下一步:在「数据洞察」跟踪该街 EV 变化,或在「专项训练」重练同场景。"}));
}

TEST(HandReview, TextByStreetActionToCallAndVerdict) {
  const char* kRaisePre = "通用打法:位置合格+牌力过线就主动加注入池,尺度 2.2–2.5bb;被 3bet 后回到「谁能统治谁」重新判断,不机械跟。";
  const char* kCallPre = "通用打法:防守跟注只留有潜力牌(对子/同花连张/高张同花);被统治的杂色高张是最贵的跟注,默认弃。";
  const char* kOtherPre = "通用打法:低于位置门槛的牌直接弃——翻前纪律是单位训练时间回报最高的环节;想反击用有阻断牌的牌 3bet,别用弱牌平跟。";
  const char* kLead = "通用打法:主动权在手时,强牌下注收价值、听牌下注半诈唬、空气大多过牌;尺度保持半池到 ⅔ 池一致。";
  const char* kFacing = "通用打法:面对下注,加注只属于强牌与高 equity 听牌(半诈唬);中等牌力跟注控池,弱牌弃。";
  const char* kCallPost = "通用打法:跟注前先算底池赔率:需要的赢率 ≈ 跟注额/(底池+跟注额);赔率够+牌力中游就跟,面对二次大注没有改进就放手。";
  const char* kCheckPost = "通用打法:没有下注面对时,弱牌过牌是最便宜的防守;但强牌默认别免费放行——除非计划过牌-加注。";
  const char* kOtherPost = "通用打法:面对大注弃掉中等牌不可耻——「省下的 bb」和「赢下的 bb」同样计入你的曲线;只在赔率明显够时防守。";
  const char* kA = "评价解读:A = 与基线策略一致,保持当前打法。";
  const char* kB = "评价解读:B = 方向可行,但存在期望值更高的动作;留意同类场景的下注尺度与跟注边界。";
  const char* kC = "评价解读:C = 显著偏离基线,这类场景是当前主要失分点,优先复盘。";
  struct Case {
    const char* street;
    const char* act;
    std::uint64_t to_call;
    std::optional<char32_t> verdict;  // the decision's own; the hand's is 'y'
    std::optional<double> ev;
    const char* decision_line;
    const char* grade_line;
    const char* advice;
  };
  // Preflop the advice follows the action alone, and an all-in or a check falls into the last
  // group. After the flop, to_call matters for bets and raises: 60 with nothing to call is a lead,
  // a raise to 120 facing 40 gets the facing-a-bet text. A loss of zero, negative zero included,
  // switches the decision line to the "gap is 0" wording.
  const Case cases[] = {
      {"翻前", "加注至 50", 20, U'g', 0.0, "关键决策:翻前 · 加注至 50(与基线最优动作的 EV 差距为 0)", kA, kRaisePre},
      {"翻前", "跟注 20", 20, U'r', 1.5, "关键决策:翻前 · 跟注 20(较基线最优动作多损失 1.5bb)", kC, kCallPre},
      {"翻前", "全下", 0, U'n', 3.0, "关键决策:翻前 · 全下(较基线最优动作多损失 3bb)", kC, kOtherPre},
      {"翻前", "过牌", 0, U'g', -0.0, "关键决策:翻前 · 过牌(与基线最优动作的 EV 差距为 0)", kA, kOtherPre},
      {"翻牌", "加注至 120", 40, U'r', 2.0, "关键决策:翻牌 · 加注至 120(较基线最优动作多损失 2bb)", kC, kFacing},
      {"转牌", "下注 60", 0, U'y', 0.8, "关键决策:转牌 · 下注 60(较基线最优动作多损失 0.8bb)", kB, kLead},
      {"河牌", "跟注 80", 80, U'g', 0.1, "关键决策:河牌 · 跟注 80(较基线最优动作多损失 0.1bb)", kA, kCallPost},
      {"翻牌", "过牌", 0, U'r', 1.0, "关键决策:翻牌 · 过牌(较基线最优动作多损失 1bb)", kC, kCheckPost},
      {"河牌", "弃牌", 60, U'y', 1.0, "关键决策:河牌 · 弃牌(较基线最优动作多损失 1bb)", kB, kOtherPost},
      // Without a verdict of its own the decision takes the hand's.
      {"转牌", "过牌", 0, std::nullopt, 1.0, "关键决策:转牌 · 过牌(较基线最优动作多损失 1bb)", kB, kCheckPost},
  };
  for (const Case& c : cases) {
    HandRec h = hand(2, c.ev.value_or(0.0));
    // The hand's verdict differs from most of the decisions' own. A case expecting A or C would
    // therefore fail if the hand's verdict were used first, and the last case gets its B only
    // through the fallback.
    h.verdict = U'y';
    h.result_bb = 2.5;
    h.worst = decision(2, c.street, c.act, c.ev, c.verdict, c.to_call);
    std::vector<std::string> lines = hand_review_text(h);
    ASSERT_EQ(lines.size(), 5u) << c.act;
    EXPECT_EQ(lines[0], "本手回顾:CO位 · 底牌 A♠ K♥ · 终池 6.5bb · 结果 +2.5bb");
    EXPECT_EQ(lines[1], c.decision_line);
    EXPECT_EQ(lines[2], c.grade_line) << c.street << " " << c.act;
    EXPECT_EQ(lines[3], "下一步:在「数据洞察」跟踪该街 EV 变化,或在「专项训练」重练同场景。");
    EXPECT_EQ(lines[4], c.advice) << c.street << " " << c.act;
  }
}

}  // namespace
}  // namespace quarro::ui
