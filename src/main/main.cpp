// Process start: one copy per user, the window, the application object.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include "game/archive.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"
#include "platform/message_box.hpp"
#include "platform/secret.hpp"
#include "platform/single_instance.hpp"
#include "ui/state/app.hpp"
#include "ui/kit/gui.hpp"
#include "ui/kit/theme.hpp"

namespace {

void on_terminate_signal(int) { quarro::ui::request_close_from_signal(); }

}  // namespace

int main(int argc, char** argv) {
  using namespace quarro;
  // 1. Single instance: a second copy raises the first one's window and leaves.
  auto lock = platform::InstanceLock::acquire();
  if (lock->state() == platform::InstanceLock::State::AlreadyRunning) {
    lock->ask_running_to_raise();
    platform::show_info_message("柘岚德扑AI",
                                "柘岚德扑AI 已在运行。\n\n已为你切回已打开的窗口;如确实要重开,请先退出旧窗口。");
    return 0;
  }

  // Later copies may ask us to come to the front from now on, even before the window exists.
  lock->listen_for_raise(&ui::request_raise_from_any_thread);

  // Half-written temporaries of a copy that died while saving; no other copy writes now.
  platform::remove_stale_temporaries(platform::config_dir());
  platform::remove_stale_temporaries(platform::secret_key_path().parent_path());
  platform::remove_stale_temporaries(platform::update_download_dir());
  for (auto kind : {RecordKind::session, RecordKind::hand, RecordKind::scenario})
    if (auto folder = archive_folder(kind)) platform::remove_stale_temporaries(*folder);

  // 3. The one flag: exactly "--smoke", anywhere on the command line.
  bool smoke = false;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0) smoke = true;
  }

  // A terminal's Ctrl+C or a TERM closes the window the normal way, so config.json is still saved.
  std::signal(SIGINT, on_terminate_signal);
  std::signal(SIGTERM, on_terminate_signal);

  ui::WindowOptions options = ui::main_window_options();
  return ui::run_gui(options, [&](ui::Gui&) {
    ui::load_fonts();
    ui::apply_theme();
    auto app = std::make_unique<ui::DesktopApp>(smoke);
    return app;
  });
}
