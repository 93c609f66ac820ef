/*
 * Fetches an installer over libcurl, checks it and gives it its final name, while a shared state
 * tells the GUI how far it is. spawn_update_download runs download_installer on its own thread;
 * curl's callbacks write the body to a ".part" file and publish the byte count. Only after the
 * size, first bytes and signature pass do the files lose their ".part" names. The thread then
 * stores Ready or Failed, and the banner functions turn a copy of that state into text and a bar
 * width.
 */
#include "update/update.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <system_error>

#include "platform/browser.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"
#include "platform/installer.hpp"
#include "util/thread.hpp"
#include "update/client_version.hpp"

namespace quarro::ui {

namespace fs = std::filesystem;

// Dropping other characters, path separators among them, keeps the result a single file name:
// "1.2.0-rc/1" gives "1.2.0rc1" as the version part.
std::string installer_file_name(const std::string& latest) {
  std::string v;
  for (char c : latest) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.';
    if (keep) v.push_back(c);
  }
  return "quarro-desktop-setup-" + v + ".exe";
}

namespace {

std::string lower_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool starts_with(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }
bool ends_with(const std::string& s, const std::string& suffix) {
  // The size test must come first, as the unsigned subtraction would wrap for a name shorter than
  // the suffix.
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// An unsigned decimal with an optional '+', no overflow.
std::optional<std::uint64_t> parse_length(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (i < s.size() && s[i] == '+') ++i;
  // Blank text or a lone '+' is no number; the caller then treats the length as unknown.
  if (i >= s.size()) return std::nullopt;
  std::uint64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    std::uint64_t d = static_cast<std::uint64_t>(s[i] - '0');
    // Tests before multiplying that v * 10 + d still fits, since unsigned overflow would wrap
    // silently to a small length.
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

// What the curl callbacks share during one transfer. The curl handle and the state are borrowed
// and must outlive it; download_installer closes fd once the transfer has ended.
struct Transfer {
  CURL* curl = nullptr;
  SharedUpdateState* state = nullptr;
  fs::path part;
  int fd = -1;
  bool started = false;  // the 200 answer's body has begun
  std::optional<std::uint64_t> content_length;
  std::optional<std::string> error;  // set by the callbacks when they stop the transfer
  std::uint64_t received = 0;
};

// curl passes one header line per call, without a terminating zero, hence the copy with an
// explicit length.
std::size_t on_header(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string line(data, size * n);
  // Every response of a redirect chain starts with its status line: forget the earlier headers.
  if (starts_with(line, "HTTP/")) t->content_length.reset();
  std::string lower = lower_ascii(line);
  // 15 is the length of "content-length:"; lowering keeps the positions, so the offset also fits
  // the original line.
  if (starts_with(lower, "content-length:")) t->content_length = parse_length(line.substr(15));
  return size * n;
}

// Judges the answer by its headers before a file is opened, so a refused answer creates none. It
// runs on the first body chunk, or after the transfer when no chunk came.
bool begin_body(Transfer& t) {
  long status = 0;
  curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
  if (status != 200) {
    t.error = fmt::format("服务器返回 {}", status);
    return false;
  }
  const char* ct = nullptr;
  curl_easy_getinfo(t.curl, CURLINFO_CONTENT_TYPE, &ct);
  std::string type = ct ? ct : "";
  // Cuts parameters off, so "Text/HTML; charset=utf-8" is compared as "text/html". A missing type
  // becomes empty text and passes.
  type = lower_ascii(std::string(platform::trim_white_space(type.substr(0, type.find(';')))));
  if (starts_with(type, "text/") || type.find("html") != std::string::npos || type.find("json") != std::string::npos) {
    t.error = "链接返回的是网页而非安装包";
    return false;
  }
  // An unknown length passes here; the running count in on_body and the size check on the finished
  // file then enforce the limits.
  if (t.content_length && (*t.content_length < kMinInstallerBytes || *t.content_length > kMaxInstallerBytes)) {
    t.error = "安装包体积异常,已中止";
    return false;
  }
  t.fd = ::open(t.part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (t.fd < 0) {
    t.error = fmt::format("写盘失败:{}", std::strerror(errno));
    return false;
  }
  t.started = true;
  t.state->set(UpdateDownloading{0, t.content_length});
  return true;
}

// write may take only part of the data, so this loops until all is stored. A signal's interruption
// is retried, while a result of 0 counts as failure rather than looping forever.
bool write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Returning anything but len makes curl stop with a write error, so each failure sets t->error
// first to keep the real reason.
std::size_t on_body(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t len = size * n;
  if (!t->started && !begin_body(*t)) return 0;
  if (!write_all(t->fd, data, len)) {
    t->error = "写盘失败";
    return 0;
  }
  t->received += len;
  // Counts the bytes that really arrived, because the server may announce no length.
  if (t->received > kMaxInstallerBytes) {
    t->error = "安装包体积异常,已中止";
    return 0;
  }
  t->state->set(UpdateDownloading{t->received, t->content_length});
  return len;
}

// Frees the handle on every return path. It must stay a local that is not copied, or the handle
// would be cleaned up twice.
struct Curl {
  CURL* h = curl_easy_init();
  ~Curl() {
    if (h) curl_easy_cleanup(h);
  }
};

void common_options(CURL* h, const std::string& url, const DownloadOptions& o) {
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  // Keeps curl from using signals for its timeouts, which matters because the transfer runs on a
  // secondary thread.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, o.connect_timeout_ms);
  // Less than 1 byte per second for the stall time ends the transfer; a slow but moving download
  // has no total time limit.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, o.stall_timeout_s);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  // Redirects may lead only to https; plain http is allowed only for a loopback test server.
  const char* protocols = platform::is_loopback_http(url) ? "http,https" : "https";
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(h, CURLOPT_USERAGENT, "quarro-desktop");
}

// A signature is small, so a body above 4096 bytes is refused; the returned 0 makes the whole
// fetch fail.
std::size_t on_small_body(char* data, std::size_t size, std::size_t n, void* user) {
  auto* out = static_cast<std::string*>(user);
  if (out->size() + size * n > 4096) return 0;
  out->append(data, size * n);
  return size * n;
}

std::optional<std::string> fetch_signature(const std::string& url, const DownloadOptions& o) {
  Curl c;
  if (!c.h) return std::nullopt;
  std::string body;
  common_options(c.h, url, o);
  // Unlike the installer, the signature also gets a total limit of 30 seconds.
  curl_easy_setopt(c.h, CURLOPT_TIMEOUT_MS, 30000L);
  curl_easy_setopt(c.h, CURLOPT_WRITEFUNCTION, on_small_body);
  curl_easy_setopt(c.h, CURLOPT_WRITEDATA, &body);
  if (curl_easy_perform(c.h) != CURLE_OK) return std::nullopt;
  long status = 0;
  curl_easy_getinfo(c.h, CURLINFO_RESPONSE_CODE, &status);
  if (status != 200) return std::nullopt;
  return body;
}

void remove_quietly(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

// Removes partial files and other versions' installers with their signatures, but keeps the
// current version's finished pair. Partial files always go, so a download starts from zero. Errors
// only end the cleaning, not the update.
void clean_update_folder(const fs::path& folder, const std::string& final_name) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  if (ec) return;
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    bool stale = ends_with(name, ".part") || ends_with(name, ".part.sig") ||
                 (ends_with(name, ".exe") && name != final_name) ||
                 (ends_with(name, ".exe.sig") && name != final_name + ".sig");
    if (stale) remove_quietly(it->path());
  }
}

}  // namespace

bool download_url_allowed(const std::string& url) {
  if (platform::url_host(url).empty()) return false;
  return starts_with(lower_ascii(url.substr(0, 8)), "https://") || platform::is_loopback_http(url);
}

// Runs on the calling thread until done and reports progress only; storing Ready or Failed is left
// to the caller.
Result<fs::path> download_installer(const ClientMeta& meta, SharedUpdateState& state, const DownloadOptions& o) {
  fs::path folder = o.folder.empty() ? platform::update_download_dir() : o.folder;
  if (folder.empty() || !platform::create_private_dirs(folder).ok()) return make_error("无法创建更新缓存目录");
  const std::string final_name = installer_file_name(meta.latest);
  const fs::path final_path = folder / final_name;
  const fs::path part = folder / (final_name + ".part");
  clean_update_folder(folder, final_name);

  if (!download_url_allowed(meta.url)) return make_error("下载地址不安全(仅支持 https),已中止");

  Curl c;
  if (!c.h) return make_error("网络错误,请检查连接");
  Transfer t;
  t.curl = c.h;
  t.state = &state;
  t.part = part;
  common_options(c.h, meta.url, o);
  curl_easy_setopt(c.h, CURLOPT_BUFFERSIZE, 65536L);
  curl_easy_setopt(c.h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c.h, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c.h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c.h, CURLOPT_WRITEDATA, &t);
  CURLcode rc = curl_easy_perform(c.h);
  // A 200 answer with an empty body never reaches the body callback: check its headers here.
  if (rc == CURLE_OK && !t.started && !t.error && !begin_body(t)) rc = CURLE_WRITE_ERROR;
  if (t.fd >= 0) {
    // close can report a write error that was delayed until now, so its result decides too.
    if (::close(t.fd) != 0 && !t.error && rc == CURLE_OK) t.error = "写盘失败";
    t.fd = -1;
  }
  // The callbacks' own text goes first, as curl would report only a general write error for it.
  if (t.error) return make_error(*t.error);
  if (rc != CURLE_OK) return make_error(t.started ? "下载中断" : "网络错误,请检查连接");

  struct stat st{};
  if (::stat(part.c_str(), &st) != 0) return make_error("下载结果不可读");
  // Measures the file on disk, which also catches a short body whose length was never announced.
  if (static_cast<std::uint64_t>(st.st_size) < kMinInstallerBytes) {
    remove_quietly(part);
    return make_error("安装包不完整,已中止");
  }
  std::string first;
  {
    int fd = ::open(part.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return make_error("下载结果不可读");
    char buf[4];
    ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    if (n < 2) return make_error("下载结果不可读");
    first.assign(buf, static_cast<std::size_t>(n));
  }
  if (!platform::looks_like_installer(first)) {
    remove_quietly(part);
    return make_error("内容不是 Windows 安装包");
  }

  const std::string key = o.public_key_base64.empty() ? platform::publisher_public_key() : o.public_key_base64;
  // The signature is expected at the installer's address with ".sig" appended.
  auto sig = fetch_signature(meta.url + ".sig", o);
  const fs::path part_sig = part.string() + ".sig";
  // The order matters: the signature must be on disk beside the partial file before
  // verify_installer runs, which is given only that file's path and the key.
  bool signed_ok = sig && platform::write_file_atomic(part_sig, *sig, 0600).ok() && platform::verify_installer(part, key);
  if (!signed_ok) {
    remove_quietly(part);
    remove_quietly(part_sig);
    return make_error("安装包签名校验失败,已中止");
  }
  std::error_code ec;
  // The signature moves first, so an installer under its final name already has its signature next
  // to it.
  fs::rename(part_sig, final_path.string() + ".sig", ec);
  if (!ec) fs::rename(part, final_path, ec);
  if (ec) return make_error("安装包落盘失败");
  ::chmod(final_path.c_str(), 0700);
  return final_path;
}

void spawn_update_download(const ClientMeta& meta, const UpdateHandle& state, std::function<void()> repaint,
                           DownloadOptions options) {
  // Set before the thread starts, so the GUI shows the download at once and its banner stops
  // taking clicks.
  state->set(UpdateDownloading{0, std::nullopt});
  // Captures copies; the shared handle keeps the state alive for as long as the thread needs it.
  auto job = [meta, state, repaint, options] {
    auto result = download_installer(meta, *state, options);
    if (result) {
      state->set(UpdateReady{*result});
    } else {
      state->set(UpdateFailed{result.error()});
    }
    if (repaint) repaint();
  };
  auto on_error = [state, repaint](const std::string& what) {
    state->set(UpdateFailed{"下载线程异常:" + what});
    if (repaint) repaint();
  };
  if (!spawn_named("update-download", job, on_error)) state->set(UpdateFailed{"无法启动下载线程"});
}

// 5242880 of 20971520 bytes gives " 5.0/20.0 MB(25%)". A total of 0 is treated as unknown, which
// avoids dividing by zero.
std::string progress_text(std::uint64_t received, std::optional<std::uint64_t> total) {
  double r = static_cast<double>(received) / 1048576.0;
  if (total && *total != 0) {
    double tot = static_cast<double>(*total) / 1048576.0;
    double pct = static_cast<double>(received) / static_cast<double>(*total) * 100.0;
    return fmt::format(" {:.1f}/{:.1f} MB({:.0f}%)", r, tot, pct);
  }
  return fmt::format(" {:.1f} MB", r);
}

float progress_fraction(std::uint64_t received, std::optional<std::uint64_t> total, double t) {
  if (total && *total != 0) {
    double g = static_cast<double>(received) / static_cast<double>(*total);
    // At least 2% stays visible at the start, and the bar never exceeds the full width.
    return static_cast<float>(std::clamp(g, 0.02, 1.0));
  }
  // Without a total the bar swings between 0.20 and 0.50 of the width, about once every 2.1
  // seconds.
  return static_cast<float>(0.35 + 0.15 * std::sin(3.0 * t));
}

// `required` changes only the idle text. Downloading is the one state that takes no click, so a
// second click cannot start another download.
BannerText update_banner_text(const ClientMeta& meta, const UpdateState& state, bool required) {
  return std::visit(
      [&](const auto& s) -> BannerText {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, UpdateIdle>) {
          if (required) return {fmt::format("当前版本 v{} 过旧,已停止新对局——点击立即更新 v{}", kClientVersion, meta.latest), true};
          return {fmt::format("有新版本 v{} 可用(当前 v{})——点击应用内更新", meta.latest, kClientVersion), true};
        } else if constexpr (std::is_same_v<S, UpdateDownloading>) {
          return {fmt::format("正在下载 v{}…{}", meta.latest, progress_text(s.received, s.total)), false};
        } else if constexpr (std::is_same_v<S, UpdateReady>) {
          return {fmt::format("v{} 已下载完成——点击立即更新(退出并自动安装)", meta.latest), true};
        } else {
          return {fmt::format("更新包下载失败({})——点击重试", s.text), true};
        }
      },
      state);
}

}  // namespace quarro::ui
