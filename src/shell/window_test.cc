// The window's bridge script, run in Node against a stand-in for WebKit's
// script message handler: operation names stay data, replies are parsed as
// JSON (never evaluated), results resolve and errors reject with the text.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/json.h"
#include "shell/window.h"

namespace corvane::shell {
namespace {

std::string runNode(const std::string& script, const std::string& harness) {
  const auto dir = std::filesystem::temp_directory_path() / ("corvane-window-bridge-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "bridge.js") << script;
  std::ofstream(dir / "harness.js") << harness;
  const std::string cmd =
      "/usr/bin/node " + (dir / "harness.js").string() + " " + (dir / "bridge.js").string() + " 2>&1";
  std::string output;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
    pclose(p);
  }
  std::filesystem::remove_all(dir);
  return output;
}

TEST(WindowBridge, NamesAreDataAndRepliesAreNeverCode) {
  if (access("/usr/bin/node", X_OK) != 0) GTEST_SKIP() << "node is not installed";
  const std::string hostile = "X'); globalThis.pwned = true; ('";
  const std::string script = windowBridgeScript({"Echo", "Fail", hostile});
  // The handler answers like the shell: a JSON text with ok/result or ok/error.
  // The echo result is a string that is valid JavaScript; it must come back
  // as that string, not run.
  const std::string harness = R"JS(
const fs = require('fs');
const sent = [];
globalThis.window = { webkit: { messageHandlers: { corvane: { postMessage: async (m) => {
  sent.push(m);
  const [op, arg] = [m.slice(0, m.indexOf('\n')), m.slice(m.indexOf('\n') + 1)];
  if (op === 'Echo') return JSON.stringify({ ok: true, result: arg === '' ? 'globalThis.pwned = true' : JSON.parse(arg) });
  return JSON.stringify({ ok: false, error: '[CV_FORBIDDEN]' });
} } } } };
new Function(fs.readFileSync(process.argv[2], 'utf8'))();
(async () => {
  const out = { names: Object.keys(window.corvane).sort() };
  out.code = await window.corvane.Echo();
  out.record = await window.corvane.Echo({ a: '<b>' });
  try { await window.corvane.Fail(); } catch (e) { out.fail = e; }
  out.frozen = Object.isFrozen(window.corvane);
  out.pwned = globalThis.pwned === true;
  out.sent = sent;
  console.log(JSON.stringify(out));
})().catch((e) => console.log(JSON.stringify({ crashed: String(e) })));
)JS";
  const std::string output = runNode(script, harness);
  auto j = Json::parse(output, nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << output;
  EXPECT_EQ(j["names"], (Json{"Echo", "Fail", hostile}));
  EXPECT_EQ(j["code"], "globalThis.pwned = true");
  EXPECT_EQ(j["record"], (Json{{"a", "<b>"}}));
  EXPECT_EQ(j["fail"], "[CV_FORBIDDEN]");
  EXPECT_EQ(j["frozen"], true);
  EXPECT_EQ(j["pwned"], false);
  EXPECT_EQ(j["sent"], (Json{"Echo\n", "Echo\n{\"a\":\"<b>\"}", "Fail\n"}));
}

}  // namespace
}  // namespace corvane::shell
