// The updater against a loopback fixture server, with a test publisher key.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/base64.hpp"
#include "platform/installer.hpp"
#include "update/update.hpp"

namespace fs = std::filesystem;
using namespace quarro;
using namespace quarro::ui;

namespace {

// One canned answer of the fixture server.
struct Reply {
  int status = 200;
  std::string content_type = "application/octet-stream";
  std::optional<std::string> content_length;  // nothing: the real length; "" : header left out
  std::string body;
  std::size_t cut_after = std::string::npos;  // close the connection after this many body bytes
};

// A small HTTP server on one background thread. Tests register replies by path with set(), and
// serve() answers one connection at a time, giving 404 for a path nobody registered.
class FixtureServer {
 public:
  FixtureServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Zero initialisation leaves sin_port at 0, so the kernel picks a free port at bind.
    // getsockname then reads it back for url(), which lets test runs go side by side without a
    // port clash.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 16);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Started last, because serve() uses fd_ at once and the socket must already be listening.
    thread_ = std::thread([this] { serve(); });
  }
  ~FixtureServer() {
    // The flag goes up before the shutdown, which wakes a blocked accept() with an error so that
    // serve() returns. The join is required: destroying a joinable std::thread ends the process.
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  void set(const std::string& path, Reply r) {
    // The server thread looks paths up in the same map, so writes take the lock. A second call for
    // a path replaces its reply, which lets a test change the answer between two downloads.
    std::lock_guard l(mu_);
    replies_[path] = std::move(r);
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  void serve() {
    while (!stop_) {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string req;
      char buf[4096];
      // The request head may arrive in several pieces, so reading goes on until the blank line
      // that ends it. A request body is not expected.
      while (req.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        req.append(buf, static_cast<std::size_t>(n));
      }
      // Skips the four characters of "GET " and stops at the next space: in "GET /setup.bin
      // HTTP/1.1" that space is at index 14, so 10 characters are taken, "/setup.bin".
      std::string path = req.substr(4, req.find(' ', 4) - 4);
      Reply r;
      {
        std::lock_guard l(mu_);
        auto it = replies_.find(path);
        if (it == replies_.end()) {
          r.status = 404;
          r.content_type = "text/plain";
          r.body = "missing";
        } else {
          // Copied while the lock is held, so the slow sending below runs without it and set() is
          // not held up.
          r = it->second;
        }
      }
      std::string head = "HTTP/1.1 " + std::to_string(r.status) + " X\r\nConnection: close\r\n";
      if (!r.content_type.empty()) head += "Content-Type: " + r.content_type + "\r\n";
      // An unset length becomes the size of the whole body, even when cut_after shortens what is
      // sent. That mismatch is how a test stages a broken transfer. An empty string drops the
      // header, and the closing connection then marks the end of the body.
      std::string length = r.content_length.value_or(std::to_string(r.body.size()));
      if (!length.empty()) head += "Content-Length: " + length + "\r\n";
      head += "\r\n";
      // With the default npos the minimum is the body size, so the whole body goes out.
      std::string body = r.body.substr(0, std::min(r.cut_after, r.body.size()));
      std::string out = head + body;
      std::size_t off = 0;
      // send() may accept only part of the data, hence the loop. MSG_NOSIGNAL turns a client that
      // hung up early, as one refusing the headers may do, into an error return instead of a
      // SIGPIPE that would kill the test process.
      while (off < out.size()) {
        ssize_t n = ::send(c, out.data() + off, out.size() - off, MSG_NOSIGNAL);
        if (n <= 0) break;
        off += static_cast<std::size_t>(n);
      }
      ::shutdown(c, SHUT_WR);
      ::close(c);
    }
  }
  int fd_ = -1;
  int port_ = 0;
  // Written by the destroying thread and read by the server thread, hence atomic.
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::map<std::string, Reply> replies_;
  std::thread thread_;
};

// A throw-away Ed25519 publisher key.
struct TestKey {
  // Owned by this object: the constructor's keygen allocates it and the destructor frees it, so
  // the fixture holds one TestKey in place and does not copy it.
  EVP_PKEY* key = nullptr;
  TestKey() {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_keygen(ctx, &key);
    EVP_PKEY_CTX_free(ctx);
  }
  ~TestKey() { EVP_PKEY_free(key); }
  std::string public_base64() const {
    unsigned char raw[32];
    std::size_t len = sizeof raw;
    // An Ed25519 public key is exactly 32 raw bytes. They are encoded without any surrounding key
    // format, which is the form the tests hand to the updater and the launcher.
    EVP_PKEY_get_raw_public_key(key, raw, &len);
    return platform::base64_encode(std::string(reinterpret_cast<char*>(raw), len));
  }
  std::string sign(const std::string& data) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // No digest is named because Ed25519 does its own hashing; OpenSSL requires null here and a
    // single EVP_DigestSign call over the whole message. The signature is always 64 bytes.
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
    unsigned char sig[64];
    std::size_t len = sizeof sig;
    EVP_DigestSign(ctx, sig, &len, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    EVP_MD_CTX_free(ctx);
    return std::string(reinterpret_cast<char*>(sig), len);
  }
};

std::string installer_body(std::size_t size, const std::string& head = "#!/bin/sh\n") {
  std::string body = head;
  // Pads with '#' up to the exact size, so after the default head the filler is one long shell
  // comment. A size below the head's length would cut the head.
  body.resize(size, '#');
  return body;
}

// GoogleTest builds a new fixture for each test, so the key, server, state and folder are not
// shared between tests. Within one test they persist across several downloads.
class UpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so the template has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/quarro-update-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    // Only named here, not created. Tests that put files in it beforehand must create it
    // themselves.
    options_.folder = dir_ / "update";
    options_.public_key_base64 = key_.public_base64();
    options_.stall_timeout_s = 5;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Serves `body` at /setup.bin with a good signature beside it (unless told otherwise).
  ClientMeta serve(const Reply& r, bool sign = true) {
    server_.set("/setup.bin", r);
    // The signature covers the full body, whatever cut_after or content_length say. With sign
    // false the .sig path is left as it was, which means 404 if nothing was set before.
    if (sign) server_.set("/setup.bin.sig", Reply{200, "application/octet-stream", std::nullopt, key_.sign(r.body)});
    // The version given here is what yields the file name quarro-desktop-setup-1.2.3.exe that
    // later checks expect.
    return ClientMeta{"1.2.3", server_.url("/setup.bin"), std::nullopt};
  }

  std::set<std::string> folder_names() const {
    std::set<std::string> names;
    // directory_iterator throws on a missing folder, so a folder that was never created counts as
    // empty.
    if (!fs::exists(options_.folder)) return names;
    for (const auto& e : fs::directory_iterator(options_.folder)) names.insert(e.path().filename().string());
    return names;
  }

  fs::path dir_;
  DownloadOptions options_;
  TestKey key_;
  FixtureServer server_;
  SharedUpdateState state_;
};

}  // namespace

TEST(UpdateNames, VersionBecomesASafeFileName) {
  EXPECT_EQ(installer_file_name("1.2.3-beta+7"), "quarro-desktop-setup-1.2.3beta7.exe");
  EXPECT_EQ(installer_file_name("../../etc/x"), "quarro-desktop-setup-....etcx.exe");
  EXPECT_EQ(installer_file_name("1.0\\..\\a"), "quarro-desktop-setup-1.0..a.exe");
  // Full-width digits are not ASCII digits and are dropped. Only the dot between them survives,
  // and with ".exe" after it the name ends in two dots.
  EXPECT_EQ(installer_file_name("１.０"), "quarro-desktop-setup-..exe");
}

TEST(UpdateNames, OnlySecureOrLoopbackAddresses) {
  EXPECT_TRUE(download_url_allowed("https://dl.example.com/a.exe"));
  EXPECT_TRUE(download_url_allowed("http://127.0.0.1:8080/a"));
  EXPECT_TRUE(download_url_allowed("http://localhost/a"));
  EXPECT_FALSE(download_url_allowed("http://dl.example.com/a.exe"));
  // The host merely begins with the loopback address, so a prefix comparison would wrongly accept
  // it. In the next case "localhost" is the user part and the real host follows the @.
  EXPECT_FALSE(download_url_allowed("http://127.0.0.1.evil.com/a"));
  EXPECT_FALSE(download_url_allowed("http://localhost@evil.com/a"));
  EXPECT_FALSE(download_url_allowed("ftp://127.0.0.1/a"));
  EXPECT_FALSE(download_url_allowed("file:///tmp/a"));
}

TEST(UpdateTexts, BannerAndProgress) {
  ClientMeta meta{"0.4.0", "https://x", std::nullopt};
  // The 0.3.9 comes from neither argument, so these expected texts must change together with the
  // application's own version.
  EXPECT_EQ(update_banner_text(meta, UpdateIdle{}, true).text, "当前版本 v0.3.9 过旧,已停止新对局——点击立即更新 v0.4.0");
  EXPECT_EQ(update_banner_text(meta, UpdateIdle{}, false).text, "有新版本 v0.4.0 可用(当前 v0.3.9)——点击应用内更新");
  // 2621440 / 1048576 = 2.5 and 10485760 / 1048576 = 10.0, so a megabyte here is 1024 * 1024
  // bytes; 2.5 of 10 gives the 25%.
  auto dl = update_banner_text(meta, UpdateDownloading{2621440, 10485760}, false);
  EXPECT_EQ(dl.text, "正在下载 v0.4.0… 2.5/10.0 MB(25%)");
  EXPECT_FALSE(dl.clickable);
  EXPECT_EQ(update_banner_text(meta, UpdateDownloading{1048576, std::nullopt}, false).text, "正在下载 v0.4.0… 1.0 MB");
  EXPECT_EQ(update_banner_text(meta, UpdateReady{"/x"}, false).text, "v0.4.0 已下载完成——点击立即更新(退出并自动安装)");
  EXPECT_EQ(update_banner_text(meta, UpdateFailed{"下载中断"}, false).text, "更新包下载失败(下载中断)——点击重试");
  EXPECT_FLOAT_EQ(progress_fraction(2621440, 10485760, 0), 0.25f);
  // The true share is about 0.01, but the bar is expected to show at least 0.02.
  EXPECT_FLOAT_EQ(progress_fraction(104858, 10485760, 0), 0.02f);
  // Without a total the fraction depends on the time alone and stays between 0.2 and 0.5. The
  // small margin absorbs float rounding.
  for (double t : {0.0, 0.3, 1.1, 7.9}) {
    float g = progress_fraction(5, std::nullopt, t);
    EXPECT_GE(g, 0.2f - 1e-6f);
    EXPECT_LE(g, 0.5f + 1e-6f);
  }
}

TEST_F(UpdateTest, ContentTypesThatAreWebPagesAreRefused) {
  struct Case {
    std::string type;
    bool ok;
  } cases[] = {{"application/octet-stream", true}, {"", true},          {"text/plain", false},
               {"Text/HTML; charset=utf-8", false}, {"application/json", false}, {"application/x-html-ish", false}};
  for (const auto& c : cases) {
    // The body has an accepted size and a good signature, so the content type alone decides the
    // outcome. An empty type leaves the header out, and that is accepted.
    Reply r{200, c.type, std::nullopt, installer_body(kMinInstallerBytes)};
    auto result = download_installer(serve(r), state_, options_);
    EXPECT_EQ(result.ok(), c.ok) << c.type << (result.ok() ? "" : " " + result.error());
    if (!c.ok) {
      EXPECT_EQ(result.error(), "链接返回的是网页而非安装包") << c.type;
    }
  }
}

TEST_F(UpdateTest, AnnouncedAndStoredSizes) {
  // One byte under the minimum, and the header announces it, so the error is the one for an
  // abnormal size. The next reply, at exactly the minimum, must pass.
  Reply small{200, "application/octet-stream", std::nullopt, installer_body(kMinInstallerBytes - 1)};
  auto r1 = download_installer(serve(small), state_, options_);
  ASSERT_FALSE(r1.ok());
  EXPECT_EQ(r1.error(), "安装包体积异常,已中止");

  Reply exact{200, "application/octet-stream", std::nullopt, installer_body(kMinInstallerBytes)};
  auto r2 = download_installer(serve(exact), state_, options_);
  ASSERT_TRUE(r2.ok()) << r2.error();
  EXPECT_EQ(r2->filename().string(), "quarro-desktop-setup-1.2.3.exe");
  EXPECT_EQ(fs::file_size(*r2), kMinInstallerBytes);

  // Without a length the download runs and the stored size decides.
  Reply unknown{200, "application/octet-stream", std::string(""), installer_body(kMinInstallerBytes - 10)};
  auto r3 = download_installer(serve(unknown), state_, options_);
  ASSERT_FALSE(r3.ok());
  EXPECT_EQ(r3.error(), "安装包不完整,已中止");
  EXPECT_EQ(folder_names().count("quarro-desktop-setup-1.2.3.exe.part"), 0u);
}

TEST_F(UpdateTest, BodyCutShortIsAnInterruption) {
  // Larger than the minimum, so the announced size is acceptable and the failure can come only
  // from the body ending early.
  Reply cut{200, "application/octet-stream", std::nullopt, installer_body(kMinInstallerBytes + 5000)};
  cut.cut_after = 100000;
  auto r = download_installer(serve(cut), state_, options_);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "下载中断");
}

TEST_F(UpdateTest, WrongKindOfFileAndBadSignaturesAreDeleted) {
  // Size and signature are both good here, so the leading bytes are what gets the file refused.
  Reply zip{200, "application/zip", std::nullopt, installer_body(kMinInstallerBytes, "PK\x03\x04")};
  auto r1 = download_installer(serve(zip), state_, options_);
  ASSERT_FALSE(r1.ok());
  EXPECT_EQ(r1.error(), "内容不是 Windows 安装包");
  EXPECT_TRUE(folder_names().empty());

  Reply good{200, "application/octet-stream", std::nullopt, installer_body(kMinInstallerBytes)};
  // Unsigned at first, because the next line stores a signature made with the right key over
  // different data.
  ClientMeta meta = serve(good, false);
  server_.set("/setup.bin.sig", Reply{200, "application/octet-stream", std::nullopt, key_.sign("something else")});
  auto r2 = download_installer(meta, state_, options_);
  ASSERT_FALSE(r2.ok());
  EXPECT_NE(r2.error().find("签名"), std::string::npos);
  EXPECT_TRUE(folder_names().empty());

  // No signature at all.
  server_.set("/setup.bin.sig", Reply{404, "text/plain", std::nullopt, "no"});
  EXPECT_FALSE(download_installer(meta, state_, options_).ok());
  EXPECT_TRUE(folder_names().empty());
}

TEST_F(UpdateTest, StatusAndTransportErrors) {
  // A 404 that is also a web page: the expected message names the status, so the status must be
  // judged before the content type.
  Reply missing{404, "text/html", std::nullopt, "<html>"};
  auto r1 = download_installer(serve(missing, false), state_, options_);
  ASSERT_FALSE(r1.ok());
  EXPECT_EQ(r1.error(), "服务器返回 404");

  // Relies on nothing listening on this loopback port, so that the connection is refused.
  ClientMeta dead{"1.0", "http://127.0.0.1:9/x", std::nullopt};
  auto r2 = download_installer(dead, state_, options_);
  ASSERT_FALSE(r2.ok());
  EXPECT_EQ(r2.error(), "网络错误,请检查连接");

  ClientMeta plain{"1.0", "http://dl.example.com/x", std::nullopt};
  EXPECT_FALSE(download_installer(plain, state_, options_).ok());
}

TEST_F(UpdateTest, CleanUpKeepsOnlyTheCurrentInstallerAndOtherFiles) {
  fs::create_directories(options_.folder);
  for (const char* name : {"old.part", "quarro-desktop-setup-1.0.0.exe", "quarro-desktop-setup-1.0.0.exe.sig",
                           "quarro-desktop-setup-1.2.3.exe", "notes.txt", "x.EXE"}) {
    std::ofstream(options_.folder / name) << "x";
  }
  // The download itself fails, so whatever disappears was removed by the clean-up, which therefore
  // has to run even without a successful download. "x.EXE" stays because its upper-case ending is
  // not matched.
  Reply missing{404, "text/html", std::nullopt, "<html>"};
  (void)download_installer(serve(missing, false), state_, options_);
  EXPECT_EQ(folder_names(), (std::set<std::string>{"quarro-desktop-setup-1.2.3.exe", "notes.txt", "x.EXE"}));
}

TEST_F(UpdateTest, SpawnedDownloadEndsReadyAndAsksForARepaint) {
  Reply good{200, "application/octet-stream", std::nullopt, installer_body(kMinInstallerBytes + 123)};
  ClientMeta meta = serve(good);
  // Held by shared_ptr because the download runs in the background while this test polls the
  // result.
  auto shared = std::make_shared<SharedUpdateState>();
  std::atomic<int> repaints{0};
  spawn_update_download(meta, shared, [&] { ++repaints; }, options_);
  // Waits at most 200 * 25 ms = 5 s, leaving as soon as the repaint callback has run.
  for (int i = 0; i < 200 && repaints == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  ASSERT_EQ(repaints.load(), 1);
  UpdateState s = shared->get();
  ASSERT_TRUE(std::holds_alternative<UpdateReady>(s));
  EXPECT_TRUE(platform::verify_installer(std::get<UpdateReady>(s).path, key_.public_base64()));
}

TEST_F(UpdateTest, LauncherRunsOnlySignedInstallersWithTheirArguments) {
  fs::create_directories(options_.folder);
  fs::path record = dir_ / "ran";
  // The script writes one argument per line into the record file, so that file shows both that the
  // installer ran and what it was given.
  std::string script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.string() + "'\n";
  fs::path installer = options_.folder / "quarro-desktop-setup-9.exe";
  std::ofstream(installer) << script;
  ::chmod(installer.c_str(), 0700);
  // Signs the same string that was written to the installer, since the signature must match the
  // file's bytes exactly.
  std::ofstream(installer.string() + ".sig") << key_.sign(script);

  TestKey other;
  using platform::LaunchResult;
  EXPECT_EQ(platform::launch_installer(installer, other.public_base64(), 0), LaunchResult::SignatureInvalid);
  EXPECT_EQ(platform::launch_installer(installer, "", 0), LaunchResult::SignatureInvalid);

  // Signed but not runnable: reported as not started, never as a bad signature.
  ::chmod(installer.c_str(), 0600);
  EXPECT_EQ(platform::launch_installer(installer, key_.public_base64(), 0), LaunchResult::NotStarted);
  ::chmod(installer.c_str(), 0700);

  // Taken before the launch so that the one-second delay lies inside the measured span; the check
  // below allows 100 ms of slack.
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(platform::launch_installer(installer, key_.public_base64(), 1), LaunchResult::Started);
  for (int i = 0; i < 200 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  ASSERT_TRUE(fs::exists(record));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900)) << "started after its delay";
  // The shell creates the record when it opens the redirection, before printf has written to it,
  // so its existence alone does not mean the lines are there.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::ifstream in(record);
  std::string a, b, c;
  std::getline(in, a);
  std::getline(in, b);
  std::getline(in, c);
  EXPECT_EQ(a, "/VERYSILENT");
  EXPECT_EQ(b, "/SUPPRESSMSGBOXES");
  EXPECT_EQ(c, "/NORESTART");

  // A changed file no longer matches its signature and never runs.
  fs::remove(record);
  std::ofstream(installer, std::ios::app) << "echo tampered\n";
  EXPECT_EQ(platform::launch_installer(installer, key_.public_base64(), 0), platform::LaunchResult::SignatureInvalid);
  // Gives a process started by mistake time to leave its record; checking at once could miss it.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(fs::exists(record));
}
