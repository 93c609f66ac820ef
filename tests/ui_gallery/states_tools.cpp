#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "game/archive.hpp"
#include "gallery_states.hpp"
#include "ui/pages/charts/charts_page.hpp"
#include "ui/pages/workbench/workbench_logic.hpp"
#include "ui/pages/workbench/workbench_scenarios.hpp"
#include "ui/pages/workbench/workbench_solve.hpp"

namespace quarro::testing {

using ui::DesktopApp;
using ui::Route;

namespace {

// The configuration folder of the source tree, as a developer points the program at it.
void chart_configs() { ::setenv("QUARRO_CHART_CONFIGS", QUARRO_GALLERY_CHART_CONFIGS, 1); }

void chart_level(DesktopApp& app, ui::ChartLevel level) {
  chart_configs();
  app.chart_page.level = level;
  app.chart_page.level_initialised = true;
}

// Waits (the seed runs before the first frame) until `done` holds; gives up after a minute.
template <class Done>
void wait_for(Done done) {
  for (int i = 0; i < 6000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// A real solve with the page's spec at the fewest iterations, taken as the frame update takes it.
void solved(DesktopApp& app) {
  ui::WorkbenchPage& page = app.workbench;
  page.iter_exponent = 4.0f;
  ui::start_solve(page, app.now());
  wait_for([&] {
    ui::take_solve_outcome(app);
    return !page.solving();
  });
  if (!page.last_result) {
    std::fprintf(stderr, "[gallery] the seed's solve gave no result\n");
    std::abort();
  }
  app.toasts.clear();
}

}  // namespace

void add_tool_states(std::vector<GalleryState>& s) {
  s.push_back(at("charts-simple", Route::Charts, [](DesktopApp& app) { chart_level(app, 0); }));
  s.push_back(at("charts-standard", Route::Charts, [](DesktopApp& app) {
    chart_level(app, 1);
    app.chart_page.selected_hand = "AQs";
  }));
  s.push_back(at("charts-mixed", Route::Charts, [](DesktopApp& app) { chart_level(app, 2); }));
  s.push_back(at("charts-defence", Route::Charts, [](DesktopApp& app) {
    chart_level(app, 1);
    app.chart_page.teaching_tab = 1;
    app.chart_page.defense_matchup = 2;
    app.chart_page.selected_hand = "T9s";
  }));
  s.push_back(at("charts-glossary", Route::Charts, [](DesktopApp& app) {
    chart_level(app, 1);
    app.chart_page.glossary_open = true;
  }));
  for (ui::ChartLevel level : {0, 2}) {
    s.push_back(at(level == 0 ? "charts-matrix-simple" : "charts-matrix-mixed", Route::Charts, [level](DesktopApp& app) {
      chart_level(app, level);
      app.chart_page.calibre = 1;
    }));
  }
  s.push_back(at("charts-matrix-second", Route::Charts, [](DesktopApp& app) {
    chart_level(app, 1);
    app.chart_page.calibre = 2;
    app.chart_page.spot_family = 1;
  }));
  s.push_back(at("charts-focus", Route::Charts, [](DesktopApp& app) {
    chart_level(app, 1);
    deal(app, 6);
    app.drill = ui::DrillState{};
    ui::open_charts_on_table_hand(app);
  }));
  s.push_back(at("charts-no-index", Route::Charts, [](DesktopApp& app) {
    // What the page finds when no folder holds an index.
    app.chart_page.index_loaded = true;
    app.chart_page.matrix_index.reset();
  }));

  s.push_back(at("workbench-defaults", Route::Workbench));
  s.push_back(at("workbench-picker-hand", Route::Workbench, [](DesktopApp& app) {
    app.workbench.hand_text = "AhKd";
    app.workbench.picker_target = ui::PickerTarget::Hand;
    app.workbench.picker_cards = *ui::parse_cards(app.workbench.hand_text, 2, 2);
  }));
  s.push_back(at("workbench-picker-board", Route::Workbench, [](DesktopApp& app) {
    app.workbench.hand_text = "AhKd";
    app.workbench.board_text = "Ks 7h 2c";
    app.workbench.picker_target = ui::PickerTarget::Board;
    app.workbench.picker_cards = *ui::parse_cards(app.workbench.board_text, 0, 5);
  }));
  s.push_back(at("workbench-equity", Route::Workbench, [](DesktopApp& app) {
    ui::WorkbenchPage& page = app.workbench;
    page.hand_text = "AhKd";
    page.board_text = "Ks 7h 2c";
    ui::start_equity_check(page);
    wait_for([&] {
      ui::take_equity_outcome(page);
      return !page.equity_receiver;
    });
  }));
  s.push_back(at("workbench-solving", Route::Workbench, [](DesktopApp& app) {
    // A solve that has done 42% of its work and then waits; its thread is left to the process's end.
    // The slider takes its value from the solve settings first, as the frame before the click does.
    app.workbench.iter_exponent = ui::prepared_exponent(app.workbench.iter_exponent, app.workbench.spec.iters);
    ui::start_solve(app.workbench, app.now(), [](const solve::SolveSpec& spec, const solve::SolveProgress& p)
                        -> solve::Result<solve::WorkbenchResult> {
      p->fetch_add(spec.iterations * 42 / 100);
      std::this_thread::sleep_for(std::chrono::minutes(10));
      return solve::fail("停止");
    });
    app.workbench.solve_started = app.now() - std::chrono::seconds(75);
  }));
  s.push_back(at("workbench-result", Route::Workbench, solved));
  s.push_back(at("workbench-nodelock", Route::Workbench, [](DesktopApp& app) {
    solved(app);
    app.workbench.lock_enabled = true;
    ui::lock_current_result(app.workbench);
  }));
  s.push_back(at("workbench-scenarios", Route::Workbench, [](DesktopApp& app) {
    // Saved through the page's own save, as the 保存 button does; names with rare characters.
    const auto folder = solver_dir();
    for (const char* name : {"河牌诈唬 3bet 底池", "转牌薄价值·鳐鱼面", "a", "翻牌小注高频持续下注对抗跟注站的长名字方案"}) {
      app.workbench.scenario_name = name;
      ui::save_scenario(app.workbench, folder, 1766793600);
    }
    app.workbench.scenario_name.clear();
  }));
}

}  // namespace quarro::testing
