#pragma once
// An application object over a configuration folder of its own, made for each test and removed
// after it, so that no test reads or writes the user's folders.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ui/state/app.hpp"

namespace quarro::ui {

class TempAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/quarro-wb-test-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    ::setenv("QUARRO_CONFIG_DIR", (dir_ / "config").c_str(), 1);
    ::setenv("QUARRO_KEY_DIR", (dir_ / "key").c_str(), 1);
    app_ = std::make_unique<DesktopApp>(false, NowFn{}, false);
  }
  void TearDown() override {
    app_.reset();
    std::filesystem::remove_all(dir_);
    ::unsetenv("QUARRO_CONFIG_DIR");
    ::unsetenv("QUARRO_KEY_DIR");
  }
  std::string last_toast() const { return app_->toasts.empty() ? "" : app_->toasts.back().text; }

  std::filesystem::path dir_;
  std::unique_ptr<DesktopApp> app_;
};

}  // namespace quarro::ui
