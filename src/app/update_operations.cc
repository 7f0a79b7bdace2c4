/*
 * Connects the update operations of the interface to the update manager. The handlers that need
 * the manager share one lazy holder, which runs the factory on the first such call; they then
 * encode the manager's status as the answer or pass its error on.
 */
#include "app/update_operations.h"

#include <mutex>

#include "updater/installer.h"

namespace corvane::app {

using updater::Manager;
using updater::Preferences;
using updater::StatusResult;
namespace {

// Created once, on first use; the creation error is kept for good.
struct LazyManager {
  ManagerFactory factory;
  std::once_flag once;
  std::shared_ptr<Manager> manager;
  std::optional<Error> error;

  // Callers that arrive together wait in call_once until manager or error is set; later calls only
  // read them, so no further lock is needed. An exception from the factory leaves the flag unset,
  // and the next call tries again.
  Result<std::shared_ptr<Manager>> get() {
    std::call_once(once, [this] {
      auto m = factory();
      if (m) {
        manager = *m;
      } else {
        error = m.error();
      }
    });
    if (error) return fail(*error);
    return manager;
  }
};

Result<Json> statusAnswer(const StatusResult& r) {
  // An error wins: the status that came with it is dropped.
  if (r.error) return fail(*r.error);
  return encode(r.status);
}

}  // namespace

void registerUpdateOperations(OperationTable& table, std::function<Context()> windowContext,
                              std::vector<std::string> args, std::function<void()> quit,
                              ManagerFactory factory, std::string currentVersion) {
  // A once_flag can be neither copied nor moved, so the handlers share the holder through a
  // pointer.
  auto lazy = std::make_shared<LazyManager>();
  lazy->factory = std::move(factory);

  table.add("GetUpdateStatus", [lazy](const std::optional<Json>&) -> Result<Json> {
    auto m = lazy->get();
    if (!m) return fail(m.error());
    return encode((*m)->TakeStatus());
  });
  table.add("CheckForUpdate", [lazy, windowContext](const std::optional<Json>&) -> Result<Json> {
    auto m = lazy->get();
    if (!m) return fail(m.error());
    return statusAnswer((*m)->Check(windowContext()));
  });
  table.add("DownloadUpdate", [lazy, windowContext](const std::optional<Json>&) -> Result<Json> {
    auto m = lazy->get();
    if (!m) return fail(m.error());
    return statusAnswer((*m)->Download(windowContext()));
  });
  table.add("SaveUpdatePreferences", [lazy](const std::optional<Json>& arg) -> Result<Json> {
    auto m = lazy->get();
    if (!m) return fail(m.error());
    // A missing argument decodes to default Preferences, which are then saved like given ones.
    auto prefs = recordArgument<Preferences>(arg);
    if (!prefs) return fail(prefs.error());
    return statusAnswer((*m)->SetPreferences(*prefs));
  });
  table.add("InstallUpdate", [lazy, windowContext, quit](const std::optional<Json>&) -> Result<Json> {
    auto m = lazy->get();
    if (!m) return fail(m.error());
    if (auto r = (*m)->Install(windowContext()); !r) return fail(r.error());
    // Reached only after Install succeeded. An empty quit is allowed, and the answer is returned
    // after quit comes back.
    if (quit) quit();
    return Json(nullptr);
  });
  table.add("AcknowledgeUpdateLaunch",
            [args = std::move(args), version = std::move(currentVersion)](
                const std::optional<Json>&) -> Result<Json> {
              updater::AcknowledgeLaunch(args, version);
              return Json(nullptr);
            });
}

}  // namespace corvane::app
