#pragma once
// The unattended run of "--smoke": one short game, a tour of the data pages, a drill, then close.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace quarro::ui {

class DesktopApp;
class Gui;

// Seats of the run from TAVRO_SMOKE_SEATS: 2..9 when it reads as such a number, else 6.
std::uint8_t smoke_seats(std::optional<std::string_view> value);

// One step, once per frame in the normal layout. `close` asks for the window to close.
void smoke_step(DesktopApp& app, const std::function<void()>& close);

}  // namespace quarro::ui
