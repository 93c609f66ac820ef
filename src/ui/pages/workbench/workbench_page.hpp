#pragma once
// Route 9: the solver workbench.
namespace quarro::ui {

class DesktopApp;

// Draws the whole page (header, parameters, range and card entry, run) once per frame.
void workbench_page(DesktopApp& app);

}  // namespace quarro::ui
