// standin-server: the stand-in training server as a program, for end-to-end runs and offline use.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "standin.hpp"

// Reads the options, starts the server, prints its addresses and then sleeps until SIGINT or
// SIGTERM. It returns 0 after a normal stop or --help, 1 if the server cannot start and 2 for bad
// arguments.
int main(int argc, char** argv) {
  int port = 8080;
  bool tls = false;
  bool no_scene = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // A trailing --port without a value falls through to the unknown argument error.
    if (a == "--port" && i + 1 < argc) {
      char* end = nullptr;
      long p = std::strtol(argv[++i], &end, 10);
      // *end must be the terminator, so "80x" is refused instead of being read as 80.
      if (!end || *end || p < 0 || p > 65535) {
        std::fprintf(stderr, "standin-server: bad port %s\n", argv[i]);
        return 2;
      }
      port = static_cast<int>(p);
    } else if (a == "--tls") {
      tls = true;
    } else if (a == "--drill-no-scene") {
      no_scene = true;
    } else if (a == "--help" || a == "-h") {
      std::printf("usage: standin-server [--port N] [--tls] [--drill-no-scene]\n"
                  "  --port N  port on 127.0.0.1 (default 8080, 0 picks a free one)\n"
                  "  --tls     serve https/wss with a throw-away CA (its file is printed)\n"
                  "  --drill-no-scene  deal drill questions as an old server: the legal set only\n");
      return 0;
    } else {
      std::fprintf(stderr, "standin-server: unknown argument %s (try --help)\n", a.c_str());
      return 2;
    }
  }
  // Block the stop signals before any thread starts so that only sigwait below receives them.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);

  standin::StandinServer server;
  server.set_drill_scenes(!no_scene);
  if (!server.start(port, tls)) {
    std::fprintf(stderr, "standin-server: %s\n", server.error().c_str());
    return 1;
  }
  std::printf("standin-server listening on %s (WebSocket %s)\n", server.base_url().c_str(), server.ws_url().c_str());
  if (tls) std::printf("standin-server CA file: %s\n", server.ca_file().c_str());
  // Piped output is buffered, and a script waiting for the address would not see it while
  // sigwait() blocks.
  std::fflush(stdout);
  int sig = 0;
  sigwait(&set, &sig);
  // Also removes the temporary folder with the CA file.
  server.stop();
  return 0;
}
