/*
 * Builds the application object and provides helpers for toasts, the compliance acceptance and the
 * repaint rate. The constructor sets up the clock, the configuration and the reply channel before
 * it starts the first requests, whose replies come back through that channel.
 */
#include "ui/state/app.hpp"

#include "api/config.hpp"
#include "api/requests.hpp"
#include "api/signin.hpp"
#include "ui/flows/request_actions.hpp"
#include "ui/kit/theme.hpp"

namespace quarro::ui {

DesktopApp::DesktopApp(bool smoke_flag, NowFn now_fn, bool first_requests) : now_(std::move(now_fn)) {
  // Calling an empty std::function throws, so the default has to be in place before started_at
  // reads the clock.
  if (!now_) now_ = [] { return Clock::now(); };
  config = api::load_config();
  auto [tx, rx] = make_channel<api::ApiReply>();
  api_tx = std::move(tx);
  api_rx = std::move(rx);
  started_at = now_();
  if (config.nickname) want_glyphs(*config.nickname);
  smoke = smoke_flag;
  if (!first_requests) return;
  // The first requests, each on its own thread: the account (or a guest login), the client
  // version with the announcement, and the decision baseline.
  const std::string base = api::resolve_api_base(config);
  if (config.token) {
    request_me(*this);
  } else {
    api::spawn_guest_login(api_tx, base);
  }
  api::spawn_meta_fetch(api_tx, base);
  api::spawn_baseline_fetch(api_tx, base);
}

void push_toast(DesktopApp& app, std::string text, std::uint32_t colour) {
  // This needs the text before the next line moves it into the toast.
  want_glyphs(text);
  push_toast(app.toasts, std::move(text), colour, app.now());
}

void accept_compliance(DesktopApp& app) {
  app.config.law_confirmed = true;
  // Saved before the request goes out, so the acceptance does not depend on the reply.
  api::save_config(app.config);
  request_me(app);
  push_toast(app, "欢迎," + api::display_name(app.config, app.me), colour::green);
}

bool wants_fast_repaint(const DesktopApp& app) {
  if (!app.delayed_events.empty() || app.session || !app.toasts.empty() || app.dialog || app.notice) return true;
  // Outcomes are collected only in a frame, so at the slow rate a finished run could wait 200 ms
  // instead of 50.
  if (app.workbench.solving() || app.workbench.equity_receiver) return true;
  return std::holds_alternative<UpdateDownloading>(app.update_state->get());
}

}  // namespace quarro::ui
