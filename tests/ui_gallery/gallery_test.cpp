// Every page state of the gallery in a real window under its own X server, at the default and the
// minimum size. The screenshots are kept under artifacts/gallery for a person to look at; the test
// itself only checks that each state was drawn (a window of one flat colour means a blank page).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <set>
#include <thread>

#include "xvfb_session.hpp"

namespace quarro::testing {
namespace {

namespace fs = std::filesystem;

TEST(PageGallery, DrawsEveryStateAtBothSizes) {
  XvfbSession x(1400, 900);
  ASSERT_TRUE(x.ok());
  const std::string root = make_temp_dir("gallery");
  const std::string log = root + "/gallery.log";
  const fs::path out = fs::path(artifacts_dir()) / "gallery";
  fs::create_directories(out);
  pid_t pid = x.start({QUARRO_GALLERY_EXE},
                      {{"QUARRO_CONFIG_DIR", root + "/config"},
                       {"QUARRO_KEY_DIR", root + "/key"},
                       {"XDG_RUNTIME_DIR", root},
                       {"XDG_DATA_HOME", root + "/data"},
                       {"XDG_CACHE_HOME", root + "/cache"}},
                      log);
  ASSERT_GT(pid, 0);
  // The pointer rests in the screen's corner, outside the window, so no state shows a hover.
  ASSERT_TRUE(x.wait_for_window("page-gallery", 30)) << read_file(log);
  x.run({"/usr/bin/xdotool", "mousemove", "--sync", "1390", "890"});

  const std::regex shown(R"(\[gallery\] shown (\S+) (\d+)x(\d+))");
  std::size_t seen = 0;
  std::set<std::string> names;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
  bool done = false;
  while (!done && std::chrono::steady_clock::now() < deadline) {
    const std::string text = read_file(log);
    done = text.find("[gallery] done") != std::string::npos;
    auto it = std::sregex_iterator(text.begin(), text.end(), shown);
    std::size_t count = 0;
    std::smatch last;
    for (; it != std::sregex_iterator(); ++it, ++count) last = *it;
    if (count > seen) {
      const std::string name = last[1].str() + "-" + last[2].str() + "x" + last[3].str();
      const std::string png = (out / (name + ".png")).string();
      ASSERT_TRUE(x.screenshot(png)) << name;
      auto image = XvfbSession::load_png(png);
      ASSERT_TRUE(image) << name;
      // Sample the window's area (placed at 40, 40) for more than a couple of colours.
      std::set<unsigned int> colours;
      const int w = std::stoi(last[2].str()), h = std::stoi(last[3].str());
      for (int y = 50; y < std::min(image->height, 40 + h); y += 7)
        for (int xx = 50; xx < std::min(image->width, 40 + w); xx += 7) colours.insert(image->pixel(xx, y));
      EXPECT_GT(colours.size(), 8u) << name << " looks blank";
      names.insert(name);
      seen = count;
      ::kill(pid, SIGUSR1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(done) << read_file(log);
  EXPECT_EQ(wait_exit(pid, 20), 0) << read_file(log);
  EXPECT_GE(names.size(), 2u);
  EXPECT_EQ(read_file(log).find("Assertion"), std::string::npos) << read_file(log);
}

}  // namespace
}  // namespace quarro::testing
