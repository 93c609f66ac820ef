#pragma once
// Scoped worker threads: one per task, started in task order and all joined before the call
// returns. A worker never lets an exception out of its thread: it becomes the run's error text.
#include <cstddef>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "solve_result.hpp"
#include "solve_text.hpp"

namespace quarro::solve {

inline constexpr const char* kSpawnFailedText = "failed to spawn thread";

// Runs work(i) for i in 0..count-1, each on a thread of its own, and gives back the values in task
// order. A task that throws ends the run with `panic_text` followed by ":" and what it threw; when
// several do, the first in task order decides. A thread that cannot be started gives
// kSpawnFailedText, after the threads already running have been joined.
template <class T, class Work>
Result<std::vector<T>> run_scoped_workers(std::size_t count, const Work& work, const std::string& panic_text) {
  std::vector<std::optional<T>> values(count);
  std::vector<std::optional<std::string>> errors(count);
  std::vector<char> failed(count, 0);
  std::vector<std::thread> threads;
  bool spawn_failed = false;
  try {
    threads.reserve(count);
  } catch (...) {
    return fail(kSpawnFailedText);
  }
  for (std::size_t i = 0; i < count; ++i) {
    try {
      threads.emplace_back([&values, &errors, &failed, &work, &panic_text, i]() noexcept {
        // Building the message may itself fail for want of memory; the flag alone still counts.
        const auto report = [&](const char* what) {
          failed[i] = 1;
          try {
            errors[i] = what == nullptr ? panic_text : concat({panic_text, ":", what});
          } catch (...) {
          }
        };
        try {
          values[i].emplace(work(i));
        } catch (const std::bad_alloc&) {
          report("内存不足");
        } catch (const std::exception& e) {
          report(e.what());
        } catch (...) {
          report(nullptr);
        }
      });
    } catch (...) {
      spawn_failed = true;
      break;
    }
  }
  for (std::thread& t : threads) t.join();
  if (spawn_failed) return fail(kSpawnFailedText);

  std::vector<T> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (failed[i] != 0) return fail(errors[i] ? *errors[i] : panic_text);
    out.push_back(std::move(*values[i]));
  }
  return out;
}

}  // namespace quarro::solve
