#pragma once
// Scoped worker threads: one per task, started in task order and all joined before the call
// returns. A worker never lets an exception out of its thread: it becomes the run's error text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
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

// Runs work(worker, begin, end) over contiguous ranges of [0, n), one per thread on up to `threads`
// threads, the ranges in order (worker 0 has the first). On one thread, or for fewer than two
// items, it runs here. A failure to start a thread or an exception of the work is thrown again as
// an EngineFault carrying its text.
template <class Work>
void parallel_ranges(std::size_t n, std::uint64_t threads, const Work& work) {
  const std::size_t wanted = threads == 0 ? 1 : static_cast<std::size_t>(threads);
  const std::size_t workers = std::min(wanted, n);
  if (workers <= 1) {
    work(std::size_t{0}, std::size_t{0}, n);
    return;
  }
  const auto task = [&](std::size_t w) {
    work(w, n * w / workers, n * (w + 1) / workers);
    return 0;
  };
  Result<std::vector<int>> r = run_scoped_workers<int>(workers, task, "求解线程异常");
  if (!r) engine_fault(r.error());
}

}  // namespace quarro::solve
