#include "util/thread.hpp"

#include "util/utf8.hpp"

#include <pthread.h>

#include <cstdio>
#include <exception>
#include <thread>

namespace quarro {

std::string thread_name_for(std::string_view name) {
  constexpr std::size_t kMax = 15;
  return std::string(utf8::cut_bytes(name, kMax));
}

bool spawn_named(std::string_view name, std::function<void()> job,
                 std::function<void(const std::string&)> on_error) {
  std::string thread_name = thread_name_for(name);
  try {
    std::thread t([thread_name, job = std::move(job), on_error = std::move(on_error)]() mutable {
      pthread_setname_np(pthread_self(), thread_name.c_str());
      std::string failure;
      try {
        job();
        return;
      } catch (const std::exception& e) {
        failure = e.what();
      } catch (...) {
        failure = "未知异常";
      }
      if (on_error) {
        try {
          on_error(failure);
        } catch (...) {
          // The error path itself failed; there is nobody left to tell.
        }
      }
    });
    t.detach();
    return true;
  } catch (...) {
    // No thread (resources exhausted, or no memory for the job's copy): the job never runs.
    return false;
  }
}

}  // namespace quarro
