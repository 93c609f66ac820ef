#pragma once
// The one way to start a thread: detached, named (Linux allows 15 bytes), and no exception ever
// leaves it. A job that throws has its message handed to `on_error` instead of ending the process.
#include <functional>
#include <string>
#include <string_view>

namespace quarro {

// The name cut to at most 15 bytes, never in the middle of a UTF-8 character.
std::string thread_name_for(std::string_view name);

// Starts `job` on a detached thread named `name`. If the job throws, `on_error` runs on that thread
// with the exception's text (or "未知异常"). Returns false when the thread could not be created; the
// job then never runs.
bool spawn_named(std::string_view name, std::function<void()> job,
                 std::function<void(const std::string&)> on_error = {});

}  // namespace quarro
