#include "platform/files.hpp"

#include "util/utf8.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include <fmt/format.h>

namespace quarro::platform {

namespace fs = std::filesystem;

namespace {

std::string errno_text(int err) { return std::strerror(err); }

Error file_error(const char* what, const fs::path& path, int err) {
  return make_error(fmt::format("{} {}:{}", what, path.string(), errno_text(err)));
}

// Closes the descriptor on every path out; an explicit close() reports the close error.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int close() {
    int fd = fd_;
    fd_ = -1;
    return fd >= 0 ? ::close(fd) : 0;
  }

 private:
  int fd_;
};

bool write_all(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

fs::path folder_of(const fs::path& path) {
  fs::path dir = path.parent_path();
  return dir.empty() ? fs::path(".") : dir;
}

// The rename is only durable once the folder's entry is on disk too. A folder that cannot be
// synced (some network file systems) still holds the new file, so this is best effort.
void sync_folder(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// Writes the bytes into a fresh temporary file beside `path` and returns its name; the caller
// moves it into place and removes it on failure.
Result<fs::path> write_temporary(const fs::path& path, std::string_view bytes, unsigned mode) {
  const fs::path name = path.filename();
  if (name.empty() || name == "." || name == "..") {
    return make_error(fmt::format("无效的文件名:{}", path.string()));
  }
  std::string tmp_name = ".";
  tmp_name.append(name.native()).append(".tmp-XXXXXX");
  std::string tmpl = (folder_of(path) / tmp_name).string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  Fd fd(::mkostemp(buf.data(), O_CLOEXEC));
  if (fd.get() < 0) return file_error("无法创建临时文件", path, errno);
  fs::path tmp(buf.data());
  int err = 0;
  if (::fchmod(fd.get(), static_cast<mode_t>(mode & 07777)) != 0 || !write_all(fd.get(), bytes) ||
      ::fsync(fd.get()) != 0) {
    err = errno;
  }
  if (fd.close() != 0 && err == 0) err = errno;
  if (err != 0) {
    ::unlink(tmp.c_str());
    return file_error("无法写入文件", path, err);
  }
  return tmp;
}

}  // namespace

Status write_file_atomic(const fs::path& path, std::string_view bytes, unsigned mode) {
  auto tmp = write_temporary(path, bytes, mode);
  if (!tmp) return make_error(tmp.error());
  if (::rename(tmp->c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp->c_str());
    return file_error("无法写入文件", path, err);
  }
  sync_folder(folder_of(path));
  return Status::success();
}

Status create_file_exclusive(const fs::path& path, std::string_view bytes, unsigned mode,
                             bool* exists) {
  if (exists) *exists = false;
  auto tmp = write_temporary(path, bytes, mode);
  if (!tmp) return make_error(tmp.error());
  // link() never replaces an existing name, and the new name appears only with its full content.
  int rc = ::link(tmp->c_str(), path.c_str());
  int err = errno;
  ::unlink(tmp->c_str());
  if (rc != 0) {
    if (exists && err == EEXIST) *exists = true;
    return file_error("无法创建文件", path, err);
  }
  sync_folder(folder_of(path));
  return Status::success();
}

Result<std::string> read_file_whole(const fs::path& path, std::size_t max_bytes) {
  // Opened without blocking: a named pipe put where a file should be must not hang the GUI thread
  // in open(); it is refused by the type check below.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return file_error("无法读取文件", path, errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return file_error("无法读取文件", path, errno);
  if (!S_ISREG(st.st_mode)) return make_error(fmt::format("不是普通文件:{}", path.string()));
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  if (static_cast<std::uintmax_t>(st.st_size) > max_bytes) {
    return make_error(fmt::format("文件过大:{}", path.string()));
  }
  std::string out;
  out.reserve(static_cast<std::size_t>(st.st_size));
  char chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return file_error("无法读取文件", path, errno);
    }
    if (n == 0) break;
    // The file may grow while it is read; the limit holds for what is actually read.
    if (out.size() + static_cast<std::size_t>(n) > max_bytes) {
      return make_error(fmt::format("文件过大:{}", path.string()));
    }
    out.append(chunk, static_cast<std::size_t>(n));
  }
  return out;
}

bool is_plain_file_name(std::string_view name) {
  if (name.empty()) return false;
  if (name.find_first_not_of('.') == std::string_view::npos) return false;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':') return false;
  }
  // U+202A..U+202E are E2 80 AA..AE in UTF-8, U+2066..U+2069 are E2 81 A6..A9.
  for (std::size_t i = 0; i + 2 < name.size(); ++i) {
    if (static_cast<unsigned char>(name[i]) != 0xE2) continue;
    auto b1 = static_cast<unsigned char>(name[i + 1]);
    auto b2 = static_cast<unsigned char>(name[i + 2]);
    if (b1 == 0x80 && b2 >= 0xAA && b2 <= 0xAE) return false;
    if (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9) return false;
  }
  return true;
}

namespace {

// ".{name}.tmp-" and the six characters mkostemp fills in.
bool is_write_temporary(const std::string& name) {
  constexpr std::string_view kMark = ".tmp-";
  if (name.size() < 1 + 1 + kMark.size() + 6 || name[0] != '.') return false;
  return std::string_view(name).substr(name.size() - 6 - kMark.size(), kMark.size()) == kMark;
}

}  // namespace

std::size_t remove_stale_temporaries(const fs::path& folder) {
  std::error_code ec;
  std::size_t removed = 0;
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec) || it->is_symlink(type_ec)) continue;
    if (!is_write_temporary(it->path().filename().string())) continue;
    std::error_code rm_ec;
    if (fs::remove(it->path(), rm_ec)) ++removed;
  }
  return removed;
}

namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  // From the front: code point by code point.
  std::size_t begin = 0;
  char32_t cp;
  while (begin < text.size()) {
    std::size_t n = utf8::decode_at(text, begin, cp);
    if (n == 0 || !is_white_space(cp)) break;
    begin += n;
  }
  // From the back: step to the start of the last sequence, at most four bytes back.
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && end - start < 4 &&
           utf8::is_continuation(static_cast<unsigned char>(text[start]))) {
      --start;
    }
    std::size_t n = utf8::decode_at(text, start, cp);
    if (n != end - start || !is_white_space(cp)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace quarro::platform
