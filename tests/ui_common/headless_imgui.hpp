#pragma once
// An ImGui context with the program's fonts and no window, for tests that draw whole pages: this
// ImGui aborts on misuse (unbalanced stacks, zero-sized items), so a page state that breaks the
// frame fails the test.
#include <imgui.h>

#include <cstdint>

#include "ui/kit/theme.hpp"

namespace quarro::testing {

inline void create_headless_imgui() {
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(1280, 800);
  quarro::ui::load_fonts();
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(1)));
}

inline void destroy_headless_imgui() { ImGui::DestroyContext(); }

}  // namespace quarro::testing
