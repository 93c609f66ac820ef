#include "ui/state/app.hpp"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>

#include "game/decisions.hpp"
#include "platform/browser.hpp"
#include "platform/installer.hpp"
#include "api/requests.hpp"
#include "ui/flows/api_results.hpp"
#include "api/signin.hpp"
#include "ui/chrome/compliance.hpp"
#include "ui/chrome/dialogs.hpp"
#include "ui/frame/pages.hpp"
#include "ui/pages/workbench/workbench_export.hpp"
#include "ui/pages/workbench/workbench_solve.hpp"
#include "ui/flows/request_actions.hpp"
#include "ui/flows/game_actions.hpp"
#include "ui/icon_png.inc"
#include "ui/flows/session_events.hpp"
#include "ui/chrome/sidebar.hpp"
#include "ui/frame/smoke.hpp"
#include "ui/pages/table/table.hpp"
#include "ui/kit/theme.hpp"
#include "ui/chrome/update_banner.hpp"
#include "ui/kit/widgets.hpp"

namespace quarro::ui {

namespace {

constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;

// A fixed panel of the window (side, top or central), filled with one colour.
bool begin_panel(const char* id, ImVec2 pos, ImVec2 size, std::uint32_t fill, ImVec2 padding = ImVec2(0, 0)) {
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(size);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, rgb(fill));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
  bool open = ImGui::Begin(id, nullptr, kPanelFlags);
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor();
  return open;
}

// The table hotkeys of this frame: fold, check or call, raise.
struct Hotkeys {
  bool fold = false, call = false, raise = false;
};
Hotkeys poll_table_hotkeys(const Gui& gui) {
  return {gui.key_pressed(GLFW_KEY_F), gui.key_pressed(GLFW_KEY_C), gui.key_pressed(GLFW_KEY_R)};
}

void table_hotkeys(DesktopApp& app, const Gui& gui) {
  if (app.route != Route::Table || app.dialog || app.table.hand_result || !app.table.legal) return;
  Hotkeys keys = poll_table_hotkeys(gui);
  // F before C before R; each goes through the same check of the legal set as the buttons.
  if (keys.fold) {
    perform_table_action(app, HeroMove::Fold);
  } else if (keys.call) {
    const LegalSet& legal = *app.table.legal;
    bool call = legal.call_amt && *legal.call_amt != 0;
    perform_table_action(app, call ? HeroMove::Call : HeroMove::Check);
  } else if (keys.raise) {
    perform_table_action(app, HeroMove::BetOrRaise);
  }
}

// The update banner's panel; returns its height (0 when not shown).
float draw_update_panel(DesktopApp& app, Gui& gui, ImVec2 origin, float width, double gui_time) {
  if (!app.client_meta || !version_newer(app.client_meta->latest, kClientVersion)) return 0.0f;
  const ClientMeta meta = *app.client_meta;
  bool required = meta.min && version_newer(*meta.min, kClientVersion);
  UpdateState state = app.update_state->get();
  BannerText text = update_banner_text(meta, state, required);
  ImU32 ink = required ? IM_COL32_WHITE : rgb(colour::text_on_green);
  float height = 20.0f + 14.0f;
  if (begin_panel("##update-banner", origin, ImVec2(width, height), required ? colour::red : colour::green,
                  ImVec2(14, 7))) {
    BannerClick click = draw_update_banner(text, ink, state, gui_time);
    if (click == BannerClick::BrowserLink) {
      platform::open_url(meta.url);
    } else if (click == BannerClick::Banner) {
      bool busy = app.session.has_value() || app.route == Route::Table || app.drill.has_value();
      if (busy) {
        push_toast(app, "先结束当前对局/练习,再一键更新", colour::amber);
      } else if (const auto* ready = std::get_if<UpdateReady>(&state)) {
        switch (platform::launch_installer(ready->path, platform::publisher_public_key())) {
          case platform::LaunchResult::Started: gui.close(); break;  // the normal close path saves config.json
          case platform::LaunchResult::SignatureInvalid: app.update_state->set(UpdateFailed{kSignatureFailedText}); break;
          case platform::LaunchResult::NotStarted: app.update_state->set(UpdateFailed{kInstallerNotStartedText}); break;
        }
      } else if (!std::holds_alternative<UpdateDownloading>(state)) {
        spawn_update_download(meta, app.update_state, [] { glfwPostEmptyEvent(); });
      }
    }
  }
  ImGui::End();
  return height;
}

float draw_announcement_panel(DesktopApp& app, ImVec2 origin, float width) {
  if (!app.notice_banner) return 0.0f;
  float height = ImGui::GetTextLineHeight() + 14.0f;
  if (begin_panel("##announcement", origin, ImVec2(width, height), colour::amber, ImVec2(14, 7))) {
    if (draw_announcement(*app.notice_banner, app.notice_link.has_value())) platform::open_url(*app.notice_link);
  }
  ImGui::End();
  return height;
}

void poll_browser_login(DesktopApp& app) {
  if (!app.login_code) return;
  Instant now = app.now();
  if (app.login_polled_at && now - *app.login_polled_at < std::chrono::seconds(2)) return;
  if (now - app.login_started_at > std::chrono::seconds(300)) {
    app.login_code.reset();
    app.dialog.reset();
    push_toast(app, "登录等待超时:请重试,或在 我的 → 账号绑定 → 手动导入登录 里粘贴导入", colour::red);
    return;
  }
  app.login_polled_at = now;
  api::spawn_desktop_poll(app.api_tx, api::resolve_api_base(app.config), *app.login_code);
}

}  // namespace

void DesktopApp::update(Gui& gui) {
  // 1. Full screen.
  if (gui.key_pressed(GLFW_KEY_F11)) gui.set_fullscreen(!gui.is_fullscreen());

  // 2. Server answers.
  if (drain_api_results(*this)) gui.request_repaint();

  // 3. Session events: status and grades at once, game events into the paced queue.
  if (drain_session_events(*this)) gui.request_repaint();

  // 4. The browser sign-in: a poll every 2 s, given up after 300 s.
  poll_browser_login(*this);

  // 5. Paced game events whose time has come.
  apply_delayed_events(*this);

  // 6. A finished solve (and a finished equity check) of the workbench.
  if (take_solve_outcome(*this)) gui.request_repaint();
  if (take_equity_outcome(workbench)) gui.request_repaint();
  // The CSV export's save dialog may be answered while another page is shown.
  if (poll_export_csv(*this)) gui.request_repaint();

  // 7. The workbench's saved scenario goes up to the cloud; a deleted one is deleted there.
  sync_workbench_scenarios(*this);

  // 8. The automatic continue runs only while a finished hand waits on the table page.
  if (!(route == Route::Table && table.hand_result)) auto_next_since.reset();

  // 9. Table hotkeys.
  table_hotkeys(*this, gui);

  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImVec2 origin = vp->WorkPos;
  ImVec2 size = vp->WorkSize;

  // 10. Layout: the compliance gate until the statement is accepted.
  if (!config.law_confirmed) {
    if (gui.key_pressed(GLFW_KEY_ENTER) || gui.key_pressed(GLFW_KEY_KP_ENTER)) {
      if (law_box_ticked) {
        accept_compliance(*this);
      } else {
        law_box_ticked = true;
      }
    }
    if (!config.law_confirmed) {
      if (begin_panel("##gate", origin, size, colour::panel)) {
        if (compliance_gate_page(law_box_ticked)) accept_compliance(*this);
      }
      ImGui::End();
      draw_toasts(toasts, now());
      gui.request_repaint_after(std::chrono::milliseconds(200));
      return;
    }
  }

  // Sidebar.
  const float side_w = 212.0f;
  if (begin_panel("##sidebar", origin, ImVec2(side_w, size.y), colour::panel)) {
    NavState ns;
    ns.session_held = session.has_value();
    ns.user_turn = table.legal.has_value();
    ns.hand_finished = table.hand_result.has_value();
    ns.hand_no = table.hand_no;
    ns.route = route;
    ns.me_subtitle = "账号 · 偏好设置";
    auto items = build_nav_items(ns);
    StatusLine status = connection_status(
        session.has_value(), conn_state ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(*conn_state)) : std::nullopt,
        me.has_value());
    auto clicked = draw_sidebar(items, route, status);
    if (clicked && clicked->route != route) navigate(*this, clicked->route);
  }
  ImGui::End();

  // Top banners, then the central page below them.
  double gui_time = ImGui::GetTime();
  float top = origin.y;
  float page_w = size.x - side_w;
  top += draw_update_panel(*this, gui, ImVec2(origin.x + side_w, top), page_w, gui_time);
  top += draw_announcement_panel(*this, ImVec2(origin.x + side_w, top), page_w);

  if (begin_panel("##page", ImVec2(origin.x + side_w, top), ImVec2(page_w, size.y - (top - origin.y)), colour::panel)) {
    page_dispatcher(*this);
  }
  ImGui::End();

  // The profile dialog takes the saved values again each time it opens.
  if (dialog != kDialogProfile) profile_filled = false;

  // The open dialog over a backdrop that takes every click.
  if (dialog) {
    ImGui::SetNextWindowPos(origin);
    ImGui::SetNextWindowSize(size);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 150));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin("##backdrop", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                            ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav);
    ImGui::End();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    ImGui::SetNextWindowPos(ImVec2(origin.x + size.x * 0.5f, origin.y + size.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(500, 0), ImVec2(500, size.y - kDialogScreenMargin));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, rgb(colour::side_fill));
    ImGui::PushStyleColor(ImGuiCol_Border, rgb(colour::border));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 14.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(20, 20));
    ImGui::Begin("##dialog", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                          ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize);
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    dialog_host(*this);
    ImGui::End();
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(2);
  }

  // A setting that could not be written is said once per failed save (or burst of them).
  if (api::take_config_save_failure()) {
    push_toast(*this, "设置保存失败:无法写入 config.json,本次更改只在本次运行中有效", colour::red);
  }

  draw_toasts(toasts, now());
  draw_notice(notice, now());

  // 11. The unattended run.
  if (smoke) smoke_step(*this, [&gui] { gui.close(); });

  gui.request_repaint_after(std::chrono::milliseconds(wants_fast_repaint(*this) ? 50 : 200));
}

void DesktopApp::on_exit(Gui&) { api::save_config(config); }

WindowOptions main_window_options() {
  WindowOptions o;
  o.title = "柘岚德扑AI";
  o.width = 1240;
  o.height = 680;
  o.min_width = 980;
  o.min_height = 600;
  o.x = 40;
  o.y = 40;
  o.icon_png.assign(kIconPng, kIconPng + sizeof(kIconPng));
  return o;
}

}  // namespace quarro::ui
