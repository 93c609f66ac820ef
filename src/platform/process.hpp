#pragma once
// Starting other programs. Always with an argument vector: no shell ever sees outside text.
#include <string>
#include <vector>

namespace quarro::platform {

// Starts `argv[0]` (searched on PATH) with the arguments, does not wait for it, and reaps it in the
// background so no zombie is left. Returns false when the program could not be started.
bool spawn_detached(const std::vector<std::string>& argv);

// True when `program` is found on PATH (or is an executable path).
bool program_available(const std::string& program);

}  // namespace quarro::platform
