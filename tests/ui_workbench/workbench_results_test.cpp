// The results card's rules, the node lock's two fills, and the CSV export with the dialog
// answered by the test.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/save_dialog.hpp"
#include "temp_app.hpp"
#include "ui/state/app.hpp"
#include "ui/pages/workbench/workbench_export.hpp"
#include "ui/pages/workbench/workbench_logic.hpp"
#include "workbench.hpp"

namespace quarro::ui {
namespace {

namespace fs = std::filesystem;

// Covers what happens once a solve has a result: its labels and colours, copying it into the lock
// rows, and saving it as CSV. An export runs in two steps: export_result_csv opens a dialog
// through the starter it is given and polls it once, and poll_export_csv asks again until there is
// an answer, then writes the file and shows a toast. The fake dialogs replace that starter, while
// the last tests run real child processes through a POSIX shell.
TEST(WorkbenchResults, ActionLabels) {
  WorkbenchUiSpec spec;  // bet1 0.5, bet2 1.0
  struct Case {
    const char* action;
    const char* label;
  };
  // Names match by exact case, and an unknown one comes back unchanged. For a raise, whatever
  // follows the word is put after the sign, so a bare Raise ends with the sign alone.
  const Case cases[] = {
      {"Check", "过牌"},   {"Bet1", "下注 50% 池"}, {"Bet2", "下注 100% 池"}, {"Fold", "弃牌"},
      {"Call", "跟注"},    {"Raise2", "加注×2"},    {"Raise", "加注×"},        {"raise", "raise"},
      {"check", "check"}, {"", ""},                 {"AllIn", "AllIn"},
  };
  for (const Case& c : cases) EXPECT_EQ(action_label(c.action, spec), c.label) << c.action;
  // The percent comes from the spec that is passed in, not from the action's name.
  spec.bet1 = 0.33;
  EXPECT_EQ(action_label("Bet1", spec), "下注 33% 池");

  solve::WorkbenchResult result;
  EXPECT_TRUE(result_headers(result, WorkbenchUiSpec{}).empty()) << "no rows: only 桶 and EV";
  result.rows.push_back({{{"Check", 0.5}, {"Bet1", 0.25}, {"Bet2", 0.25}}, 0, 0.0});
  EXPECT_EQ(result_headers(result, WorkbenchUiSpec{}), (std::vector<std::string>{"过牌", "下注 50% 池", "下注 100% 池"}));
}

TEST(WorkbenchResults, HeatColoursAndTexts) {
  struct Case {
    double freq;
    std::uint32_t fill;
    std::uint32_t text;
  };
  // This ramp starts at the empty colour: halfway between (28, 35, 46) and (52, 211, 153) is (40,
  // 123, 99.5), with the half cut. The text turns dark only above 0.55; at 0.55 itself it is still
  // light.
  const Case cases[] = {
      {0.0, 0x1C232E, 0xE8EDF2},
      {0.5, (40u << 16) | (123u << 8) | 99u, 0xE8EDF2},
      {0.55, heat_fill(0.55), 0xE8EDF2},
      {0.6, heat_fill(0.6), 0x0B0F14},
      {1.0, 0x34D399, 0x0B0F14},
      {1.7, 0x34D399, 0x0B0F14},  // held to 1
      {-0.2, 0x1C232E, 0xE8EDF2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(heat_fill(c.freq), c.fill) << c.freq;
    EXPECT_EQ(heat_text_colour(c.freq), c.text) << c.freq;
  }
  EXPECT_EQ(heat_text(0.5), "50%");
  // Zero counts as a gain: it gets the plus sign and the green colour.
  EXPECT_EQ(ev_text(0.0), "+0.00bb");
  EXPECT_EQ(ev_colour(0.0), 0x34D399u);
  EXPECT_EQ(ev_text(-1.234), "-1.23bb");
  EXPECT_EQ(ev_colour(-1.234), 0xEF4444u);
  EXPECT_EQ(exploitability_colour(0.95), 0x34D399u);
  EXPECT_EQ(exploitability_colour(1.0), 0xF5B74Eu);
  EXPECT_EQ(exploitability_text(0.95), "可利用度 0.95bb");
  EXPECT_EQ(seconds_text(12.34), "· 耗时 12.3s");
}

solve::WorkbenchResult sample_result(std::uint64_t buckets) {
  solve::WorkbenchResult r;
  r.version = "wb-river2-esdcfr-000000000000";
  // Each bucket gets different numbers, so a mixed-up row shows: bucket 1 has 0.6, 0.25, 0.15 and
  // an EV of -0.234. In high buckets the values leave 0..1 (bucket 24 has 2.9 for Check), so these
  // rows are only for copying and export.
  for (std::uint64_t b = 0; b < buckets; ++b)
    r.rows.push_back({{{"Check", 0.5 + 0.1 * b}, {"Bet1", 0.25}, {"Bet2", 0.25 - 0.1 * b}}, b, -1.234 + b});
  return r;
}

TEST(WorkbenchLock, RowsFollowTheBucketsAndTheResult) {
  WorkbenchPage page;
  resize_lock_rows(page.lock_rows, 25);
  ASSERT_EQ(page.lock_rows.size(), 25u);
  EXPECT_EQ(page.lock_rows[24], (std::array<double, 3>{1.0 / 3, 1.0 / 3, 1.0 / 3}));
  page.lock_rows[3] = {1, 0, 0};
  // Going to 8 drops the rows from 8 on, and going to 10 adds two new ones. The old values of
  // dropped rows are not kept anywhere.
  resize_lock_rows(page.lock_rows, 8);
  resize_lock_rows(page.lock_rows, 10);
  EXPECT_EQ(page.lock_rows[3], (std::array<double, 3>{1, 0, 0})) << "kept rows keep their values";
  EXPECT_EQ(page.lock_rows[9], (std::array<double, 3>{1.0 / 3, 1.0 / 3, 1.0 / 3})) << "rows that come back start even";

  lock_current_result(page);
  EXPECT_EQ(page.message, kNoResultToLock);

  page.message.reset();
  page.last_result = sample_result(25);
  page.last_result->rows[2].actions.pop_back();  // a row without three actions is left alone
  // More rows than the result has buckets, to see that those past its end are left as they were.
  resize_lock_rows(page.lock_rows, 30);
  lock_uniform(page.lock_rows);
  page.lock_rows[2] = {0.9, 0.1, 0.0};
  lock_current_result(page);
  EXPECT_FALSE(page.message);
  EXPECT_EQ(page.lock_rows[0], (std::array<double, 3>{0.5, 0.25, 0.25}));
  EXPECT_EQ(page.lock_rows[2], (std::array<double, 3>{0.9, 0.1, 0.0}));
  // The copy neither limits nor normalises: 2.9 arrives unchanged.
  EXPECT_EQ(page.lock_rows[24][0], 0.5 + 0.1 * 24);
  for (std::size_t i = 25; i < 30; ++i)
    EXPECT_EQ(page.lock_rows[i], (std::array<double, 3>{1.0 / 3, 1.0 / 3, 1.0 / 3})) << i;
}

using ExportTest = TempAppTest;

std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A dialog that answers with `answer` at once.
platform::SaveDialogStarter answers(platform::SaveDialogResult answer, platform::SaveDialogRequest* asked = nullptr) {
  return [answer, asked](const platform::SaveDialogRequest& r) {
    // The request is copied out through the caller's pointer, so that variable must still exist
    // when the starter runs.
    if (asked) *asked = r;
    return platform::answered_save_dialog(answer);
  };
}

TEST_F(ExportTest, WritesTheEngineCsvByteForByte) {
  app_->workbench.last_result = sample_result(2);
  const fs::path target = dir_ / "out.csv";
  platform::SaveDialogRequest asked;
  export_result_csv(*app_, answers(std::optional<fs::path>(target), &asked));
  EXPECT_FALSE(app_->workbench.export_dialog) << "an answered dialog is taken at once";
  EXPECT_EQ(asked.title, "导出解算结果 CSV");
  EXPECT_EQ(asked.suggested_name, "workbench-result.csv");
  EXPECT_EQ(asked.filter_name, "CSV 文件");
  EXPECT_EQ(asked.extension, "csv");
  // The stored file catches a change in the CSV format itself. The next check only ties the export
  // to result_csv and would still pass if both changed together.
  EXPECT_EQ(read_bytes(target), read_bytes(fs::path(WORKBENCH_TEST_DATA) / "result.csv"));
  EXPECT_EQ(read_bytes(target), solve::result_csv(*app_->workbench.last_result));
  EXPECT_EQ(last_toast(), "已导出:" + target.string());
  EXPECT_EQ(app_->toasts.back().colour, 0x34D399u);
}

TEST_F(ExportTest, CancelWritesNothingAndFailuresAreToasts) {
  app_->workbench.last_result = sample_result(2);
  // Cancelling is a successful answer without a path, which is different from an error: no toast
  // and no file.
  export_result_csv(*app_, answers(std::optional<fs::path>{}));
  EXPECT_TRUE(app_->toasts.empty());
  EXPECT_TRUE(fs::is_empty(dir_));

  // The parent folder does not exist, so the write itself fails after a path was chosen.
  export_result_csv(*app_, answers(std::optional<fs::path>(dir_ / "missing" / "out.csv")));
  EXPECT_EQ(last_toast().rfind("导出失败:", 0), 0u) << last_toast();
  EXPECT_EQ(app_->toasts.back().colour, 0xEF4444u);
  EXPECT_TRUE(app_->workbench.last_result) << "the result stays for another try";

  // An error from the dialog takes the same route to a toast as a failed write.
  export_result_csv(*app_, answers(make_error("找不到保存对话框程序 zenity")));
  EXPECT_EQ(last_toast(), "导出失败:找不到保存对话框程序 zenity");
  EXPECT_FALSE(app_->workbench.export_dialog);
}

// A dialog the user answers after `frames` polls; it counts the polls.
class SlowDialog : public platform::SaveDialog {
 public:
  // The count lives outside the dialog, because the page drops the dialog once it has answered and
  // the test reads the count after that.
  SlowDialog(int frames, platform::SaveDialogResult answer, int* polls)
      : left_(frames), answer_(std::move(answer)), polls_(polls) {}
  std::optional<platform::SaveDialogResult> poll() override {
    ++*polls_;
    // The old value is compared, so 3 gives three polls without an answer and the fourth one
    // answers.
    if (left_-- > 0) return std::nullopt;
    return answer_;
  }

 private:
  int left_;
  platform::SaveDialogResult answer_;
  int* polls_;
};

TEST_F(ExportTest, TheOpenDialogIsPolledAndTheFirstResultIsWritten) {
  WorkbenchPage& page = app_->workbench;
  page.last_result = sample_result(2);
  // Taken before the result is replaced below; the file must match this text, not the newer
  // result.
  const std::string first_csv = solve::result_csv(*page.last_result);
  const fs::path target = dir_ / "slow.csv";
  int polls = 0;
  int opened = 0;
  auto slow = [&](const platform::SaveDialogRequest&) -> std::unique_ptr<platform::SaveDialog> {
    ++opened;
    return std::make_unique<SlowDialog>(3, std::optional<fs::path>(target), &polls);
  };
  export_result_csv(*app_, slow);
  ASSERT_TRUE(page.export_dialog);
  // A new result while the dialog is open, and a second click: neither changes the export.
  page.last_result = sample_result(3);
  export_result_csv(*app_, slow);
  EXPECT_EQ(opened, 1) << "one dialog at a time";
  EXPECT_FALSE(poll_export_csv(*app_));
  EXPECT_FALSE(poll_export_csv(*app_));
  EXPECT_FALSE(fs::exists(target)) << "nothing is written before the user has chosen";
  EXPECT_TRUE(poll_export_csv(*app_));
  EXPECT_FALSE(page.export_dialog);
  EXPECT_EQ(read_bytes(target), first_csv);
  EXPECT_EQ(last_toast(), "已导出:" + target.string());
  EXPECT_FALSE(poll_export_csv(*app_)) << "the answer is taken once";
  // One poll when the dialog was opened and three from poll_export_csv. The second click did not
  // poll, and the last call had no dialog left to ask.
  EXPECT_EQ(polls, 4);
}

// The desktop's dialog as a child process: here a small script in zenity's place.
struct CommandCase {
  const char* name;
  const char* script;  // stands for the dialog; $1 is the folder
  bool ok;
  const char* path;  // under the folder; "" = cancelled
};
// GoogleTest finds this function by its name and prints the case's name in messages instead of raw
// bytes.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class SaveDialogCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(SaveDialogCommand, AnswersWithoutBlocking) {
  const CommandCase& c = GetParam();
  // mkdtemp writes the final name over the X characters, so this has to be a writable array and
  // not a pointer to a literal.
  char tmpl[] = "/tmp/quarro-dialog-XXXXXX";
  const fs::path dir = ::mkdtemp(tmpl);
  const fs::path gate = dir / "go";
  // The script waits until the test has polled at least once: the first poll cannot have an answer.
  const std::string script = std::string("while [ ! -e '") + gate.string() + "' ]; do sleep 0.01; done; " + c.script;
  // After the script, sh takes the next argument as $0 and the one after it as $1, so the folder
  // needs the extra "sh" in front of it.
  auto dialog = platform::start_save_dialog_command({"sh", "-c", script, "sh", dir.string()});
  ASSERT_TRUE(dialog);
  EXPECT_FALSE(dialog->poll());
  // Creating the file lets the script go on.
  std::ofstream(gate).put('1');
  std::optional<platform::SaveDialogResult> answer;
  // At most 500 waits of 10 ms, about five seconds, so a dialog that never answers fails the test
  // instead of hanging it.
  for (int i = 0; i < 500 && !answer; ++i) {
    answer = dialog->poll();
    if (!answer) ::usleep(10000);
  }
  ASSERT_TRUE(answer) << "the dialog never answered";
  EXPECT_EQ(static_cast<bool>(*answer), c.ok);
  if (c.ok) {
    if (*c.path) {
      ASSERT_TRUE(**answer);
      // The three stars open the poll's optional, then the result, then the optional path. The
      // newline the script prints must be gone, while the space in the name stays.
      EXPECT_EQ(***answer, dir / c.path);
    } else {
      EXPECT_FALSE(**answer);
    }
  }
  EXPECT_EQ(static_cast<bool>(*dialog->poll()), static_cast<bool>(*answer)) << "a later poll gives the same answer";
  fs::remove_all(dir);
}

// Exit code 1, or 0 without output, is a cancel. Any output of a program that ends with 3 is
// dropped and the answer is an error. The lambda's names become part of the test names, so they
// may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Exits, SaveDialogCommand,
    ::testing::Values(CommandCase{"Chosen", "printf '%s\\n' \"$1/out file.csv\"", true, "out file.csv"},
                      CommandCase{"Cancelled", "exit 1", true, ""},
                      CommandCase{"ChosenNothing", "exit 0", true, ""},
                      CommandCase{"Crashed", "echo half; exit 3", false, ""}),
    [](const ::testing::TestParamInfo<CommandCase>& i) { return std::string(i.param.name); });

TEST(SaveDialog, DroppingAnOpenDialogEndsIt) {
  char tmpl[] = "/tmp/quarro-dialog-XXXXXX";
  const fs::path dir = ::mkdtemp(tmpl);
  const fs::path pidfile = dir / "pid";
  // The exec keeps the process id, so the number written by the shell is also that of the sleep
  // that replaces it.
  auto dialog = platform::start_save_dialog_command(
      {"sh", "-c", "echo $$ > \"$1\"; exec sleep 30", "sh", pidfile.string()});
  // The shell creates the file before it writes the number, so existence alone is not enough to
  // wait for.
  for (int i = 0; i < 500 && !(fs::exists(pidfile) && fs::file_size(pidfile) > 0); ++i) ::usleep(10000);
  std::ifstream in(pidfile);
  pid_t pid = 0;
  in >> pid;
  // Must be checked before the kill below: a pid of 0 would mean the test's own process group.
  ASSERT_GT(pid, 0);
  EXPECT_FALSE(dialog->poll());
  dialog.reset();
  // Signal 0 sends nothing and only asks whether the process exists. A child that had ended but
  // was not yet waited for would still be found, so a failure here proves both.
  EXPECT_NE(::kill(pid, 0), 0) << "the child was ended and reaped";
  fs::remove_all(dir);
}

TEST(SaveDialog, AProgramThatCannotStartIsAnError) {
  // A failed start still gives a dialog object; the error arrives as the answer to the first poll.
  auto dialog = platform::start_save_dialog_command({"/nonexistent/zenity-x"});
  auto answer = dialog->poll();
  ASSERT_TRUE(answer);
  EXPECT_FALSE(*answer);
}

TEST(SaveDialog, ArgumentVector) {
  // Each option is one element of the vector, so the spaces in the title and the filter need no
  // quoting. The extension csv becomes the pattern *.csv after the filter's name.
  auto argv = platform::save_dialog_argv({"导出解算结果 CSV", "workbench-result.csv", "CSV 文件", "csv"});
  EXPECT_EQ(argv, (std::vector<std::string>{"zenity", "--file-selection", "--save", "--confirm-overwrite",
                                            "--title=导出解算结果 CSV", "--filename=workbench-result.csv",
                                            "--file-filter=CSV 文件 | *.csv"}));
}

}  // namespace
}  // namespace quarro::ui
