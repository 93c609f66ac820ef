#pragma once
// An application object in a temporary home: its configuration, key, data and cache folders live in
// a fresh folder that is removed afterwards, and its clock is one the test moves by hand. Nothing
// is requested at construction; a game started from it dials a dead loopback port, never a server.
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "ui/state/app.hpp"

namespace quarro::testing {

class AppHome {
 public:
  explicit AppHome(const std::string& tag = "app", std::chrono::seconds start = std::chrono::seconds(1000)) {
    now_ = std::make_shared<ui::Instant>(ui::Instant{} + start);
    std::shared_ptr<ui::Instant> clock = now_;
    open(tag, [clock] { return *clock; });
  }
  // The same on the real clock (tests that wait for background work); now() and advance() then
  // have no meaning.
  AppHome(const std::string& tag, ui::NowFn real) {
    now_ = std::make_shared<ui::Instant>();
    open(tag, std::move(real));
  }
  ~AppHome() {
    app_.reset();
    wait_for_request_threads();
    std::filesystem::remove_all(dir_);
    for (const auto& [name, sub] : kFolders) ::unsetenv(name);
  }
  AppHome(const AppHome&) = delete;
  AppHome& operator=(const AppHome&) = delete;

  ui::DesktopApp& app() { return *app_; }
  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path config_dir() const { return dir_ / "config"; }
  ui::Instant now() const { return *now_; }
  void advance(std::chrono::milliseconds by) { *now_ += by; }
  // A new application object over the same home (a restart), keeping the clock.
  void restart() {
    app_.reset();
    app_ = std::make_unique<ui::DesktopApp>(false, clock_, false);
  }

 private:
  // Request threads are detached and may still be dialling the dead port when the test ends; the
  // test process must not exit (or remove the folders) under a thread that is still running.
  static void wait_for_request_threads() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
      bool running = false;
      std::error_code ec;
      for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        running = running || name.rfind("api-", 0) == 0;
      }
      if (!running) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  void open(const std::string& tag, ui::NowFn clock) {
    std::string tmpl = "/tmp/quarro-" + tag + "-XXXXXX";
    dir_ = ::mkdtemp(tmpl.data());
    for (const auto& [name, sub] : kFolders) ::setenv(name, (dir_ / sub).c_str(), 1);
    clock_ = std::move(clock);
    app_ = std::make_unique<ui::DesktopApp>(false, clock_, false);
    app_->config.server = "custom";
    app_->config.custom_http = "http://127.0.0.1:9";
  }

  static constexpr std::pair<const char*, const char*> kFolders[] = {
      {"QUARRO_CONFIG_DIR", "config"}, {"QUARRO_KEY_DIR", "key"}, {"XDG_DATA_HOME", "data"}, {"XDG_CACHE_HOME", "cache"}};
  std::filesystem::path dir_;
  std::shared_ptr<ui::Instant> now_;
  ui::NowFn clock_;
  std::unique_ptr<ui::DesktopApp> app_;
};

}  // namespace quarro::testing
