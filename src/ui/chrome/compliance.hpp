#pragma once
// The three-part compliance statement: shown alone until the user accepts it once.

namespace quarro::ui {

// The three parts, each a framed item at the full width, `gap` px apart (8 in the dialog form).
void compliance_statement_body(float gap = 8.0f);

// The first-run page. `box_ticked` is the confirmation box; returns true in the frame the enabled
// "进入产品" button was clicked (the caller then accepts).
bool compliance_gate_page(bool& box_ticked);

}  // namespace quarro::ui
