#pragma once
// An application object over a configuration folder of its own, made for each test and removed
// after it, so that no test reads or writes the user's folders.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ui/state/app.hpp"
#include "ui_common/app_home.hpp"

namespace quarro::ui {

class TempAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::make_unique<testing::AppHome>("wb-test", NowFn{});
    dir_ = home_->dir();
    app_ = &home_->app();
  }
  void TearDown() override {
    app_ = nullptr;
    home_.reset();
  }
  std::string last_toast() const { return app_->toasts.empty() ? "" : app_->toasts.back().text; }

  std::unique_ptr<testing::AppHome> home_;
  std::filesystem::path dir_;
  DesktopApp* app_ = nullptr;
};

}  // namespace quarro::ui
