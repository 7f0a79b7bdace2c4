/*
 * Checks and copies application bundles by running platform tools in sequence. command() turns a
 * tool that cannot start, is stopped or exits non-zero into an error; verifyApp() uses it for the
 * signature and the assessment, then compares the bundle's version and inspects its executable,
 * returning at the first failure.
 */
#include "updater/verify.h"

#include "updater/child.h"
#include "updater/executable.h"
#include "updater/files.h"

namespace corvane::updater {
namespace {

std::string trimSpace(std::string_view s) {
  const char* ws = " \t\r\n\v\f";
  auto b = s.find_first_not_of(ws);
  // Blank input has no first character to keep, and substr would throw if given npos as its start.
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(ws);
  return std::string(s.substr(b, e - b + 1));
}

}  // namespace

Result<void> command(const Context& ctx, const std::string& tool,
                     const std::vector<std::string>& args) {
  // Merged output puts what the tool wrote to stderr into the error message too.
  auto run = runTool(ctx, tool, args, ToolOutput::kMerged);
  if (!run) {
    // Nothing was captured; the reason it did not start is the best output.
    return fail(Error::wrap("更新校验失败：" + tool + " " + trimSpace(run.error().text()),
                            run.error()));
  }
  if (run->stopped || !run->exit.success()) {
    return fail(Error::plain("更新校验失败：" + tool + " " + trimSpace(run->output)));
  }
  return {};
}

Result<void> verifyApp(const Context& ctx, const Settings& settings, const std::string& app,
                       const std::string& version) {
  if (auto r = command(ctx, settings.tools.codesign,
                       {"--verify", "--deep", "--strict", "--all-architectures", "-R",
                        "=" + appRequirement(settings), app});
      !r) {
    return r;
  }
  if (auto r = command(ctx, settings.tools.spctl, {"--assess", "--type", "execute", app}); !r) {
    return r;
  }
  // Only stdout is captured, so a warning on stderr cannot spoil the comparison; trimming removes
  // the newline after the value.
  auto plist = runTool(ctx, settings.tools.plistBuddy,
                       {"-c", "Print :CFBundleShortVersionString", joinPath(app, "Contents/Info.plist")},
                       ToolOutput::kStdoutOnly);
  if (!plist || plist->stopped || !plist->exit.success() || trimSpace(plist->output) != version) {
    return fail(Error::plain("安装包版本与发布清单不一致"));
  }
  return verifyAppExecutable(joinPath(app, "Contents/MacOS/Corvane"));
}

Result<void> copyApplication(const Context& ctx, const Settings& settings,
                             const std::string& source, const std::string& destination) {
  return command(ctx, settings.tools.ditto, {source, destination});
}

}  // namespace corvane::updater
