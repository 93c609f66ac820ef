#pragma once
// Finding the chart-configuration folder and reading its files. Everything here runs on the GUI
// thread and blocks it only for a few small files; nothing is cached (the callers keep what they
// read) and no failure is shown or logged (the page decides what to say).
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "charts/matrix.hpp"

namespace quarro::charts {

// What the folder search looks at; from_process() fills it from this run.
struct ChartDirSearch {
  std::optional<std::string> env;                // QUARRO_CHART_CONFIGS, when set (set but empty is "")
  std::optional<std::filesystem::path> exe_dir;  // folder of the executable
  std::optional<std::filesystem::path> cwd;      // working folder

  static ChartDirSearch from_process();
};

// The first candidate that holds an entry named "index.json" (it only has to exist).
std::optional<std::filesystem::path> first_dir_with_index(const std::vector<std::filesystem::path>& candidates);

// QUARRO_CHART_CONFIGS when it names a folder with "index.json" (taken as given, not made absolute);
// otherwise "data/chart-configs" beside the executable, then the development layouts ("tavro" three
// or two folders above the executable, or in or beside the working folder).
std::optional<std::filesystem::path> resolve_chart_config_dir(const ChartDirSearch& search);
std::optional<std::filesystem::path> resolve_chart_config_dir();

// "index.json" of `dir`; none when it is missing, unreadable or does not parse.
std::optional<MatrixIndex> load_matrix_index(const std::filesystem::path& dir);

// "{id}.json" of `dir`. The id comes from the index, a file we did not write: one that is not a
// plain file name ("../x", "/etc/x", ".") gives none, so nothing outside the folder is read.
std::optional<MatrixConfig> load_matrix_config(const std::filesystem::path& dir, std::string_view id);

// The configuration of the chosen calibre (1-based position in the index), loaded once per choice.
// A load that failed is not tried again in the next frame, only when the choice changes or the
// page is opened again (retry_on_open).
struct MatrixConfigSlot {
  std::optional<MatrixConfig> config;
  std::size_t loaded_calibre = 0;  // calibre of `config`; 0 when none has loaded
  std::optional<std::size_t> tried_calibre;  // calibre of the last attempt, successful or not
  void retry_on_open();
};

using MatrixConfigLoader = std::function<std::optional<MatrixConfig>(const MatrixIndexEntry&)>;

// Loads the configuration of `calibre` when it is not the one loaded or last tried. Returns true
// when it made an attempt in this call (the page then starts over with its selection).
bool ensure_matrix_config(MatrixConfigSlot& slot, std::size_t calibre, const std::optional<MatrixIndex>& index,
                          const MatrixConfigLoader& load);

// The loader the page uses: searches the folder again, then reads the entry's file.
std::optional<MatrixConfig> load_matrix_config_from_disk(const MatrixIndexEntry& entry);

}  // namespace quarro::charts
