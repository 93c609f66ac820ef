/*
 * Draws the progress page as two columns of cards, reading everything from DesktopApp and taking
 * nearly all computed texts, signs and colours from the progress logic functions. On the left are
 * the medal and the rating changes, on the right the tier benchmark and the weekly report. The
 * cards of the rating history and the weekly report show a loading line until their data is there,
 * and the benchmark card is left out until it has rows. Drawing a card changes no app state: the
 * share button only sets a flag, and copy_share_text runs after the card is closed.
 */
#include "ui/pages/progress/progress_page.hpp"

#include <imgui.h>

#include <algorithm>
#include <functional>

#include "api/answers.hpp"
#include "ui/state/app.hpp"
#include "ui/pages/progress/progress_logic.hpp"
#include "ui/kit/theme.hpp"
#include "ui/kit/widgets.hpp"

namespace quarro::ui {

namespace {

void card_title(const char* text) { text_at(15.0f, rgb(colour::strong_text), text); }

// Measures the text with the same font and size it is drawn with, then steps back by half the
// measured box. A text 40 px wide around x = 100 starts at x = 80.
void centred_text(ImDrawList* dl, float size, ImVec2 centre, ImU32 col, const std::string& text) {
  ImFont* f = font(size);
  ImVec2 ts = f->CalcTextSizeA(size, FLT_MAX, 0.0f, text.c_str());
  dl->AddText(f, size, ImVec2(centre.x - ts.x * 0.5f, centre.y - ts.y * 0.5f), col, text.c_str());
}

void medal(const TierFigures& figures) {
  const float box = 148.0f;
  // The position has to be read before Dummy, which moves the cursor on. Dummy is what reserves
  // the room, since shapes added to the draw list take none in the layout. The outer ring reaches
  // 71 + 1.25 = 72.25 px from the centre, inside the 74 px half box.
  ImVec2 p = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(box, box));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImVec2 c(p.x + box * 0.5f, p.y + box * 0.5f);
  dl->AddCircleFilled(c, 68.0f, rgb(colour::amber), 64);
  dl->AddCircle(c, 71.0f, rgb(colour::amber_outline), 64, 2.5f);
  dl->AddCircle(c, 64.0f, rgb(colour::amber_outline), 64, 1.0f);
  centred_text(dl, 38.0f, ImVec2(c.x, c.y - 16.0f), rgb(colour::text_on_amber), medal_rating_text(figures.rating));
  // The rating keeps its place 16 px above the centre even when there is no tier to write below
  // it.
  if (figures.tier) centred_text(dl, 13.0f, ImVec2(c.x, c.y + 20.0f), rgb(colour::text_on_amber), *figures.tier);
  hover_tooltip("段位分(Glicko):由服务端按每个决策与基准策略的偏离加权更新,和这手输赢无关。分数越高 = 决策越接近基准策略。");
}

// Both sources are handed to current_tier, which picks one of them. The summary stays empty until
// app.rating is there, and the line on the uncertainty appears only when the chosen figures carry
// an rd.
void current_tier_card(const DesktopApp& app) {
  std::optional<api::RatingSummary> summary;
  if (app.rating) summary = *app.rating;
  const TierFigures figures = current_tier(app.rating_history, summary);
  card_frame([&] {
    card_title("当前段位");
    vgap(6);
    medal(figures);
    wrapped_text_at(12.5f, rgb(colour::secondary_text), medal_caption(figures, app.config));
    if (figures.rd) {
      wrapped_text_at(12.0f, rgb(colour::secondary_text), rd_line(*figures.rd));
      hover_tooltip("RD(评分偏差):衡量段位分的不确定度。新号 RD 大(±350),有效决策积累后收敛;RD 大时的升降不必太当真,持续练习后分数才稳定。");
    }
  });
}

// Keeps two cases apart: no history yet means it is still loading, while a history without events
// gets the hint to play first. Only a list with at least one event opens the scrolling child, so
// its height is never 0, which ImGui would take as "use the remaining room".
void rating_reasons_card(const DesktopApp& app) {
  card_frame([&] {
    card_title("升降理由");
    wrapped_text_at(11.5f, rgb(colour::dim_text), "每次段位变动的原因摘要(服务端按有效决策聚合)");
    vgap(4);
    if (!app.rating_history) {
      text_at(12.5f, rgb(colour::secondary_text), "正在加载…");
      return;
    }
    const std::vector<api::RatingEvent> events = app.rating_history->events;
    if (events.empty()) {
      wrapped_text_at(12.5f, rgb(colour::secondary_text), "暂无历史:完成对局/练习并积累有效决策后,这里会出现每次升降的理由");
      return;
    }
    // At most 300 px high; shorter lists take only the room they need.
    const float row_h = 64.0f;
    // Each row counts as 64 px: 4 events give 256 px, 5 would give 320 and are held at 300. The
    // figure is an estimate, so rows made higher by a wrapped summary scroll inside the child.
    const float height = std::min(300.0f, row_h * static_cast<float>(events.size()));
    // The result can be ignored because ImGui wants EndChild after every BeginChild, whatever it
    // returned. BeginTable below follows the other rule.
    ImGui::BeginChild("##rating-reasons", ImVec2(available_width(), height), false);
    for (std::size_t i = 0; i < events.size(); ++i) {
      RatingEventView v = rating_event_view(events[i]);
      ImGui::PushID(static_cast<int>(i));
      text_at(14.0f, rgb(v.colour), v.marker);
      ImGui::SameLine(0, 8);
      // The group keeps the following lines aligned to the right of the marker. Without it each
      // new line would fall back to the left edge of the list.
      ImGui::BeginGroup();
      text_at(12.5f, rgb(colour::strong_text), v.period);
      ImGui::SameLine(0, 8);
      text_at(12.0f, rgb(v.colour), v.change);
      hover_tooltip("本期段位分变化(前 → 后);由有效决策的基准偏离聚合而来。");
      // A long server summary wraps at the list's edge instead of being cut there.
      ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x);
      text_at(11.5f, rgb(colour::secondary_text), v.summary);
      ImGui::PopTextWrapPos();
      if (v.effective) {
        text_at(10.5f, rgb(colour::dim_text), *v.effective);
        hover_tooltip("计入本次评级的决策数(基准未覆盖/超时的决策不计入)。");
      }
      ImGui::EndGroup();
      vgap(6);
      ImGui::PopID();
    }
    ImGui::EndChild();
  });
}

// Draws the rows in the order given. The caller passes only a non-empty list; the line with the
// user's own rating depends on last_rating_seen alone.
void tier_benchmark_card(const std::vector<api::BenchmarkRow>& rows, const std::optional<double>& last_rating_seen) {
  card_frame([&] {
    card_title("段位对标");
    wrapped_text_at(11.5f, rgb(colour::dim_text), "各段位大致对应的水平画像(教学参考口径)");
    vgap(4);
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(5, 1.5f));
    // EndTable may be called only when BeginTable returned true, so it sits inside this block. The
    // style variable was pushed outside and is popped outside, which keeps the stack balanced in
    // both cases.
    if (ImGui::BeginTable("##benchmark", 3, ImGuiTableFlags_SizingFixedFit, ImVec2(available_width(), 0))) {
      ImGui::TableSetupColumn("段位", ImGuiTableColumnFlags_WidthFixed);
      ImGui::TableSetupColumn("画像", ImGuiTableColumnFlags_WidthFixed);
      // The first two columns take the width of their content and this one gets the rest, so the
      // long descriptions have a width to wrap in.
      ImGui::TableSetupColumn("说明", ImGuiTableColumnFlags_WidthStretch);
      ImGui::TableNextRow();
      for (const char* h : {"段位", "画像", "说明"}) {
        ImGui::TableNextColumn();
        text_at(11.5f, rgb(colour::secondary_text), h);
      }
      for (const api::BenchmarkRow& row : rows) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        // A missing field becomes an empty text, so the row still fills its three cells.
        text_at(12.0f, rgb(colour::strong_text), row.tier.value_or(""));
        ImGui::TableNextColumn();
        text_at(12.0f, rgb(colour::amber), row.approx.value_or(""));
        ImGui::TableNextColumn();
        wrapped_text_at(11.0f, rgb(colour::secondary_text), row.desc.value_or(""));
      }
      ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    if (last_rating_seen) {
      vgap(2);
      text_at(11.0f, rgb(colour::dim_text), benchmark_current_line(*last_rating_seen));
    }
  });
}

// A plain function, so that it fits the function pointer that copy_share_text takes.
void imgui_clipboard(const std::string& text) { ImGui::SetClipboardText(text.c_str()); }

// Lays out the title row first, with the copy button at its right end, then the report's sections.
// An empty section is skipped together with its heading.
void weekly_report_card(DesktopApp& app) {
  const std::optional<api::WeeklyJson> weekly = app.weekly;
  bool copy = false;
  card_frame([&] {
    float row_x = ImGui::GetCursorPosX();
    float row_w = available_width();
    card_title("进步报告(周报)");
    ImGui::SameLine();
    float button_w = 0;
    {
      FontScope f(14.0f);
      // The button's width is needed before it is drawn, to place its right edge: the label at
      // size 14 plus the padding on both sides.
      button_w = ImGui::CalcTextSize("复制分享文案").x + ImGui::GetStyle().FramePadding.x * 2;
    }
    // Right-aligns the button: in a row of 400 px a button of 120 px starts 280 px in. On a narrow
    // card the maximum keeps it after the title instead of on top of it.
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), row_x + row_w - button_w));
    // Disabled while there is no report, so `copy` cannot become true then. BeginDisabled and
    // EndDisabled are called in both cases and have to stay paired.
    ImGui::BeginDisabled(!weekly);
    copy = secondary_button("复制分享文案");
    ImGui::EndDisabled();
    vgap(2);
    if (!weekly) {
      text_at(12.5f, rgb(colour::secondary_text), "正在加载…");
      // Leaves only the card's lambda; the code after card_frame still runs.
      return;
    }
    const api::WeeklyJson& w = *weekly;
    text_at(11.0f, rgb(colour::dim_text), weekly_window_line(w));
    hover_tooltip(weekly_window_tooltip(w));
    vgap(4);
    const std::vector<WeeklyFigure> figures = weekly_figures(w);
    // Indexed in step with the figures: the entries must follow the order of weekly_figures, and a
    // fourth figure would need a fourth entry here. nullptr means no tooltip for that figure.
    const char* tips[] = {nullptr, "每百手大盲盈亏,只反映结果运气与打法风格;段位只看决策质量。",
                          "本周段位分变化;由有效决策的基准偏离聚合,与输赢无关。"};
    const float block_w = row_w / 3.0f;
    for (std::size_t i = 0; i < figures.size(); ++i) {
      if (i) {
        ImGui::SameLine();
        // Puts the figures at fixed thirds of the row, whatever the width of the one before: in a
        // row of 360 px they start at 0, 120 and 240.
        ImGui::SetCursorPosX(row_x + block_w * static_cast<float>(i));
      }
      // ImGui treats a closed group as one item, so value and caption stay together as one block
      // when the next figure is placed beside it.
      ImGui::BeginGroup();
      text_at(17.0f, rgb(colour::strong_text), figures[i].value);
      text_at(10.5f, rgb(colour::secondary_text), figures[i].caption);
      ImGui::EndGroup();
      if (tips[i]) hover_tooltip(tips[i]);
    }
    vgap(6);
    if (!w.leaks_improved.empty()) {
      text_at(12.5f, rgb(colour::strong_text), "改善中的弱点");
      for (const api::LeakImproved& leak : w.leaks_improved) {
        ImprovedLine line = improved_line(leak);
        wrapped_text_at(12.0f, rgb(line.improved ? colour::green : colour::secondary_text), line.text);
        hover_tooltip("口径:该弱点桶的平均 EV 损失/百手(负得越少越好)。");
      }
      vgap(4);
    }
    if (!w.leaks_resolved.empty()) {
      text_at(12.5f, rgb(colour::green), "已消灭");
      wrapped_text_at(12.0f, rgb(colour::green), resolved_labels(w, " · "));
      vgap(4);
    }
    if (!w.next.empty()) {
      text_at(12.5f, rgb(colour::strong_text), "下周建议");
      for (const std::string& item : w.next) wrapped_text_at(12.0f, rgb(colour::secondary_text), "· " + item);
    }
    if (weekly_shows_empty_note(w)) {
      wrapped_text_at(12.5f, rgb(colour::secondary_text), "暂无周报数据:持续练习几天后,这里会生成你的每周进步报告");
    }
  });
  // Act once the card is drawn, like every button of the pages.
  if (copy) copy_share_text(app, imgui_clipboard);
}

}  // namespace

// Checks for the report itself, so it does not depend on the button being disabled. The writer is
// a plain function pointer: a lambda with captures cannot be passed.
void copy_share_text(DesktopApp& app, void (*to_clipboard)(const std::string& text)) {
  if (!app.weekly) return;
  to_clipboard(weekly_share_text(*app.weekly));
  push_toast(app, "已复制周报文案,可粘贴分享 √", colour::green);
}

void progress_page_body(DesktopApp& app) {
  page_scaffold([&] {
    const float content = available_width();
    // The left column takes 54% up to 520 px and the right one the rest after the 16 px gap. A
    // content width of 900 gives 486 and 398, one of 1200 gives 520 and 664. The right column
    // never goes below 240, so at a width of 400 the two together are wider than the content.
    const float left_w = std::min(0.54f * content, 520.0f);
    const float right_w = std::max(content - left_w - 16.0f, 240.0f);
    card_column(left_w, [&] {
      current_tier_card(app);
      vgap(10);
      rating_reasons_card(app);
    });
    ImGui::SameLine(0, 16);
    card_column(right_w, [&] {
      if (app.benchmark && !app.benchmark->empty()) tier_benchmark_card(*app.benchmark, app.config.last_rating_seen);
      vgap(10);
      weekly_report_card(app);
    });
  });
}

}  // namespace quarro::ui
