/*
 * Verifies a downloaded installer against a detached Ed25519 signature and starts it in a process
 * of its own after a delay. The launch repeats the verification before it prepares anything, so a
 * file that fails the check never reaches the fork. It forks twice: the first child reports over a
 * pipe that the second exists and then exits, while the second sleeps and execs. The parent waits
 * for that one byte, so its answer does not have to wait out the delay.
 */
#include "platform/installer.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/base64.hpp"
#include "platform/files.hpp"
#include "util/build_settings.hpp"

namespace quarro::platform {

std::string publisher_public_key() { return quarro::build::update_pubkey; }

std::vector<unsigned char> parse_signature(std::string_view content) {
  // 64 bytes are the raw signature (its Base64 form is 88 characters long).
  if (content.size() == 64) return std::vector<unsigned char>(content.begin(), content.end());
  // Trimming is limited to the Base64 form, because raw signature bytes can happen to equal white
  // space and must not be cut.
  auto decoded = base64_decode(trim_white_space(content));
  if (!decoded || decoded->size() != 64) return {};
  return std::vector<unsigned char>(decoded->begin(), decoded->end());
}

namespace {

struct FileMap {
  int fd = -1;
  void* data = MAP_FAILED;
  std::size_t size = 0;
  ~FileMap() {
    if (data != MAP_FAILED) ::munmap(data, size);
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

bool verify_installer(const std::filesystem::path& installer, const std::string& public_key_base64) {
  auto key = base64_decode(trim_white_space(public_key_base64));
  if (!key || key->size() != 32) return false;
  auto sig_text = read_file_whole(installer.string() + ".sig", 4096);
  if (!sig_text) return false;
  std::vector<unsigned char> sig = parse_signature(*sig_text);
  if (sig.size() != 64) return false;

  FileMap map;
  map.fd = ::open(installer.c_str(), O_RDONLY | O_CLOEXEC);
  if (map.fd < 0) return false;
  struct stat st{};
  // mmap rejects a length of zero, so an empty file ends here, as does a directory or other
  // non-regular file.
  if (::fstat(map.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return false;
  map.size = static_cast<std::size_t>(st.st_size);
  map.data = ::mmap(nullptr, map.size, PROT_READ, MAP_PRIVATE, map.fd, 0);
  if (map.data == MAP_FAILED) return false;

  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key->data()), 32),
      &EVP_PKEY_free);
  if (!pkey) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // Ed25519 takes no separate digest, hence the null one, and verifies in one shot, which is why
  // the whole file is mapped.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), sig.data(), sig.size(), static_cast<const unsigned char*>(map.data), map.size) ==
         1;
}

bool looks_like_installer(std::string_view first) {
  // The literal is split because E is a hex digit and would otherwise join the \x7f escape.
  if (first.size() >= 4 && first.substr(0, 4) == std::string_view("\x7f" "ELF", 4)) return true;
  return first.size() >= 2 && first.substr(0, 2) == "#!";
}

LaunchResult launch_installer(const std::filesystem::path& installer, const std::string& public_key_base64,
                              unsigned delay_seconds) {
  if (!verify_installer(installer, public_key_base64)) return LaunchResult::SignatureInvalid;
  // The exec happens after the delay, when nobody is left to hear that it failed: check now that
  // it can succeed.
  if (::access(installer.c_str(), X_OK) != 0) return LaunchResult::NotStarted;
  // Everything the children need is prepared before fork: after it only async-signal-safe calls.
  std::string path = installer.string();
  std::vector<char*> argv;
  argv.push_back(path.data());
  for (const char* a : kInstallerArgs) argv.push_back(const_cast<char*>(a));
  argv.push_back(nullptr);

  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return LaunchResult::NotStarted;
  pid_t child = ::fork();
  if (child < 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return LaunchResult::NotStarted;
  }
  if (child == 0) {
    // Own session, then a grandchild so that the installer outlives us and is never our zombie.
    ::setsid();
    pid_t grandchild = ::fork();
    if (grandchild < 0) ::_exit(1);
    if (grandchild > 0) {
      char ok = 1;
      (void)!::write(ready[1], &ok, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(ready[0]);
    // sleep returns the seconds left when a signal interrupts it: 3 broken off after 1 gives 2,
    // and the loop sleeps those.
    unsigned left = delay_seconds;
    while (left > 0) left = ::sleep(left);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(ready[1]);
  char ok = 0;
  ssize_t n;
  // With the parent's write end closed, a child that exits without writing shows up as end of file
  // (0) instead of a read that hangs.
  do {
    n = ::read(ready[0], &ok, 1);
  } while (n < 0 && errno == EINTR);
  ::close(ready[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Started means that the second fork worked; a later exec failure is not seen here.
  return n == 1 && ok == 1 ? LaunchResult::Started : LaunchResult::NotStarted;
}

}  // namespace quarro::platform
