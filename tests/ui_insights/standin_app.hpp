#pragma once
// The application object against the stand-in server, with a clock moved by hand and a headless
// ImGui context, so that whole pages can be drawn frame by frame while their requests really go
// over the loopback.
#include <gtest/gtest.h>
#include <imgui.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "api/requests.hpp"
#include "support/standin.hpp"
#include "ui/flows/api_results.hpp"
#include "ui/state/app.hpp"
#include "ui/frame/pages.hpp"
#include "ui_common/app_home.hpp"
#include "ui_common/headless_imgui.hpp"

namespace quarro::testing {

class StandinAppTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { create_headless_imgui(); }
  static void TearDownTestSuite() { destroy_headless_imgui(); }

  void SetUp() override {
    ASSERT_TRUE(server_.start(0)) << server_.error();
    home_ = std::make_unique<AppHome>("insights", std::chrono::seconds(1000));
    app_ = &home_->app();
    app_->config.law_confirmed = true;
    app_->config.custom_http = server_.base_url();
  }
  void TearDown() override {
    app_ = nullptr;
    home_.reset();
    server_.stop();
  }

  void advance(std::chrono::milliseconds d) { home_->advance(d); }

  // Waits (in real time) until no request is in flight, applying replies as they come.
  bool settle(std::chrono::seconds limit = std::chrono::seconds(10)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      ui::drain_api_results(*app_);
      if (app_->pending_kinds.empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // A guest login and the account answer, as at start-up; then the server's records start afresh.
  void log_in() {
    api::spawn_guest_login(app_->api_tx, server_.base_url());
    app_->pending_kinds.insert(api::ApiKind::Guest);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(app_->me.has_value());
    server_.clear_records();
  }

  // One frame of the window: the replies that came, then the page of the current route.
  void frame(float width = 1028, float height = 640) {
    ui::drain_api_results(*app_);
    ImGui::GetIO().DeltaTime = 1.0f / 20.0f;
    ImGui::GetIO().DisplaySize = ImVec2(width + 20, height + 20);
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(width, height));
    ImGui::Begin("page-test");
    ui::page_dispatcher(*app_);
    ImGui::End();
    ImGui::Render();
  }

  // Requests the server saw for a path (without its query).
  int requests_to(const std::string& path) const {
    int n = 0;
    for (const auto& r : server_.http_requests()) n += r.path == path;
    return n;
  }

  standin::StandinServer server_;
  std::unique_ptr<AppHome> home_;
  ui::DesktopApp* app_ = nullptr;
};

}  // namespace quarro::testing
