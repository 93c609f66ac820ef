// Scenario deletes and uploads against the stand-in server over real sockets.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "api/requests.hpp"
#include "game/archive.hpp"
#include "support/standin.hpp"
#include "temp_app.hpp"
#include "ui/flows/api_results.hpp"
#include "ui/state/app.hpp"
#include "ui/pages/workbench/workbench_scenarios.hpp"
#include "ui/pages/workbench/workbench_solve.hpp"
#include "ui/flows/request_actions.hpp"

namespace quarro::ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Sends scenario saves and deletes from the page to a local server and checks what arrives there.
// A save or delete only leaves a note on the page; the next frame turns it into a request, and
// later frames take in the answer. Deletes go out one at a time, with further ones waiting in
// delete_queue. The fixture logs the app in with a hosted account, and tests move time on by
// calling frame() or frames_until().
class ScenarioSyncTest : public TempAppTest {
 protected:
  void SetUp() override {
    // The server starts before anything else because its address and tokens go into the app's
    // configuration below.
    ASSERT_TRUE(server_.start(0)) << server_.error();
    TempAppTest::SetUp();
    app_->config.law_confirmed = true;
    app_->config.server = "custom";
    app_->config.custom_http = server_.base_url();
    app_->config.token = api::TokenSave{server_.issue_token("supabase"), "supabase", "u-1", server_.add_refresh_token()};
  }
  void TearDown() override {
    // The reverse of the set-up: the app goes first, while the server it may still be talking to
    // is running.
    TempAppTest::TearDown();
    server_.stop();
  }
  // One frame's worth of the update for this page: answers in, then the scenario step.
  void frame() {
    drain_api_results(*app_);
    sync_workbench_scenarios(*app_);
  }
  // Runs a frame before each check, so done() is first asked after at least one frame. Returns
  // false when the limit passes.
  template <class F>
  bool frames_until(F done, std::chrono::seconds limit = 10s) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      frame();
      if (done()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  std::size_t requests(const std::string& method, const std::string& prefix) const {
    std::size_t n = 0;
    // Adds 1 for each request whose method is equal and whose path begins with the prefix; rfind
    // from position 0 can match only at the start.
    for (const auto& r : server_.http_requests()) n += r.method == method && r.path.rfind(prefix, 0) == 0;
    return n;
  }
  void save(const std::string& name) {
    app_->workbench.scenario_name = name;
    save_scenario(app_->workbench, solver_dir(), 1700000000);
    // A failed assertion here leaves only this helper; the calling test goes on, marked as failed.
    ASSERT_FALSE(app_->workbench.message) << *app_->workbench.message;
  }

  standin::StandinServer server_;
};

TEST_F(ScenarioSyncTest, ASavedScenarioGoesUpAsOneItem) {
  save("spot1");
  frame();
  ASSERT_TRUE(frames_until([&] { return !server_.sync_items("scenario").empty(); }));
  auto items = server_.sync_items("scenario");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].key, "spot1");
  // The time given to save_scenario travels with the item; it is not the time of the upload.
  EXPECT_EQ(items[0].saved_at, 1700000000u);
  EXPECT_FALSE(app_->workbench.pending_upload) << "the slot lives for one frame";
}

TEST_F(ScenarioSyncTest, TwoQuickDeletesBothReachTheServerAndNeitherComesBack) {
  for (const char* name : {"a", "b", "c"}) {
    save(name);
    frame();
    // The page has a single upload slot, so each save is sent and answered before the next one is
    // made.
    ASSERT_TRUE(frames_until([&] { return !app_->pending_kinds.count(api::ApiKind::SyncScenarioUp); }));
  }
  ASSERT_TRUE(frames_until([&] { return server_.sync_items("scenario").size() == 3; }));
  // A slow server keeps the first delete in flight while the second is asked for.
  server_.set_delay("DELETE", "/api/v1/user_data/scenario/a", 400ms);
  refresh_scenarios(app_->workbench, solver_dir());
  delete_scenario(app_->workbench, 0);  // a
  frame();
  ASSERT_TRUE(app_->pending_kinds.count(api::ApiKind::SyncScenarioDel));
  // Index 0 again, but now it is b: the first delete took a out of the list, leaving b and c.
  delete_scenario(app_->workbench, 0);  // b, while a is in flight
  frame();
  // With a delete in flight, b waits in the queue instead of being sent or replacing a.
  EXPECT_EQ(app_->workbench.delete_queue.size(), 1u);
  // Both conditions are needed: two requests seen, and the last one answered, so that the server's
  // items are final when read.
  ASSERT_TRUE(frames_until([&] {
    return requests("DELETE", "/api/v1/user_data/scenario/") == 2 && !app_->pending_kinds.count(api::ApiKind::SyncScenarioDel);
  }));
  auto left = server_.sync_items("scenario");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].key, "c");

  // A pull that still lists them (another device, or an answer on its way) writes neither back.
  for (const char* name : {"a", "b"}) server_.put_sync_item("scenario", {name, 1800000000, R"({"spec":["river",0.5,1.0,2,25,5000,200000,42,true],"range_pct":[]})"});
  // The new name d shows when the pull has been applied. Only then does the absence of a and b
  // mean anything. Their time is later than that of the deleted copies, so being newer must not
  // bring them back.
  server_.put_sync_item("scenario", {"d", 1800000000, R"({"spec":["river",0.5,1.0,2,25,5000,200000,42,true],"range_pct":[]})"});
  start_tracked(*app_, api::ApiKind::SyncScenariosPull, [&](const api::ApiAuth& auth) {
    return api::spawn_user_data_pull(app_->api_tx, api::ApiKind::SyncScenariosPull, auth, "scenario", 200);
  });
  ASSERT_TRUE(frames_until([&] { return fs::exists(*solver_dir() / "d.json"); }));
  EXPECT_FALSE(fs::exists(*solver_dir() / "a.json"));
  EXPECT_FALSE(fs::exists(*solver_dir() / "b.json"));
  EXPECT_TRUE(app_->scenarios_stale);
}

TEST_F(ScenarioSyncTest, WithoutAHostedLoginNothingIsSent) {
  // Only the kind of login changes; the token itself is still there.
  app_->config.token->kind = "guest";
  save("g");
  refresh_scenarios(app_->workbench, solver_dir());
  delete_scenario(app_->workbench, 0);
  frame();
  // Gives a request sent by mistake time to arrive before the counts are checked.
  std::this_thread::sleep_for(200ms);
  frame();
  EXPECT_EQ(requests("POST", "/api/v1/user_data/"), 0u);
  EXPECT_EQ(requests("DELETE", "/api/v1/user_data/"), 0u);
  // Queue and slot are emptied although nothing was sent, so this delete is not left waiting for a
  // later login.
  EXPECT_TRUE(app_->workbench.delete_queue.empty());
  EXPECT_FALSE(app_->workbench.pending_delete);
}

}  // namespace
}  // namespace quarro::ui
