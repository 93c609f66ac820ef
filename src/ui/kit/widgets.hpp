#pragma once
// Shared drawing blocks of every page: the page column, cards, headers, buttons and the sidebar
// footer lines.
#include <imgui.h>

#include <functional>
#include <optional>
#include <string>

#include "ui/kit/widgets_logic.hpp"

namespace quarro::ui {

struct FrameStyle {
  ImU32 fill = 0;
  ImU32 border = 0;
  float border_width = 0.0f;
  float rounding = 0.0f;
  float pad_left = 0, pad_right = 0, pad_top = 0, pad_bottom = 0;
};

// Draws `body` inside a filled, optionally outlined frame at the cursor. With `inner_width` > 0
// the body's width is fixed to it (text wraps there). Frames nest.
void framed(const FrameStyle& style, float inner_width, const std::function<void()>& body);

// The width left on the current line: the window's, or less inside a frame of fixed width.
float available_width();

void page_scaffold(const std::function<void()>& body);
void card_frame(const std::function<void()>& body);

// Returns true in the frame the usage-guide button was activated.
bool page_header(std::optional<int> guide, const std::string& title, const std::string& subtitle,
                 const std::optional<std::string>& badge);

bool danger_button(const std::string& label, float fraction = 0.0f);
bool primary_button(const std::string& label, float fraction = 0.0f);
bool secondary_button(const std::string& label, float fraction = 0.0f);
bool usage_help_button();

void statement_item(float width, const std::string& title, const std::string& body);

void version_label();
void connection_status_line(const StatusLine& line);

// A label whose 📖 and 🎉 (outside the 16-bit range this ImGui draws) become small vector icons.
void icon_text(const std::string& text, ImU32 colour);
// The vector icons themselves, in a square of `size` at `pos`.
void draw_book_icon(ImDrawList* dl, ImVec2 pos, float size, ImU32 colour);
void draw_party_icon(ImDrawList* dl, ImVec2 pos, float size);

// A label at a given size and colour.
void text_at(float size, ImU32 colour, const std::string& text);
void wrapped_text_at(float size, ImU32 colour, const std::string& text);
// Vertical space so that the next item starts `px` below the end of the previous one.
void vgap(float px);
// A filled dot of radius 4 in an 8 x 8 cell, used before toasts and status texts.
void dot_cell(ImU32 colour);
// Text painted with its left end (or, with `right`, its right end) at x, vertically centred on cy.
void draw_text_centred(ImDrawList* dl, float size, ImU32 colour, float x, float cy, const std::string& text,
                       bool right = false);
// A small rounded button at its natural width (street tabs, chips); true when clicked.
bool chip_button(const std::string& label, float size, ImU32 fill, ImU32 text, float rounding, float border = 0.0f);
// A multi-line text box editing `text` (any length), `size` as for ImGui::InputTextMultiline, with
// `hint` drawn in the box while it is empty. True when the text changed.
bool multiline_text_box(const char* id, std::string& text, ImVec2 size, const std::string& hint);

// While the last item is hovered: a tooltip with `text` wrapped at a readable width.
void hover_tooltip(const std::string& text);
// A top-down column of cards `width` wide; the next column follows after ImGui::SameLine.
void card_column(float width, const std::function<void()>& body);

}  // namespace quarro::ui
