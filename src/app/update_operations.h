// The six update operations of the interface, bound onto the application's
// operation table.
//
// The manager is created on the first update operation, once; when that
// fails the error is kept for good and every operation that needs the
// manager returns it (no retry). AcknowledgeUpdateLaunch needs no manager.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/operations.h"
#include "core/context.h"
#include "updater/manager.h"

namespace corvane::app {

using ManagerFactory = std::function<Result<std::shared_ptr<updater::Manager>>()>;

// Registers GetUpdateStatus, CheckForUpdate, DownloadUpdate,
// SaveUpdatePreferences, InstallUpdate and AcknowledgeUpdateLaunch.
//   windowContext: the window's context at the time of the call (requests
//     and tools end with the window);
//   args: the command-line arguments after the program path;
//   quit: asks the window shell to quit; called after a successful install;
//   factory: makes the manager (updater::Manager::New in the product);
//   currentVersion: this build's version (updater::buildVersion()).
void registerUpdateOperations(OperationTable& table, std::function<Context()> windowContext,
                              std::vector<std::string> args, std::function<void()> quit,
                              ManagerFactory factory, std::string currentVersion);

}  // namespace corvane::app
