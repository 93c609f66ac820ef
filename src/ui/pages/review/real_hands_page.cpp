/*
 * Draws the imported-hands section of the review centre and runs its slow work off the GUI thread.
 * Each frame `real_hands_section` first takes a finished job's result, then starts a folder read
 * if the list is not loaded and no job is in flight, draws the panel and the rows, and only then
 * acts on the clicks it collected. `start_job` hands work to a worker, which answers through the
 * channel kept in `RealHandsState::job`. That field is also the busy flag: while it is set no
 * second job starts. The worker touches no section state; `poll_real_hands` applies its result on
 * the GUI thread.
 */
#include <imgui.h>

#include <algorithm>

#include "ui/state/app.hpp"
#include "ui/kit/card_painter.hpp"
#include "ui/kit/card_text.hpp"
#include "ui/pages/review/real_hands_logic.hpp"
#include "ui/pages/review/review_page.hpp"
#include "ui/flows/request_actions.hpp"
#include "ui/kit/theme.hpp"
#include "ui/kit/widgets.hpp"
#include "util/thread.hpp"

namespace quarro::ui {

namespace {

using Job = RealHandsJobResult;

// Names and texts of hands read from files or a paste may hold characters the atlas lacks.
void want_glyphs_of(const std::vector<ImportedHand>& hands) {
  for (const ImportedHand& h : hands) {
    want_glyphs(h.hand_id);
    want_glyphs(h.table);
    want_glyphs(h.hero);
    for (const auto& seat : h.seats) want_glyphs(seat.name);
    for (const auto& street : h.streets) {
      for (const auto& [name, act] : street.acts) {
        want_glyphs(name);
        want_glyphs(act);
      }
    }
    for (const auto& [name, cards, description] : h.showdown) {
      want_glyphs(name);
      want_glyphs(description);
    }
  }
}

// Starts `work` on a worker thread; its result (or the text of what it threw) comes back to the
// section through the state's job channel.
void start_job(RealHandsState& st, std::function<Job()> work, Job::Kind failure_kind) {
  // Both callers check that `st.job` is empty first, because storing the new receiver drops the
  // old one together with any result still on its way.
  auto [tx, rx] = make_channel<Job>();
  st.job = std::move(rx);
  // The work and the failure callback answer on the same channel, so both lambdas share ownership
  // of one sender.
  auto sender = std::make_shared<Sender<Job>>(std::move(tx));
  bool started = spawn_named(
      "real-hands", [sender, work] { sender->send(work()); },
      [sender, failure_kind](const std::string& error) {
        // A folder read that throws answers with kind `loaded` and no hands. `poll_real_hands`
        // then marks the list as loaded, so the read is not started again on every frame.
        Job failed;
        failed.kind = failure_kind;
        failed.error = "导入失败:" + error;
        sender->send(std::move(failed));
      });
  // Without a thread nobody will ever answer, so the job is dropped to free the import button. A
  // folder read needs no message: the list is still not loaded, and the next frame tries again.
  if (!started) {
    st.job.reset();
    if (failure_kind == Job::Kind::import_failed) st.import_error = "导入失败:无法启动后台任务";
  }
}

// One row of the list; true when clicked.
bool hand_row(const ImportedHand& h, bool selected, int id) {
  // At least one pixel wide, so the button's size stays positive when the layout leaves no room.
  float w = std::max(available_width(), 1.0f);
  ImVec2 p = ImGui::GetCursorScreenPos();
  // The rows share one button label; the row number in the ID stack tells them apart.
  ImGui::PushID(id);
  bool clicked = ImGui::InvisibleButton("##real-hand", ImVec2(w, 34.0f));
  ImGui::PopID();
  // The button above is submitted even when scrolled out of view, which keeps the list's height
  // right; only the painting and the text building are skipped.
  if (ImGui::IsItemVisible()) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImVec2 q(p.x + w, p.y + 34.0f);
    dl->AddRectFilled(p, q, rgb(selected ? colour::dark_button : colour::card), 8.0f);
    float mid = p.y + 17.0f;
    ImportedResult result = imported_row_result(h);
    float result_w = font(12.5f)->CalcTextSizeA(12.5f, FLT_MAX, 0.0f, result.text.c_str()).x;
    // Title and detail are cut off before the result, so a long name cannot run into it. On a row
    // 400 wide with a result 40 wide, the clip ends at 400 - 40 - 24 = 336. On a very narrow row
    // it never ends left of the text's start at 12.
    dl->PushClipRect(p, ImVec2(std::max(q.x - result_w - 24.0f, p.x + 12.0f), q.y), true);
    draw_text_centred(dl, 12.5f, rgb(colour::strong_text), p.x + 12.0f, mid - 8.0f, imported_row_title(h));
    draw_text_centred(dl, 11.0f, rgb(colour::secondary_text), p.x + 12.0f, mid + 9.0f, imported_row_detail(h));
    dl->PopClipRect();
    draw_text_centred(dl, 12.5f, rgb(result.colour), q.x - 14.0f, mid, result.text, true);
  }
  return clicked;
}

// Draws the open hand: header, street tabs, cards, actions, showdown and river equity. The stored
// tab number is only a wish; `imported_shown_street` limits it to the streets this hand has, and
// everything below uses that result `s`.
void hand_view(RealHandsState& st, const ImportedHand& h) {
  std::size_t s = imported_shown_street(h, st.import_street);
  bool close = false;
  card_frame([&] {
    float row_x = ImGui::GetCursorPosX();
    float row_w = available_width();
    float row_y = ImGui::GetCursorPosY();
    ImGui::BeginGroup();
    text_at(15.0f, rgb(colour::strong_text), "手牌 #" + h.hand_id);
    text_at(11.0f, rgb(colour::dim_text), "桌「" + h.table + "」· 你的名字:" + h.hero);
    ImGui::EndGroup();
    float button_w = 0;
    {
      // The button's width is measured before it is drawn, in the font size assumed for its label,
      // so that it can be placed against the right edge.
      FontScope f(14.0f);
      button_w = ImGui::CalcTextSize("收起").x + ImGui::GetStyle().FramePadding.x * 2;
    }
    ImGui::SameLine();
    // After `SameLine` the cursor stands right of the title group, so the maximum keeps the button
    // from covering a long title.
    ImGui::SetCursorPos(ImVec2(std::max(ImGui::GetCursorPosX(), row_x + row_w - button_w), row_y));
    close = secondary_button("收起");

    vgap(4);
    for (std::size_t i = 0; i < h.streets.size(); ++i) {
      if (i > 0) ImGui::SameLine(0, 6);
      ImGui::PushID(static_cast<int>(i));
      bool selected = i == s;
      if (chip_button(h.streets[i].name, 12.5f, rgb(selected ? colour::green : colour::dark_button),
                      rgb(selected ? colour::text_on_green : colour::secondary_text), 7.0f)) {
        // `s` was fixed at the top, so the rest of this frame still shows the old street and the
        // new tab appears on the next one.
        st.import_street = i;
      }
      ImGui::PopID();
    }
    vgap(6);
    float cards_x = ImGui::GetCursorPosX();
    paint_playing_card(true, h.hole[0], 34.0f, 48.0f, false);
    ImGui::SameLine(0, 6);
    paint_playing_card(true, h.hole[1], 34.0f, 48.0f, false);
    // The test for an empty board also protects the width below: `board.size() - 1` is unsigned
    // and would wrap around at zero. Five cards take 5 * 34 + 4 * 6 = 194 pixels.
    if (s < h.streets.size() && !h.streets[s].cards.empty()) {
      const auto& board = h.streets[s].cards;
      float board_w = board.size() * 34.0f + (board.size() - 1) * 6.0f;
      ImGui::SameLine();
      ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), cards_x + row_w - board_w));
      for (std::size_t i = 0; i < board.size(); ++i) {
        if (i > 0) ImGui::SameLine(0, 6);
        paint_playing_card(true, board[i], 34.0f, 48.0f, false);
      }
    }
    vgap(6);
    // A hand without streets gives `s` = 0, which is no valid index, so it must take the other
    // branch.
    if (s < h.streets.size()) {
      const ImportStreet& street = h.streets[s];
      if (street.acts.empty()) text_at(11.5f, rgb(colour::dim_text), "本街无动作");
      for (const auto& [name, act] : street.acts) {
        bool hero = name == h.hero;
        text_at(12.0f, rgb(hero ? colour::green : colour::secondary_text), name);
        ImGui::SameLine(0, 8);
        text_at(12.0f, rgb(hero ? colour::strong_text : 0xBEBEBE), act);
      }
      bool last = s + 1 == h.streets.size();
      if (last && !h.showdown.empty()) {
        vgap(4);
        for (const auto& [name, cards, description] : h.showdown) {
          text_at(12.0f, rgb(name == h.hero ? colour::green : colour::secondary_text), name);
          ImGui::SameLine(0, 8);
          text_at(12.0f, rgb(colour::strong_text), format_card(cards[0]) + " " + format_card(cards[1]));
          ImGui::SameLine(0, 8);
          text_at(11.0f, rgb(colour::dim_text), description);
        }
      }
      if (river_equity_applies(h, s)) {
        std::optional<double> equity;
        // The equity is worked out once per open hand, not on every frame. The cache holds a
        // single hand and is checked by id; a missing result is not stored, so it is asked for
        // again next frame.
        if (st.import_equity_cache && st.import_equity_cache->first == h.hand_id) {
          equity = st.import_equity_cache->second;
        } else if ((equity = river_equity(h))) {
          st.import_equity_cache = std::pair{h.hand_id, *equity};
        }
        if (equity) {
          vgap(4);
          EquityLine line = equity_line(*equity);
          text_at(12.5f, rgb(line.colour), line.text);
          hover_tooltip("你的手牌在当前公共牌下对「强牌范围」(全部口袋对+ATo+)的摊牌胜率;高于跟注所需赔率才值得防守。参考口径,非评分。");
        }
      }
    } else {
      text_at(11.5f, rgb(colour::dim_text), "本手没有可回放的街道");
    }
    vgap(4);
    wrapped_text_at(10.5f, rgb(colour::dim_text), "导入局:暂不计入段位/漏洞档案(待基准评分接入)· 结果仅供个人复盘");
  });
  if (close) st.selected_import.reset();
}

}  // namespace

// Does not block: without a result yet it returns at once, so it can run every frame.
void poll_real_hands(DesktopApp& app) {
  RealHandsState& st = app.real_hands;
  if (!st.job) return;
  std::optional<Job> done = st.job->try_recv();
  if (!done) {
    // A channel that closed without a result ends the job too; otherwise the import button would
    // stay disabled.
    if (st.job->disconnected()) st.job.reset();
    return;
  }
  st.job.reset();
  switch (done->kind) {
    case Job::Kind::loaded:
      want_glyphs_of(done->hands);
      st.imported_hands = std::move(done->hands);
      st.imported_loaded = true;
      break;
    // A failed import leaves the list and the pasted text as they are, so the text can be
    // corrected and tried again.
    case Job::Kind::import_failed:
      want_glyphs(done->error);
      st.import_error = done->error;
      break;
    case Job::Kind::imported:
      want_glyphs_of(done->hands);
      if (done->upload_items) upload_user_data(app, RecordKind::hand, std::move(*done->upload_items));
      merge_imported(st.imported_hands, done->hands);
      st.import_text.clear();
      st.import_error.reset();
      // Counts every hand the job returned, including those the merge dropped because they were
      // listed already.
      push_toast(app, "已导入 " + std::to_string(done->hands.size()) + " 手真实手牌 √(不计入段位)", colour::green);
      break;
  }
}

void import_pasted_hands(DesktopApp& app) {
  RealHandsState& st = app.real_hands;
  if (st.job) return;
  // A long paste takes longer than a frame to parse and store: a worker does it with copies.
  start_job(
      st, [text = st.import_text, login = app.config.token, clock = app.wall_clock] {
        return import_real_hands_job(text, login, clock);
      },
      Job::Kind::import_failed);
}

void real_hands_section(DesktopApp& app) {
  RealHandsState& st = app.real_hands;
  if (app.real_hands_stale) {
    // The folder changed under the list (a pull, a sign-out): read it again.
    app.real_hands_stale = false;
    // Only the flag is cleared, so the old rows stay on screen until the new read replaces them.
    st.imported_loaded = false;
  }
  poll_real_hands(app);
  // Must follow the poll: a result that arrived since the last frame sets the loaded flag there,
  // and a second read is not started.
  if (!st.imported_loaded && !st.job) start_job(st, load_real_hands_job, Job::Kind::loaded);

  bool import_clicked = false;
  // Clicks are noted here and applied after the card, so the list and the job do not change while
  // they are being drawn.
  std::optional<std::string> clicked_id;
  card_frame([&] {
    text_at(15.0f, rgb(colour::strong_text), "导入真实手牌");
    wrapped_text_at(11.5f, rgb(colour::secondary_text),
                    "粘贴 PokerStars 导出文本,本地回放并标注胜率;暂不计入段位/漏洞档案(待基准评分接入)");
    vgap(4);
    {
      // Pushed before measuring, so that the three lines of height fit the font the box uses.
      ImGui::PushFont(mono_font());
      float h = ImGui::GetTextLineHeight() * 3.0f + ImGui::GetStyle().FramePadding.y * 2;
      multiline_text_box("##real-hands-paste", st.import_text, ImVec2(available_width(), h),
                         "粘贴 PokerStars 手牌文本(以 PokerStars Hand # 开头,可一次多手)…");
      ImGui::PopFont();
    }
    vgap(4);
    ImGui::BeginDisabled(st.job.has_value());
    import_clicked = primary_button("解析并导入", 0.22f);
    ImGui::EndDisabled();
    // A folder read runs only while the list is not loaded, so a job beside a loaded list is an
    // import.
    if (st.job && st.imported_loaded) {
      ImGui::SameLine(0, 10);
      text_at(11.0f, rgb(colour::amber), "正在解析并保存…");
    } else if (!st.imported_loaded) {
      ImGui::SameLine(0, 10);
      text_at(11.0f, rgb(colour::dim_text), "正在读取本地手牌…");
    } else if (!st.imported_hands.empty()) {
      ImGui::SameLine(0, 10);
      text_at(11.0f, rgb(colour::dim_text), imported_history_line(st.imported_hands.size()));
    }
    if (st.import_error) wrapped_text_at(12.0f, rgb(colour::red), *st.import_error);
    if (!st.imported_hands.empty()) {
      vgap(4);
      int id = 0;
      for (const ImportedHand& h : st.imported_hands) {
        if (hand_row(h, st.selected_import == h.hand_id, id++)) clicked_id = h.hand_id;
      }
    }
  });
  if (clicked_id) toggle_imported_selection(st, *clicked_id);
  if (import_clicked) import_pasted_hands(app);

  if (st.selected_import) {
    vgap(10);
    std::optional<std::size_t> index = selected_imported_index(st);
    if (!index) {
      // While the folder is being read again the selected hand may still come back, so the
      // selection is dropped only once the list is loaded.
      if (st.imported_loaded) st.selected_import.reset();
      return;
    }
    const ImportedHand hand = st.imported_hands[*index];  // a copy: the view may close itself
    hand_view(st, hand);
  }
}

}  // namespace quarro::ui
