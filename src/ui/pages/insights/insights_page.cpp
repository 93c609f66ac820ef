/*
 * Draws the insights page as two columns of cards, using the answers held in DesktopApp. The body
 * copies the weekly answer and the leak cells, then runs the cards top to bottom; the figures,
 * wording and data colours come mostly from the plain functions of insights_logic, and the cards
 * lay them out. A card whose answer is absent shows a loading line, or is left out in the case of
 * the curve and the leak map. Drawing does not request missing answers: insights_ask_again does
 * that and has to be called separately. Clicks act on the app at once, to refresh or to start a
 * game.
 */
#include "ui/pages/insights/insights_page.hpp"

#include <imgui.h>

#include <chrono>
#include <vector>

#include "api/answers.hpp"
#include "game/labels.hpp"
#include "ui/state/app.hpp"
#include "ui/pages/home/home.hpp"
#include "ui/pages/insights/insights_logic.hpp"
#include "ui/flows/request_actions.hpp"
#include "ui/kit/theme.hpp"
#include "ui/kit/widgets.hpp"
#include "util/format.hpp"

namespace quarro::ui {

using api::ApiKind;

// Does nothing until the account answer `me` is there. Each request is tied to the absence of its
// own answer, so one missing answer does not cause the others to be asked for again.
void insights_ask_again(DesktopApp& app) {
  if (!app.me) return;
  request_kind_while_missing(app, !app.overview, ApiKind::Overview);
  request_kind_while_missing(app, !app.street_stats, ApiKind::Heatmap);
  request_kind_while_missing(app, !app.rating, ApiKind::Rating);
  request_kind_while_missing(app, !app.leak_trend, ApiKind::LeakTrend);
}

namespace {

void card_title(const char* text, std::uint32_t col = colour::strong_text) { text_at(15.0f, rgb(col), text); }

// A filled chip with its text centred; hovering it shows `tip`.
void chip(const char* id, ImVec2 size, float rounding, std::uint32_t fill, float text_size, const std::string& text,
          const std::string& tip) {
  ImVec2 p = ImGui::GetCursorScreenPos();
  // The invisible button takes up the layout space and gives the tooltip something to hover,
  // because draw list shapes do neither. Its id must be unique within the current ID scope, so
  // callers that draw chips in a loop push the row index first.
  ImGui::InvisibleButton(id, size);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(p, ImVec2(p.x + size.x, p.y + size.y), rgb(fill), rounding);
  ImFont* f = font(text_size);
  ImVec2 ts = f->CalcTextSizeA(text_size, FLT_MAX, 0.0f, text.c_str());
  // Half of the leftover space goes on each side: a text 40 wide in a chip 72 wide starts 16 from
  // the left edge. A text wider than the chip gets a negative offset and sticks out equally on
  // both sides.
  dl->AddText(f, text_size, ImVec2(p.x + (size.x - ts.x) * 0.5f, p.y + (size.y - ts.y) * 0.5f), rgb(colour::panel),
              text.c_str());
  // The draw list calls add no item, so the invisible button is still ImGui's last item here.
  hover_tooltip(tip);
}

void curve_card(const api::LeakTrend& trend) {
  card_frame([&] {
    card_title("弱点改善曲线(复测闭环)");
    const std::vector<double>& values = trend.series;
    // A line needs two points, and curve_points gives none for fewer values, so the card stops at
    // a hint before the caption and the plot.
    if (values.size() < 2) {
      wrapped_text_at(12.0f, rgb(colour::secondary_text), "样本不足:多打几天后这里会出现你的弱点改善曲线");
      return;
    }
    wrapped_text_at(12.0f, rgb(colour::secondary_text), curve_caption(trend.bucket));
    vgap(4);
    const float w = available_width(), h = 90.0f;
    // The corner has to be read before the Dummy, which reserves the plot's area and moves the
    // cursor below it; the footer then lands under the curve.
    ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(w, h));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddLine(ImVec2(p.x, p.y + h), ImVec2(p.x + w, p.y + h), rgb(colour::border), 1.0f);
    std::vector<ImVec2> pts;
    // Screen y grows downwards, so the bottom edge handed over is p.y + h, the same height as the
    // base line drawn above. The points are converted because curve_points knows nothing of
    // ImGui's types.
    for (const CurvePoint& c : curve_points(values, p.x, p.y + h, w, h)) pts.emplace_back(c.x, c.y);
    const ImU32 col = rgb(curve_colour(values));
    dl->AddPolyline(pts.data(), static_cast<int>(pts.size()), col, 0, 2.0f);
    for (const ImVec2& q : pts) dl->AddCircleFilled(q, 2.5f, col, 12);
    text_at(11.5f, rgb(colour::secondary_text), curve_footer(values));
  });
}

void overview_card(const DesktopApp& app) {
  card_frame([&] {
    card_title("决策总览");
    vgap(4);
    if (!app.overview) {
      text_at(13.0f, rgb(colour::secondary_text), "正在加载…");
      return;
    }
    bool first = true;
    for (const OverviewItem& item : overview_items(app.overview->stats)) {
      // SameLine goes before each item except the first, which starts the row. The group makes
      // value and label a single item, so the next pair is placed beside both of them and not
      // beside the label alone.
      if (!first) ImGui::SameLine(0, 14);
      first = false;
      ImGui::BeginGroup();
      text_at(17.0f, rgb(item.colour), item.value);
      text_at(11.0f, rgb(colour::secondary_text), item.label);
      ImGui::EndGroup();
    }
  });
}

// Tells three states apart: no answer yet (loading), an answer without rows (a hint and a button
// that starts a game), and rows to draw.
void heat_card(DesktopApp& app) {
  card_frame([&] {
    card_title("漏洞热图");
    text_at(12.0f, rgb(colour::secondary_text), "各街平均 EV 损失(bb/百手口径)· 样本 <30 灰显");
    vgap(6);
    if (!app.street_stats) {
      text_at(13.0f, rgb(colour::dim_text), "正在加载…");
      return;
    }
    if (app.street_stats->empty()) {
      wrapped_text_at(13.0f, rgb(colour::dim_text), "暂无数据:完成 1 局对局或几道练习题后生成");
      vgap(6);
      if (secondary_button("去打一局生成数据", 0.22f)) home_start_game(app);
      return;
    }
    const std::vector<api::StreetStatRow> rows = *app.street_stats;
    // The names sit in a column as wide as the widest one, so that the chips line up.
    ImFont* name_font = font(13.0f);
    ImFont* note_font = font(12.0f);
    const float name_w = name_font->CalcTextSizeA(13.0f, FLT_MAX, 0.0f, "翻前").x + 10.0f;
    const ImVec2 chip_size(72, 26);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const api::StreetStatRow& row = rows[i];
      const std::string name = heat_street_name(row.street);
      const std::string note = heat_samples_text(row.samples, row.greyed_out);
      // The chip has the same id "##heat" in each row; without the row index in the ID scope the
      // buttons would collide.
      ImGui::PushID(static_cast<int>(i));
      ImVec2 p = ImGui::GetCursorScreenPos();
      ImDrawList* dl = ImGui::GetWindowDrawList();
      // Name and note are centred by hand on the chip's height of 26: the 13 px name starts 6.5
      // below the row's top, the 12 px note 7 below.
      dl->AddText(name_font, 13.0f, ImVec2(p.x, p.y + (chip_size.y - 13.0f) * 0.5f), rgb(colour::strong_text),
                  name.c_str());
      ImGui::SetCursorScreenPos(ImVec2(p.x + name_w, p.y));
      chip("##heat", chip_size, 7.0f, heat_colour(row.avg_ev_loss_bb), 13.0f, rounded_fixed(row.avg_ev_loss_bb, 2),
           heat_tooltip(name, row.avg_ev_loss_bb));
      const float note_x = p.x + name_w + chip_size.x + 10.0f;
      dl->AddText(note_font, 12.0f, ImVec2(note_x, p.y + (chip_size.y - 12.0f) * 0.5f), rgb(colour::secondary_text),
                  note.c_str());
      const float note_w = note_font->CalcTextSizeA(12.0f, FLT_MAX, 0.0f, note.c_str()).x;
      // Text put on the draw list takes no layout space. Going back to the row's start and
      // reserving the full width, name to note, makes ImGui count the note as well and puts the
      // next row below this one.
      ImGui::SetCursorScreenPos(p);
      ImGui::Dummy(ImVec2(note_x + note_w - p.x, chip_size.y));
      vgap(2);
      ImGui::PopID();
    }
  });
}

void rating_card(DesktopApp& app) {
  card_frame([&] {
    // Left edge and width are taken before the title moves the cursor; the refresh label is
    // aligned to the right edge they give.
    float row_x = ImGui::GetCursorPosX();
    float row_w = available_width();
    card_title("段位评级");
    ImGui::SameLine();
    {
      FontScope f(12.0f);
      const char* label = "↻ 刷新";
      float w = ImGui::CalcTextSize(label).x;
      // With row_x 0, a row 200 wide and a label 50 wide, the label starts at 150. If the title
      // already reaches 170, the maximum keeps it at 170 so that it does not run back over the
      // title.
      ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), row_x + row_w - w));
      ImGui::PushStyleColor(ImGuiCol_Text, rgb(colour::secondary_text));
      // The explicit width limits the clickable area to the label; a width of 0 would stretch it
      // over the rest of the row.
      bool clicked = ImGui::Selectable(label, false, 0, ImVec2(w, 0));
      ImGui::PopStyleColor();
      // Handled before the loading check below, so a refresh can also be clicked while the rating
      // is missing. These calls are made whether or not an answer is already held.
      if (clicked) {
        request_heatmap(app);
        request_rating(app);
        request_overview(app);
      }
    }
    vgap(4);
    if (!app.rating) {
      text_at(13.0f, rgb(colour::secondary_text), "正在加载…");
      return;
    }
    RatingCardView v = rating_card_view(*app.rating);
    text_at(22.0f, rgb(colour::amber), v.rating);
    // Each tooltip call has to follow directly after the item it explains.
    hover_tooltip("段位分(Glicko):按每个决策与基准策略的偏离加权更新,和输赢无关;分数越高 = 决策越接近基准。");
    wrapped_text_at(12.0f, rgb(colour::secondary_text), v.detail);
    hover_tooltip("有效决策 = 计入评级的决策数(基准未覆盖/超时自动的不计);±RD 是评分不确定度——新号大,多打后收敛,期间升降别太当真。");
    ImGui::PushStyleColor(ImGuiCol_PlotHistogram, rgb(colour::green));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, rgb(colour::border));
    // The empty overlay text suppresses the percentage that ImGui prints when it is given none.
    ImGui::ProgressBar(v.progress, ImVec2(available_width(), 8.0f), "");
    ImGui::PopStyleColor(2);
    hover_tooltip("校准进度:有效决策积累到约 500 个后,段位分基本收敛。");
    vgap(4);
    wrapped_text_at(13.0f, rgb(colour::strong_text), v.status);
  });
}

// Without a weekly answer this is a bare line outside a card; with one it is a card, which shows a
// hint if the list of resolved leaks is empty.
void eliminated_leaks_block(const std::optional<api::WeeklyJson>& weekly, std::int64_t now_unix) {
  if (!weekly) {
    text_at(12.5f, rgb(colour::secondary_text), "已消灭漏洞:正在加载…");
    return;
  }
  const std::vector<api::LeakResolved> resolved = weekly->leaks_resolved;
  card_frame([&] {
    card_title("已消灭漏洞 ✓", colour::green);
    wrapped_text_at(11.5f, rgb(colour::secondary_text), "连续达标后被判定消灭的弱点(本周口径,保持住)");
    vgap(4);
    if (resolved.empty()) {
      wrapped_text_at(12.0f, rgb(colour::dim_text), "暂无:弱点从「改善中」到「消灭」需要连续达标,继续按处方练");
      return;
    }
    for (std::size_t i = 0; i < resolved.size(); ++i) {
      const api::LeakResolved& leak = resolved[i];
      float row_x = ImGui::GetCursorPosX();
      float row_w = available_width();
      // The group joins tick, name and age into one item, so the tooltip after EndGroup answers to
      // the whole row.
      ImGui::BeginGroup();
      text_at(13.0f, rgb(colour::green), "✓");
      ImGui::SameLine(0, 6);
      text_at(13.0f, rgb(colour::strong_text), leak_key_label(leak.key.value_or("")));
      ImGui::SameLine();
      std::string age = resolved_age(leak.resolved_at, now_unix);
      {
        // The age is measured at the 10.5 px it is drawn with; another size would put its right
        // end off the card's edge.
        FontScope f(10.5f);
        float w = ImGui::CalcTextSize(age.c_str()).x;
        ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), row_x + row_w - w));
      }
      text_at(10.5f, rgb(colour::dim_text), age);
      ImGui::EndGroup();
      hover_tooltip("消灭 = 该弱点桶的平均 EV 损失降到阈值内且稳定;不代表一劳永逸,风格漂移会复现。");
    }
  });
}

// An empty list means either no answer yet or an answer without cells; in both cases no card is
// drawn.
void leak_map_card(const std::vector<api::LeakCell>& cells) {
  if (cells.empty()) return;
  card_frame([&] {
    card_title("漏洞档案(街 × 场景)");
    wrapped_text_at(11.5f, rgb(colour::secondary_text), "每个格 = 一类街×场景的平均 EV 损失(bb/百手);颜色越红损失越大");
    vgap(4);
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(4, 1.5f));
    // EndTable may be called only when BeginTable returned true, while the cell padding was pushed
    // before the test and is therefore popped outside it.
    if (ImGui::BeginTable("##leak-map", 4, ImGuiTableFlags_SizingFixedFit, ImVec2(available_width(), 0))) {
      ImGui::TableSetupColumn("街", ImGuiTableColumnFlags_WidthFixed);
      ImGui::TableSetupColumn("场景", ImGuiTableColumnFlags_WidthStretch);
      ImGui::TableSetupColumn("归因", ImGuiTableColumnFlags_WidthFixed);
      // As wide as the loss chip drawn in this column; change both together. The scenario column
      // stretches to take the width that the others leave.
      ImGui::TableSetupColumn("损失", ImGuiTableColumnFlags_WidthFixed, 72.0f);
      ImGui::TableNextRow();
      // The header is an ordinary row drawn at 11 px, since the names given to TableSetupColumn
      // are not displayed by themselves.
      for (const char* h : {"街", "场景", "归因", "损失"}) {
        ImGui::TableNextColumn();
        text_at(11.0f, rgb(colour::secondary_text), h);
      }
      for (std::size_t i = 0; i < cells.size(); ++i) {
        const api::LeakCell& cell = cells[i];
        ImGui::PushID(static_cast<int>(i));
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        text_at(12.0f, rgb(colour::strong_text), leak_cell_street(cell.street));
        ImGui::TableNextColumn();
        // A long server name wraps inside its column rather than running under the next one (the
        // card's own wrap position is its right edge).
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x);
        text_at(12.0f, rgb(colour::strong_text), cell.scenario.value_or(""));
        ImGui::PopTextWrapPos();
        ImGui::TableNextColumn();
        text_at(11.0f, rgb(colour::secondary_text), leak_cell_attribution(cell.attribution));
        ImGui::TableNextColumn();
        LeakChip c = leak_chip(cell);
        chip("##loss", ImVec2(72, 22), 5.0f, c.colour, 12.0f, c.text, c.tooltip);
        ImGui::PopID();
      }
      ImGui::EndTable();
    }
    ImGui::PopStyleVar();
  });
}

}  // namespace

void insights_page_body(DesktopApp& app) {
  // Copies: a reply applied later in the frame must not change a list being drawn.
  const std::optional<api::WeeklyJson> weekly = app.weekly;
  // A missing leak map becomes an empty list, for which leak_map_card draws nothing.
  const std::vector<api::LeakCell> leak_cells = app.leak_map ? app.leak_map->cells : std::vector<api::LeakCell>{};
  // Read once per frame, so the ages in the list are measured from the same instant.
  const std::int64_t now_unix = static_cast<std::int64_t>(unix_seconds_now(app.wall_clock));
  page_scaffold([&] {
    const float w = available_width();
    // The right column gets what is left after the gap of 16, which must match the SameLine
    // spacing below: a width of 1000 gives 620 and 364.
    const float left_w = 0.62f * w;
    const float right_w = w - left_w - 16.0f;
    card_column(left_w, [&] {
      // The gap belongs to the curve card, so both disappear together and the overview moves up to
      // the top.
      if (app.leak_trend) {
        curve_card(*app.leak_trend);
        vgap(10);
      }
      overview_card(app);
      vgap(10);
      heat_card(app);
    });
    ImGui::SameLine(0, 16);
    card_column(right_w, [&] {
      rating_card(app);
      vgap(10);
      eliminated_leaks_block(weekly, now_unix);
      vgap(10);
      leak_map_card(leak_cells);
    });
  });
}

}  // namespace quarro::ui
