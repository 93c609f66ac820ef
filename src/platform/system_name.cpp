/*
 * Returns a fixed name, because this source belongs to the Linux build.
 */
#include "platform/system_name.hpp"

namespace quarro::platform {

const char* system_name() { return "Linux"; }

}  // namespace quarro::platform
