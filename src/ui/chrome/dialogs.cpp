/*
 * Draws the dialog that app.dialog names and carries out what its buttons ask for. dialog_host is
 * the entry point: it picks a drawing function by id and treats the remaining ids as usage guides.
 * Dialogs are redrawn from scratch on each call, so typed text, the chosen level and the login
 * code live in DesktopApp between frames. Resetting app.dialog closes a dialog, and the next call
 * then draws nothing. Changes to the account go into app.config first and are saved before any
 * request is started.
 */
#include "ui/chrome/dialogs.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fmt/format.h>

#include "api/requests.hpp"
#include "api/signin.hpp"
#include "game/archive.hpp"
#include "platform/browser.hpp"
#include "platform/files.hpp"
#include "ui/state/app.hpp"
#include "ui/chrome/compliance.hpp"
#include "ui/flows/game_actions.hpp"
#include "ui/flows/request_actions.hpp"
#include "ui/kit/theme.hpp"
#include "ui/kit/widgets.hpp"
#include "util/utf8.hpp"

namespace quarro::ui {

namespace {

// Built on the first call and never changed afterwards, so the pointers that usage_guide hands out
// stay valid until the program ends. The leading number of each entry is the route it is looked up
// by; routes such as 1, 2 and 4 have no entry.
const std::vector<UsageGuide>& guides() {
  static const std::vector<UsageGuide> all = {
// clang-format off
    {0, "训练中心 · 使用说明", "每天打开应用的第一站。今天练什么不用自己想——服务端根据你最近对局的决策弱点,直接安排今天的重点。", {{"怎么用(三步)", {"看「今天练」卡片:一句动作(比如「面对下注少跟注」)+ 近期证据(哪类局面亏了多少)。", "点「开一局 · 就练这个」直接开一局针对性对局,或「去专项」做对应练习题。"}},
        {"你会看到什么", {"下方弱点洞察 = 你相对标准答案亏得最多的地方,按场景排序。", "牌桌里每次行动都会即时评分,错在哪当场讲。"}},
        {"提示", {"弱点多不是坏事——评分越贴近标准答案,列表越短。", "建议每天先打完「今日重点」,再自由练习。"}}}},
    {3, "复盘中心 · 使用说明", "打过的局回看这里:会话小结、逐手复盘,还能导入真实牌谱(PokerStars)对照分析。", {{"会话复盘", {"结束一节后自动生成:整体评分 / 三个发现 / 关键错误 Top3 / 评分基准说明。", "点列表里任意一节回看完整记录,再点任一手进入单手复盘。"}},
        {"单手复盘", {"每手给决策分析:你的动作、标准答案、EV 差,以及「基准置信」。", "置信低会明示「基准未覆盖 · 不计入段位」——不装懂,不虚构评分。"}},
        {"导入真实手牌", {"导入后在真实牌局里对照标准答案逐街回看。"}}}},
    {5, "专项训练 · 使用说明", "课程题库:8 门课 × 50 个具名场景,同一场景无限换牌面变体——练思路,不背答案。", {{"三步上手", {"① 选一门课(比如「翻牌单加注池」),每门课 50 个场景。", "② 选一个场景:名字把局面说清楚,星级 = 难度,小字给决策要点。", "③ 在牌桌上作答,和真实对局同一套操作(滑条+快捷尺寸)。"}},
        {"答完看什么", {"每题给判定与理由:你的动作 vs 标准答案差在哪、EV 差多少。", "「下一题」同场景换新牌面,防止背答案。"}},
        {"和训练中心的关系", {"训练中心的「今日重点」会直接带你到对应的课与场景。", "这里适合定向补弱点:先看「数据洞察」找最大亏桶,再回来选课。"}}}},
    {6, "数据洞察 · 使用说明", "弱点全景与段位:你相对标准答案亏在哪里、亏多少,按场景分桶排序——练什么,看这页。", {{"弱点热图", {"按桶(过牌/小注/大注 × 场景)展示亏损分布,颜色越深 = 亏得越多。", "每个弱点桶可直达对应的定向练习;「已在今天练习里」的项会去重标注。"}},
        {"改善曲线与基准", {"改善曲线盯单个弱点随时间的变化:向上 = 正在变好。", "评分只看「相对标准答案的距离」,与单场输赢无关。", "口径公示:翻前 = 范围表教学口径,河牌 = CFR 求解,可在会话小结看各街覆盖。"}}}},
    {7, "我的 · 使用说明", "", {{"账号绑定", {"未绑定也能玩(游客身份);「手动导入登录」是备用兜底入口。"}},
        {"偏好与数据", {"「即时评价提示」可关闭(关闭后评价仍计入统计)。", "开发者技术选项正式版默认隐藏(debug 构建或 QUARRO_DEV=1 才显示)。"}}}},
    {8, "翻前范围表 · 使用说明", "这张表是翻前的「标准答案」:两张底牌 + 你的位置 → 查标准动作。范围表就像德扑的「乘法口诀表」——先背简版,再理解细节。对局训练时,你的翻前决策会对照它评分。", {{"三步查牌", {"选表:先点「开池范围」(没人加注,你先动手)或「防守范围」(有人加注了,轮到你回应)。", "选位置:你坐在哪个位置就点哪个——UTG 最先行动,BTN 最后行动。", "找格子:找到你的底牌那一格,颜色 = 标准动作,颜色越深 = 越常这么打;点一下格子,右侧给结论和理由。"}},
        {"看懂 13×13 网格", {"每一格 = 一种起手牌,两张牌里点数大的写在前面。", "对角线 = 口袋对子(AA);右上 = 同花,尾标 s(AKs);左下 = 杂色,尾标 o(AKo)。", "同花比杂色好一点:多一条成同花的出路,所以同花牌普遍更靠前。"}},
        {"颜色与深浅", {"橙 = 开池 / 加注;红 = 3bet(反加);绿 = 跟注;深灰 = 弃牌。", "颜色深浅 = 动作频率:最深 ≈ 100% 都这么打,越浅 = 混合策略(其余时候换动作)。", "悬停任何格子看精确数字;点格子,右侧给「结论 / 理由 / 通用打法」。"}},
        {"三种显示级别怎么选", {"简版(新手):去掉混合频率,每格只剩一个纯动作——直接背。新手默认。", "标准:显示主策略与频率深浅,开始接触「边界混合」。有基础后看这个。", "全频率:精确百分比,进阶 / GTO 口径。别一上来就啃它。"}},
        {"口径与位置速记", {"口径默认「教学口径 v1」;下拉可切 32 种实战配置(人数/前注/straddle/筹码深度),与线上范围表页同源。", "UTG 枪口位 · 第一个行动,身后还有人 → 只玩最强牌。", "MP 中间位:越靠后越宽;CO 中后位:常施压抢盲。", "BTN 按钮位 · 每条街最后行动 → 范围最宽;SB/BB 盲注位最差,BB 防守最宽。"}}}},
    {9, "解算器工作台 · 使用说明", "自定义局面,本地 CFR 近似求解:自己摆一个局面,看两方在各牌上的最优动作频率矩阵。本地计算、不计入段位与评分——适合研究「这种局面标准打法是什么」。", {{"四步求解", {"① 选街道:河牌单街最快。", "② 设参数:注额/桶数/发牌数/迭代数——迭代越多越准也越慢。", "③ 在 13×13 范围编辑器点格子设定范围(预设:任意两张 / 强牌 / 紧手),用于胜率速查。", "④ 点「开始求解」;出结果后在下方热表按桶查看先手方的动作频率与 EV。"}},
        {"节点锁与胜率速查", {"节点锁:把某一方「锁定为均匀 / 当前结果」再重解,研究「对手不完美时我该怎么调整」。", "胜率速查:手牌+公共牌直接算胜率(只算牌力,不含策略);两张输入都支持图选,已用的牌自动置灰。"}},
        {"场景", {"「场景」把当前参数+范围存到本机,下次一键载入,常用局面不用重摆。"}}}},
    {10, "段位·进步 · 使用说明", "段位不是排位赛:它衡量你的决策与标准答案的距离——升段 = 更贴近基准,而不是赢了多少筹码。", {{"怎么升降", {"每个决策按 EV 损失与策略匹配度评分,累计决定段位。", "基准未覆盖的手(置信不足)不计入,段位只反映「真的被讲得清」的决策。"}},
        {"升降理由与周报", {"本页列你最近升 / 降的具体原因:哪类场景拖了后腿、哪类在变好。", "周报汇总一周变化,并给同段位对照。"}},
        {"三页闭环", {"升段慢时:回「数据洞察」找最大亏桶 → 去「专项训练」定向练 → 明天看「训练中心」安排。"}}}},
// clang-format on

  };
  return all;
}

void title(const char* text) { text_at(17.0f, rgb(colour::strong_text), text); }

// The guide is drawn in a scroll area whose height comes from the previous frame's content, with
// the closing button below it.
void draw_guide(DesktopApp& app, const UsageGuide& g) {
  title(g.title);
  vgap(4);
  // Tests the first character, so a subtitle may be empty, as it is for route 7, but must not be
  // null.
  if (*g.subtitle) wrapped_text_at(13.0f, rgb(colour::strong_text), g.subtitle);
  vgap(8);
  // The dialog sizes itself to its content: the scroll area is as tall as its sections (measured
  // in the previous frame, as the dialog's own size is) unless that leaves no room below it.
  ImGui::PushID(g.route);
  // The height still free for the scroll area and the button: the work area less the screen
  // margin, the bottom padding and what has been drawn above, which the cursor position already
  // includes.
  float available = ImGui::GetMainViewport()->WorkSize.y - kDialogScreenMargin - ImGui::GetStyle().WindowPadding.y -
                    ImGui::GetCursorPosY();
  float content = 0.0f;
  {
    ImGuiWindow* parent = ImGui::GetCurrentWindow();
    // Must be computed inside the same PushID scope as BeginChild below, because the scope is part
    // of the id.
    ImGuiID id = parent->GetID("##guide");
    char name[256];
    // Rebuilds the name ImGui gives a child window: parent name, label and id in hex. If the two
    // ever differ, or on the first frame, the lookup finds nothing, content stays 0 and the area
    // falls back to its minimum height.
    std::snprintf(name, sizeof name, "%s/%s_%08X", parent->Name, "##guide", id);
    if (ImGuiWindow* child = ImGui::FindWindowByName(name)) content = child->ContentSize.y;
  }
  ImGui::BeginChild("##guide", ImVec2(0, guide_scroll_height(available, content)), false);
  for (std::size_t i = 0; i < g.sections.size(); ++i) {
    if (i > 0) vgap(6);
    ImGui::Separator();
    text_at(13.5f, rgb(colour::green), g.sections[i].heading);
    for (const char* line : g.sections[i].lines) wrapped_text_at(12.5f, rgb(colour::secondary_text), std::string("· ") + line);
  }
  ImGui::EndChild();
  ImGui::PopID();
  vgap(10);
  float w = std::max(ImGui::GetContentRegionAvail().x * 0.5f, 150.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 9.0f);
  ImGui::PushStyleColor(ImGuiCol_Button, rgb(colour::green));
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, rgb(colour::green));
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, rgb(colour::pressed_green));
  ImGui::PushStyleColor(ImGuiCol_Text, rgb(colour::text_on_green));
  {
    FontScope f(14.0f);
    if (ImGui::Button("我知道了,开始用", ImVec2(w, 34))) app.dialog.reset();
  }
  ImGui::PopStyleColor(4);
  ImGui::PopStyleVar();
}

void statement_dialog(DesktopApp& app) {
  title("合规三连声明(全文)");
  vgap(8);
  // 340 px high unless the work area is under 540: a height of 480 gives 280.
  ImGui::BeginChild("##statement", ImVec2(0, std::min(340.0f, ImGui::GetMainViewport()->WorkSize.y - 200.0f)), false);
  compliance_statement_body(8.0f);
  ImGui::EndChild();
  vgap(10);
  if (primary_button("我知道了", 1.0f)) app.dialog.reset();
}

void end_practice_dialog(DesktopApp& app) {
  title("结束本局练习?");
  vgap(4);
  wrapped_text_at(13.0f, rgb(colour::secondary_text), "当前进度将计入会话小结,虚拟筹码按会话制清零");
  vgap(12);
  float half = (available_width() - ImGui::GetStyle().ItemSpacing.x) * 0.5f;
  ImGui::PushItemWidth(half);
  if (secondary_button("继续对局", 0.5f - 0.01f)) app.dialog.reset();
  ImGui::SameLine();
  if (danger_button("结束并看小结", 1.0f)) {
    // Closed before finish_practice runs; the other way round, a dialog opened by that call would
    // be closed again at once.
    app.dialog.reset();
    finish_practice(app);
  }
  ImGui::PopItemWidth();
}

std::string login_address(const DesktopApp& app, const std::string& code) {
  return api::resolve_web_base(app.config) + "/?desktop_login=" + code;
}

void spinner(float size) {
  ImVec2 p = ImGui::GetCursorScreenPos();
  ImVec2 c(p.x + size * 0.5f, p.y + size * 0.5f);
  float t = static_cast<float>(ImGui::GetTime());
  ImGui::GetWindowDrawList()->PathArcTo(c, size * 0.4f, t * 6.0f, t * 6.0f + 4.5f, 24);
  ImGui::GetWindowDrawList()->PathStroke(rgb(colour::green), 0, 2.0f);
  ImGui::Dummy(ImVec2(size, size));
}

// Only shows the wait and offers to reopen the page or give up; it does not itself check whether
// the login went through.
void login_wait_dialog(DesktopApp& app) {
  vgap(2);
  spinner(20);
  ImGui::SameLine(0, 8);
  title("等待浏览器登录…");
  vgap(8);
  wrapped_text_at(13.0f, rgb(colour::secondary_text), "已在系统浏览器打开 Google 登录页,完成后这里会自动确认。");
  if (app.login_code) {
    vgap(2);
    // Clamped at zero for display, in case the clock reads earlier than the recorded start.
    auto waited = std::chrono::duration_cast<std::chrono::seconds>(app.now() - app.login_started_at).count();
    text_at(12.0f, rgb(colour::dim_text), fmt::format("已等待 {} 秒", std::max<long long>(waited, 0)));
  }
  vgap(12);
  // The button comes first in the condition so that it is drawn even without a code. Swapping the
  // operands would make it vanish.
  if (secondary_button("重新打开浏览器", 0.49f) && app.login_code) {
    platform::open_url(login_address(app, *app.login_code));
  }
  ImGui::SameLine();
  if (secondary_button("取消", 1.0f)) {
    // The code is dropped together with the dialog, so a cancelled login leaves no pending code
    // behind.
    app.login_code.reset();
    app.dialog.reset();
  }
}

void login_import_dialog(DesktopApp& app) {
  title("手动导入登录数据");
  vgap(4);
  wrapped_text_at(13.0f, rgb(colour::secondary_text), "官网 → 「桌面导入」页复制数据,粘贴到下面。");
  vgap(8);
  static char buffer[16384];
  // The buffer is refilled from app state on every frame, and edits are copied back below. That
  // makes login_import_text the real value, and clearing it empties the box. At most 16383 bytes
  // fit beside the terminator.
  std::snprintf(buffer, sizeof buffer, "%s", app.login_import_text.c_str());
  float line = ImGui::GetTextLineHeight();
  if (app.login_import_text.empty()) {
    // The hint of an empty box, drawn where the text would start.
    ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddText(ImVec2(p.x + 14, p.y + 7), rgb(colour::dim_text), "粘贴导入数据(以 { 开头的 JSON)…");
  }
  // The hint is painted before the input, so an opaque frame would cover it. The background is
  // therefore fully transparent while the box is empty and solid once there is text.
  ImGui::PushStyleColor(ImGuiCol_FrameBg, rgba(colour::panel, app.login_import_text.empty() ? 0 : 255));
  if (ImGui::InputTextMultiline("##import", buffer, sizeof buffer, ImVec2(-1, line * 4 + 14))) {
    app.login_import_text = buffer;
  }
  ImGui::PopStyleColor();
  vgap(8);
  if (secondary_button("取消", 0.4f)) app.dialog.reset();
  ImGui::SameLine();
  if (primary_button("导入", 1.0f)) {
    auto login = api::parse_login_import(app.login_import_text);
    // On failure the dialog stays open and the text is kept, so the user can correct it.
    if (!login) {
      push_toast(app, "导入数据无法识别:请复制完整 JSON", colour::red);
    } else {
      // Must be asked before the next line, which moves the login out.
      bool hosted = api::is_hosted_auth_login(*login);
      app.config.token = std::move(*login);
      api::save_config(app.config);
      app.login_import_text.clear();
      app.dialog.reset();
      request_me(app);
      push_toast(app, hosted ? "导入成功:已绑定 Google 账号 √" : "导入成功:游客身份", colour::green);
    }
  }
  vgap(6);
  wrapped_text_at(11.0f, rgb(colour::dim_text), "提示:登录数据等同登录凭据,请勿发给任何人;仅含本站令牌与偏好,不含密码。");
}

// key is what gets stored in the profile and compared with the saved level; name and description
// are for display only.
struct LevelOption {
  const char* key;
  const char* name;
  const char* description;
};
constexpr LevelOption kLevels[] = {
    {"new", "新手", "刚接触德扑,想系统学规则与基础"},
    {"some", "有基础", "打过一段时间,想补漏洞、上段位"},
    {"reg", "常客", "每周 3 次以上,追求精细化提升"},
};

// Lets an invisible button claim the 52 px row, then paints the row over it by hand. Returns true
// in the frame of the click; the caller stores the choice.
bool level_row(const LevelOption& o, bool selected) {
  // Read before the button is placed, because the button moves the cursor to the next row.
  ImVec2 p = ImGui::GetCursorScreenPos();
  float w = available_width();
  // The rows share the label "##level", so the option key is what keeps their ids apart.
  ImGui::PushID(o.key);
  bool clicked = ImGui::InvisibleButton("##level", ImVec2(w, 52));
  ImGui::PopID();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImVec2 q(p.x + w, p.y + 52);
  if (selected) {
    // Translucent green over the dialog fill, drawn as the colour it gives there.
    dl->AddRectFilled(p, q, IM_COL32(21, 52, 46, 255), 8.0f);
    dl->AddRect(p, q, rgb(colour::green), 8.0f, 0, 1.5f);
  } else {
    dl->AddRectFilled(p, q, rgb(colour::card), 8.0f);
    dl->AddRect(p, q, rgb(colour::border), 8.0f, 0, 1.0f);
  }
  // The two text lines are centred 9 px above and 10 px below this middle line.
  float mid = p.y + 26;
  dl->AddCircleFilled(ImVec2(p.x + 20, mid), selected ? 6.0f : 5.0f, selected ? rgb(colour::green) : rgb(colour::dim_text), 16);
  ImFont* nf = font(14.0f);
  ImVec2 ns = nf->CalcTextSizeA(14.0f, FLT_MAX, 0, o.name);
  dl->AddText(nf, 14.0f, ImVec2(p.x + 36, mid - 9 - ns.y * 0.5f), rgb(colour::strong_text), o.name);
  ImFont* df = font(11.0f);
  ImVec2 ds = df->CalcTextSizeA(11.0f, FLT_MAX, 0, o.description);
  dl->AddText(df, 11.0f, ImVec2(p.x + 36, mid + 10 - ds.y * 0.5f), rgb(colour::secondary_text), o.description);
  return clicked;
}

// Edits copies of the nickname and level held in app; the config changes only on save.
void profile_dialog(DesktopApp& app) {
  title("编辑资料");
  vgap(4);
  wrapped_text_at(12.0f, rgb(colour::secondary_text), "昵称显示在首页问候与「我的」页,留空恢复默认(最多 24 字)");
  if (!api::is_hosted_auth_login(app.config.token)) {
    vgap(4);
    wrapped_text_at(12.0f, rgb(colour::amber), "当前未登录:资料暂存本设备,绑定 Google 账号后自动保留");
  }
  vgap(6);
  if (!app.profile_filled) {
    // Only the first frame after opening takes the saved values; then the inputs are the user's.
    // The flag is cleared whenever the dialog is not showing (see DesktopApp::update).
    if (app.profile_nickname.empty() && app.config.nickname) app.profile_nickname = *app.config.nickname;
    // A level already present in app wins over the saved one.
    if (!app.profile_level) app.profile_level = app.config.level;
    app.profile_filled = true;
  }
  static char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%s", app.profile_nickname.c_str());
  ImGui::SetNextItemWidth(-1);
  if (ImGui::InputTextWithHint("##nickname", "输入昵称", buffer, sizeof buffer)) app.profile_nickname = buffer;
  vgap(8);
  wrapped_text_at(12.0f, rgb(colour::secondary_text), "训练水平(重新自评将同步调整训练计划与 AI 起始等级)");
  for (const auto& o : kLevels) {
    if (level_row(o, app.profile_level && *app.profile_level == o.key)) app.profile_level = std::string(o.key);
  }
  vgap(12);
  if (secondary_button("取消", 0.4f)) {
    app.profile_nickname.clear();
    app.dialog.reset();
  }
  ImGui::SameLine();
  if (primary_button("保存", 1.0f)) {
    // A nickname that comes out empty becomes nullopt, which clears the saved one and restores the
    // default.
    std::optional<std::string> nickname = profile_nickname_to_save(app.profile_nickname);
    app.config.nickname = nickname;
    // With no level chosen, the saved one is left as it was.
    if (app.profile_level) app.config.level = app.profile_level;
    api::save_config(app.config);
    // The local save has already happened, so without usable credentials the profile simply stays
    // on this device. A cleared nickname is sent as an empty string.
    if (auto auth = api::take_api_auth(app.config)) {
      api::spawn_profile_put(app.api_tx, *auth, nickname.value_or(""), app.profile_level);
    }
    app.profile_nickname.clear();
    app.dialog.reset();
  }
}

void logout_dialog(DesktopApp& app) {
  title("退出登录?");
  vgap(12);
  if (secondary_button("取消", 0.49f)) app.dialog.reset();
  ImGui::SameLine();
  // No reset is needed here, because logout closes the dialog itself.
  if (danger_button("退出登录", 1.0f)) logout(app);
}

}  // namespace

// Sets aside 52 px for the gap and the 34 px button below the area. With 600 available, content of
// 900 gives 548 and content of 300 gives 300. The floor of 160 wins even when less room is
// available.
float guide_scroll_height(float available, float content) {
  return std::max(std::min(content, available - 52.0f), 160.0f);
}

// Returns null for a route without a guide, so callers must check; dialog_host closes the dialog
// in that case.
const UsageGuide* usage_guide(int route) {
  for (const auto& g : guides())
    if (g.route == route) return &g;
  return nullptr;
}

// Trims first and cuts second, so spaces around the name do not use up its 24 characters. Both
// views point into input, hence the copy on return.
std::optional<std::string> profile_nickname_to_save(const std::string& input) {
  std::string_view trimmed = platform::trim_white_space(input);
  // At most 24 characters, never cutting one in half.
  std::string_view kept = utf8::first_chars(trimmed, 24);
  if (kept.empty()) return std::nullopt;
  return std::string(kept);
}

// Clears the login, the profile and the results loaded for that account, then asks for a guest
// login. State tied to an account that is added to DesktopApp later needs a reset here as well, or
// the next identity would still see it.
void logout(DesktopApp& app) {
  app.config.token.reset();
  app.config.nickname.reset();
  app.config.level.reset();
  app.config.last_rating_seen.reset();
  app.me.reset();
  app.overview.reset();
  app.street_stats.reset();
  app.rating.reset();
  app.today.reset();
  app.rating_history.reset();
  app.benchmark.reset();
  app.weekly.reset();
  app.leak_map.reset();
  clear_local_records();
  app.last_summary.reset();
  app.session_hands.clear();
  app.real_hands_stale = true;
  app.scenarios_stale = true;
  app.cloud_pull_started = false;
  // Saved after the resets, so the stored config no longer holds the token, and before the guest
  // login is requested.
  api::save_config(app.config);
  app.dialog.reset();
  api::spawn_guest_login(app.api_tx, api::resolve_api_base(app.config));
  push_toast(app, "已退出登录,已切换为游客身份", colour::green);
}

void start_browser_login(DesktopApp& app) {
  auto code = api::new_desktop_login_code();
  // Without a code there is nothing to wait for: the error is shown and the login state and
  // current dialog stay untouched.
  if (!code) {
    push_toast(app, code.error(), colour::red);
    return;
  }
  std::string address = login_address(app, *code);
  platform::open_url(address);
  // Logged with an empty code, so that the real one does not end up in stderr.
  std::fprintf(stderr, "[dlogin] open browser:%s\n", login_address(app, "").c_str());
  app.login_code = *code;
  app.login_started_at = app.now();
  // Cleared so that a poll time left from an earlier login does not carry over to this one.
  app.login_polled_at.reset();
  app.dialog = kDialogLoginWait;
}

void dialog_host(DesktopApp& app) {
  if (!app.dialog) return;
  // Copied because the functions below may reset app.dialog while they draw.
  const DialogId id = *app.dialog;
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 460.0f);
  ImGui::BeginGroup();
  // An item of no height that holds the group at 460 px wide even when a dialog's text is short.
  // It matches the wrap position set above.
  ImGui::Dummy(ImVec2(460, 0));
  switch (id) {
    case DialogId::Statement: statement_dialog(app); break;
    case DialogId::EndPractice: end_practice_dialog(app); break;
    case DialogId::LoginWait: login_wait_dialog(app); break;
    case DialogId::LoginImport: login_import_dialog(app); break;
    case DialogId::Profile: profile_dialog(app); break;
    case DialogId::Logout: logout_dialog(app); break;
    default:
      // The route is worked out only once the id is known to belong to a guide. An unknown id, or
      // a guide with no entry, closes the dialog rather than leaving an empty one open.
      if (const UsageGuide* g = is_guide_dialog(id) ? usage_guide(dialog_guide_route(id)) : nullptr) {
        draw_guide(app, *g);
      } else {
        app.dialog.reset();
      }
  }
  // The group and the wrap position have to be closed on every path, so the cases above break
  // instead of returning.
  ImGui::EndGroup();
  ImGui::PopTextWrapPos();
}

}  // namespace quarro::ui
