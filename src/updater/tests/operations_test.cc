/*
 * Invokes the update operations by name with JSON text and checks how they share one Manager.
 * bindOperations registers them with a factory that the first operation needing a manager calls;
 * its result, a manager or an error, then serves the later calls. Bound keeps the table together
 * with the counters that show how often the factory and the quit callback ran.
 */
#include "app/update_operations.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/error_matchers.h"
#include "test_support.h"

namespace corvane::updater {
namespace {

using corvane::testing::FailsWithText;

using testing::TempDir;

// The registered callbacks hold a reference to this object, so it must outlive the calls into its
// table. The counters are atomic because threads may invoke operations at the same time.
struct Bound {
  app::OperationTable table;
  std::atomic<int> created{0};
  std::atomic<int> quits{0};
};

// The factory runs after this function has returned, so it captures its settings by value and b
// alone by reference.
void bindOperations(Bound& b, const std::string& prefsPath, bool failCreation, std::string notice = "") {
  Settings s;
  s.currentVersion = "0.3.1";
  s.origin = "https://127.0.0.1:1";
  registerUpdateOperations(
      b.table, [] { return Context::background(); }, {}, [&b] { ++b.quits; },
      [&b, s, prefsPath, failCreation, notice]() -> Result<std::shared_ptr<Manager>> {
        ++b.created;
        // Widens the window in which the other threads arrive while the first creation is still
        // running. Without it, a faulty double creation could go unnoticed.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (failCreation) return fail(Error::plain("更新设置文件损坏，请检查updates.json"));
        auto m = Manager::create(s, prefsPath);
        if (m) (*m)->setNotice(notice);
        return m;
      },
      "0.3.1");
}

TEST(UpdateOperations, ManagerIsCreatedOnceUnderConcurrentFirstUse) {
  TempDir dir;
  Bound b;
  bindOperations(b, dir / "updates.json", false);
  EXPECT_EQ(b.created, 0) << "created lazily";
  std::vector<std::thread> threads;
  std::atomic<int> answered{0};
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      auto r = b.table.invoke("GetUpdateStatus", "");
      if (r && (*r)["phase"] == "idle") ++answered;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(b.created, 1);
  // Callers arriving during the creation get the finished manager's status, not an error.
  EXPECT_EQ(answered, 8);

  auto saved = b.table.invoke("SaveUpdatePreferences", R"({"autoCheck":false,"autoDownload":true})");
  ASSERT_TRUE(saved.has_value()) << saved.error().text();
  EXPECT_EQ((*saved)["preferences"].dump(), R"({"autoCheck":false,"autoDownload":true})");
  // The encoded status keeps its field order, with currentVersion first.
  EXPECT_EQ(saved->begin().key(), "currentVersion");

  auto install = b.table.invoke("InstallUpdate", "");
  EXPECT_THAT(install, FailsWithText("更新包尚未校验完成"));
  // A refused install must not close the application.
  EXPECT_EQ(b.quits, 0);
}

// A rolled-back update is explained by the first status read, not again.
TEST(UpdateOperations, NoticeOfARollbackIsToldOnce) {
  TempDir dir;
  Bound b;
  bindOperations(b, dir / "updates.json", false, "更新失败，已恢复原版本：新程序提前退出：exit status 3");
  auto first = b.table.invoke("GetUpdateStatus", "");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ((*first)["notice"], "更新失败，已恢复原版本：新程序提前退出：exit status 3");
  EXPECT_EQ((*first)["phase"], "idle");
  auto saved = b.table.invoke("SaveUpdatePreferences", R"({"autoCheck":false,"autoDownload":false})");
  ASSERT_TRUE(saved.has_value());
  // Reading the status used up the notice, so the status returned by saving no longer has it.
  EXPECT_EQ((*saved)["notice"], "");
  auto second = b.table.invoke("GetUpdateStatus", "");
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ((*second)["notice"], "");
}

TEST(UpdateOperations, CreationErrorIsKeptForGood) {
  Bound b;
  bindOperations(b, "", true);
  // GetUpdateStatus comes first and last, to show that the stored error outlives the calls in
  // between.
  for (const char* op : {"GetUpdateStatus", "CheckForUpdate", "DownloadUpdate", "SaveUpdatePreferences",
                         "InstallUpdate", "GetUpdateStatus"}) {
    SCOPED_TRACE(op);
    auto r = b.table.invoke(op, "");
    EXPECT_THAT(r, FailsWithText("更新设置文件损坏，请检查updates.json"));
  }
  // Six calls, one creation: the failure is kept and not tried again.
  EXPECT_EQ(b.created, 1);
  // The receipt needs no manager.
  auto ack = b.table.invoke("AcknowledgeUpdateLaunch", "");
  ASSERT_TRUE(ack.has_value());
  EXPECT_TRUE(ack->is_null());
}

}  // namespace
}  // namespace corvane::updater
