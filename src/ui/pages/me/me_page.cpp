/*
 * Draws the profile, binding, preferences and about cards in two columns, plus a developer card in
 * developer mode. The texts come largely from me_logic, while clicks write straight into
 * DesktopApp: buttons set `dialog` to choose the dialog to open, the check box saves the
 * configuration, and the address field keeps its draft in `me_page` between frames. A change of
 * environment is carried out after the developer card's other content has been drawn.
 */
#include "ui/pages/me/me_page.hpp"

#include <imgui.h>

#include <cstdio>
#include <functional>

#include "api/config.hpp"
#include "ui/state/app.hpp"
#include "ui/chrome/dialogs.hpp"
#include "ui/pages/me/me_logic.hpp"
#include "ui/flows/request_actions.hpp"
#include "ui/kit/theme.hpp"
#include "ui/kit/widgets.hpp"

namespace quarro::ui {

namespace {

void card_title(const char* text) {
  text_at(15.0f, rgb(colour::strong_text), text);
  vgap(2);
}

void avatar() {
  const ImVec2 size(46, 46);
  ImVec2 p = ImGui::GetCursorScreenPos();
  // Reserves the square in the layout; the fill and the centred symbol are painted over it through
  // the draw list, which does not move the cursor.
  ImGui::Dummy(size);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(p, ImVec2(p.x + size.x, p.y + size.y), rgb(colour::green), 12.0f);
  ImFont* f = font(24.0f);
  ImVec2 ts = f->CalcTextSizeA(24.0f, FLT_MAX, 0.0f, "♠");
  dl->AddText(f, 24.0f, ImVec2(p.x + (size.x - ts.x) * 0.5f, p.y + (size.y - ts.y) * 0.5f), rgb(colour::text_on_green),
              "♠");
}

void profile_card(DesktopApp& app) {
  ProfileLines lines = profile_lines(app.config, app.me);
  card_frame([&] {
    float row_x = ImGui::GetCursorPosX();
    float row_w = available_width();
    avatar();
    ImGui::SameLine(0, 12);
    // Name and status form one item, so the SameLine after the group puts the button beside the
    // pair instead of beside the status.
    ImGui::BeginGroup();
    vgap(4);
    text_at(17.0f, rgb(colour::strong_text), lines.name);
    text_at(12.0f, rgb(colour::secondary_text), lines.status);
    ImGui::EndGroup();
    ImGui::SameLine();
    float button_w = 0;
    {
      FontScope f(14.0f);
      // The button's position depends on its width, so that is worked out before it is drawn: the
      // label plus the frame padding on both sides.
      button_w = ImGui::CalcTextSize("编辑资料").x + ImGui::GetStyle().FramePadding.x * 2;
    }
    // Right-aligned, but a long name pushes the button further right instead of being covered by
    // it.
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), row_x + row_w - button_w));
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 7);
    if (secondary_button("编辑资料")) app.dialog = kDialogProfile;
    if (lines.account) {
      vgap(6);
      text_at(11.0f, rgb(colour::dim_text), *lines.account);
    }
  });
}

// The login decides between two sets of buttons: a Google login gets the logout button and returns
// early, a guest gets the browser login and the manual import.
void binding_card(DesktopApp& app) {
  card_frame([&] {
    card_title("账号绑定");
    if (google_login(app.config)) {
      wrapped_text_at(13.0f, rgb(colour::green), "已绑定 √ · 训练进度归属此 Google 账号");
      vgap(8);
      // This just opens the logout dialog; the login itself is not touched here.
      if (secondary_button("退出登录", 0.4f)) app.dialog = kDialogLogout;
      return;
    }
    wrapped_text_at(12.0f, rgb(colour::secondary_text), "登录后,可在其他设备恢复训练进度");
    vgap(8);
    if (primary_button("使用 Google 登录", 0.6f)) start_browser_login(app);
    vgap(6);
    if (secondary_button("手动导入登录(备用)…", 0.4f)) {
      // Emptied before the dialog is chosen, so that text left from an earlier import does not
      // reappear.
      app.login_import_text.clear();
      app.dialog = kDialogLoginImport;
    }
  });
}

void preferences_card(DesktopApp& app) {
  card_frame([&] {
    card_title("偏好");
    {
      FontScope f(14.0f);
      // The theme's frame padding is the buttons'; a check box that wide would stand twice as tall
      // as its label.
      ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4, 3));
      // Checkbox returns true in the frame of the click, after it has written the new value into
      // the configuration, so the save runs once per change and stores the new state.
      if (ImGui::Checkbox("即时评价提示", &app.config.feedback_toasts)) api::save_config(app.config);
      ImGui::PopStyleVar();
    }
    text_at(11.0f, rgb(colour::dim_text), "关闭后评价仍计入统计,仅不再弹提示");
    vgap(6);
    if (secondary_button("查看合规三连声明", 1.0f)) app.dialog = kDialogStatement;
  });
}

void about_card() {
  card_frame([&] {
    card_title("关于");
    wrapped_text_at(12.0f, rgb(colour::strong_text), about_line());
    wrapped_text_at(11.0f, rgb(colour::dim_text), "F11 切换全屏 · 牌桌快捷键:F 弃牌 / C 过牌跟注 / R 确认下注");
  });
}

bool environment_label(const char* label, bool selected) {
  FontScope f(13.0f);
  ImVec2 ts = ImGui::CalcTextSize(label);
  ImGui::PushStyleColor(ImGuiCol_Text, rgb(selected ? colour::green : colour::strong_text));
  // The width is fixed to the label plus 8 so that two labels fit side by side; the default would
  // fill the row.
  bool clicked = ImGui::Selectable(label, selected, 0, ImVec2(ts.x + 8, 0));
  ImGui::PopStyleColor();
  return clicked;
}

void developer_card(DesktopApp& app) {
  card_frame([&] {
    card_title("环境(开发者)");
    wrapped_text_at(11.0f, rgb(colour::dim_text), "API:" + api::resolve_api_base(app.config));
    vgap(4);
    // The choice is held until the end of the card, so that the labels and the address field of
    // one frame are worked out from the same configuration.
    std::optional<std::string> target;
    // With the server set to "custom" neither label is selected, and a click on either one yields
    // a target.
    if (environment_label("生产", app.config.server == "prod")) target = environment_switch(app.config.server, "prod");
    ImGui::SameLine(0, 12);
    if (environment_label("本地联调", app.config.server == "local")) {
      target = environment_switch(app.config.server, "local");
    }
    if (app.config.server == "custom") {
      MePageState& state = app.me_page;
      // Has to run before the buffer is filled: it brings in the configured address, or leaves the
      // draft alone during an edit.
      address_field_sync(state, app.config);
      char buffer[512];
      // The buffer is rebuilt from the draft in each frame. A draft longer than 511 bytes is cut
      // to leave room for the terminator.
      std::snprintf(buffer, sizeof buffer, "%s", state.address_draft.c_str());
      ImGui::SetNextItemWidth(available_width());
      if (ImGui::InputTextWithHint("##custom-http", "http://192.168.1.20:8080", buffer, sizeof buffer)) {
        address_field_edit(state, buffer);
      }
      // Refers to the last item, so no other widget may come between the input field and this
      // test.
      if (ImGui::IsItemDeactivated()) address_field_confirm(state, app.config);
    }
    if (target) switch_server_env(app, *target);
  });
}

}  // namespace

void me_page_body(DesktopApp& app) {
  page_scaffold([&] {
    const float w = available_width();
    const float left_w = 0.58f * w;
    // A width of 1000 gives 580 and 404, with the gap of 16 between them that SameLine leaves.
    const float right_w = w - left_w - 16.0f;
    card_column(left_w, [&] {
      profile_card(app);
      vgap(10);
      binding_card(app);
    });
    ImGui::SameLine(0, 16);
    card_column(right_w, [&] {
      preferences_card(app);
      vgap(10);
      about_card();
      if (developer_mode()) {
        vgap(10);
        developer_card(app);
      }
    });
  });
}

}  // namespace quarro::ui
