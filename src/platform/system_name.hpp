#pragma once
// The name of the operating system the program was built for, as the about card shows it.

namespace quarro::platform {

// "Linux" here; a Windows build names Windows.
const char* system_name();

}  // namespace quarro::platform
