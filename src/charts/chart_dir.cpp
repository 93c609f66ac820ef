/*
 * Finds the folder that holds the chart index and reads the index and single configurations from
 * it as optional values. What the process knows about its surroundings is gathered into a
 * ChartDirSearch first, so the search itself works on plain data. File reads go through
 * load_record, which folds a failed read, text that is not UTF-8 and a failed parse into one empty
 * result. ensure_matrix_config decides from its slot whether a loader runs at all.
 */
#include "charts/chart_dir.hpp"

#include <cstdlib>
#include <system_error>

#include "json/json.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"

namespace quarro::charts {

namespace fs = std::filesystem;

namespace {

constexpr const char* kIndexFile = "index.json";
// Far above any real configuration; keeps a stray huge file from exhausting memory.
constexpr std::size_t kMaxChartFileBytes = 64u << 20;

template <class T>
std::optional<T> load_record(const fs::path& dir, const std::string& file_name,
                             Result<T> (*read)(std::string_view)) {
  auto text = platform::read_file_whole(dir / file_name, kMaxChartFileBytes);
  if (!text.ok() || !json::is_valid_utf8(*text)) return std::nullopt;
  auto record = read(*text);
  if (!record.ok()) return std::nullopt;
  return std::move(record).value();
}

}  // namespace

ChartDirSearch ChartDirSearch::from_process() {
  ChartDirSearch s;
  if (const char* v = std::getenv("QUARRO_CHART_CONFIGS")) s.env = std::string(v);
  s.exe_dir = platform::executable_dir();
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (!ec) s.cwd = cwd;
  return s;
}

std::optional<fs::path> first_dir_with_index(const std::vector<fs::path>& candidates) {
  for (const fs::path& dir : candidates) {
    std::error_code ec;
    const fs::file_status st = fs::status(dir / kIndexFile, ec);
    if (!ec && fs::exists(st)) return dir;
  }
  return std::nullopt;
}

std::optional<fs::path> resolve_chart_config_dir(const ChartDirSearch& search) {
  // A value that is not UTF-8 or names a folder without the index does not end the search; the
  // candidates below are tried next.
  if (search.env && json::is_valid_utf8(*search.env)) {
    const fs::path dir(*search.env);
    if (first_dir_with_index({dir})) return dir;
  }
  std::vector<fs::path> candidates;
  if (search.exe_dir) {
    candidates.push_back(*search.exe_dir / "data/chart-configs");
    candidates.push_back(*search.exe_dir / "../../../tavro/data/chart-configs");
    candidates.push_back(*search.exe_dir / "../../tavro/data/chart-configs");
  }
  if (search.cwd) {
    candidates.push_back(*search.cwd / "tavro/data/chart-configs");
    candidates.push_back(*search.cwd / "../tavro/data/chart-configs");
  }
  return first_dir_with_index(candidates);
}

std::optional<fs::path> resolve_chart_config_dir() {
  return resolve_chart_config_dir(ChartDirSearch::from_process());
}

std::optional<MatrixIndex> load_matrix_index(const fs::path& dir) {
  return load_record<MatrixIndex>(dir, kIndexFile, &read_matrix_index);
}

std::optional<MatrixConfig> load_matrix_config(const fs::path& dir, std::string_view id) {
  if (!platform::is_plain_file_name(id)) return std::nullopt;
  return load_record<MatrixConfig>(dir, std::string(id) + ".json", &read_matrix_config);
}

// Forgets only the attempt. A configuration that has loaded stays and still satisfies the first
// check in ensure_matrix_config, so this leads to a new load only after a failed one.
void MatrixConfigSlot::retry_on_open() { tried_calibre.reset(); }

bool ensure_matrix_config(MatrixConfigSlot& slot, std::size_t calibre, const std::optional<MatrixIndex>& index,
                          const MatrixConfigLoader& load) {
  if (slot.config && slot.loaded_calibre == calibre) return false;
  if (slot.tried_calibre == calibre) return false;
  // Noted before the load, so that a failure counts as tried too and the next frame returns at the
  // check above.
  slot.tried_calibre = calibre;
  slot.config.reset();
  slot.loaded_calibre = 0;
  // With three entries, calibre 3 reads configs[2], while 0 and 4 call no loader and leave the
  // slot empty.
  if (index && calibre >= 1 && calibre <= index->configs.size()) slot.config = load(index->configs[calibre - 1]);
  if (slot.config) slot.loaded_calibre = calibre;
  return true;
}

std::optional<MatrixConfig> load_matrix_config_from_disk(const MatrixIndexEntry& entry) {
  auto dir = resolve_chart_config_dir();
  if (!dir) return std::nullopt;
  return load_matrix_config(*dir, entry.id);
}

}  // namespace quarro::charts
