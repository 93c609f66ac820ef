#pragma once
// The client updater: the shared update state, the installer download and the banner's texts.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "update/client_meta.hpp"
#include "util/result.hpp"

namespace quarro::ui {

struct UpdateIdle {};
struct UpdateDownloading {
  std::uint64_t received = 0;
  std::optional<std::uint64_t> total;
};
struct UpdateReady {
  std::filesystem::path path;
};
struct UpdateFailed {
  std::string text;
};
using UpdateState = std::variant<UpdateIdle, UpdateDownloading, UpdateReady, UpdateFailed>;

// The one lock of the application's own code guards this state; the GUI and the download thread
// each hold it only long enough to copy or store.
struct SharedUpdateState {
  std::mutex mu;
  UpdateState state = UpdateIdle{};
  UpdateState get() {
    std::lock_guard lock(mu);
    return state;
  }
  void set(UpdateState s) {
    std::lock_guard lock(mu);
    state = std::move(s);
  }
};
using UpdateHandle = std::shared_ptr<SharedUpdateState>;

inline constexpr std::uint64_t kMinInstallerBytes = 3145728;            // 3 MiB
inline constexpr std::uint64_t kMaxInstallerBytes = 1024ull * 1048576;  // 1 GiB, a sanity cap
inline constexpr const char* kSignatureFailedText = "安装包签名校验失败";
inline constexpr const char* kInstallerNotStartedText = "无法启动安装程序";

// Where and how a download runs; the defaults are the production ones.
struct DownloadOptions {
  std::filesystem::path folder;    // empty: the platform's update folder
  std::string public_key_base64;   // empty: the build's publisher key
  long connect_timeout_ms = 10000;
  long stall_timeout_s = 30;       // no progress for this long ends the download
};

// "quarro-desktop-setup-{V}.exe" with V = the version's ASCII letters, digits and dots only.
std::string installer_file_name(const std::string& latest);

// Only https addresses; plain http only to a loopback host (the tests' fixture server).
bool download_url_allowed(const std::string& url);

// Downloads, checks and signs off the installer of `meta`; progress goes into `state`.
Result<std::filesystem::path> download_installer(const ClientMeta& meta, SharedUpdateState& state,
                                                 const DownloadOptions& options = {});

// Sets Downloading and starts the download thread; `repaint` is called once when it ends.
void spawn_update_download(const ClientMeta& meta, const UpdateHandle& state, std::function<void()> repaint,
                           DownloadOptions options = {});

// The banner's text for a state, and whether a click on it acts.
struct BannerText {
  std::string text;
  bool clickable = false;
};
BannerText update_banner_text(const ClientMeta& meta, const UpdateState& state, bool required);
std::string progress_text(std::uint64_t received, std::optional<std::uint64_t> total);
// Share of the banner's width the progress bar covers; `t` is the GUI clock in seconds.
float progress_fraction(std::uint64_t received, std::optional<std::uint64_t> total, double t);

}  // namespace quarro::ui
