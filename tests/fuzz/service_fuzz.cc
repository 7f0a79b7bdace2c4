// The team service's request handling: the first byte picks a route (the
// identity paths and every business operation), the rest is the request
// body, sent as a signed-in administrator of a workspace set up once.
// Sign-out and password change are left out so that the session lasts.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "business/operations.h"
#include "fuzz_support.h"
#include "service.h"

namespace {

using namespace corvane;
using namespace corvane::teamd;

struct Route {
  std::string method;
  std::string path;
};

struct World {
  std::unique_ptr<Service> service;
  std::string authorization;
  std::vector<Route> routes;
};

World& world() {
  static World* w = [] {
    auto* out = new World;
    std::string dir = (std::filesystem::temp_directory_path() / "corvane-service-fuzz-XXXXXX").string();
    if (::mkdtemp(dir.data()) == nullptr) std::abort();
    auto store = Store::open(dir + "/team.db");
    if (!store) std::abort();
    out->service = std::make_unique<Service>(std::move(*store));
    HttpRequest boot{"POST", "/api/v1/setup/bootstrap",
                     R"({"workspaceName":"模糊测试","displayName":"管理员","username":"admin","password":"Fuzz-Passw0rd!"})",
                     "", "127.0.0.1"};
    const HttpAnswer answer = out->service->handle(boot);
    auto session = parseJson(answer.body);
    if (answer.status != 200 || !session || !(*session)["token"].is_string()) std::abort();
    out->authorization = "Bearer " + (*session)["token"].get<std::string>();
    out->routes = {
        {"GET", "/api/v1/setup/status"},        {"POST", "/api/v1/setup/bootstrap"},
        {"POST", "/api/v1/auth/login"},         {"GET", "/api/v1/auth/me"},
        {"GET", "/api/v1/team/members"},        {"POST", "/api/v1/team/members"},
        {"PATCH", "/api/v1/team/members/role"}, {"PATCH", "/api/v1/team/members/status"},
        {"POST", "/api/v1/team/members/password/reset"},
    };
    for (std::string_view name : business::kOperationNames) {
      out->routes.push_back({"POST", std::string(business::kPathPrefix) + std::string(name)});
    }
    return out;
  }();
  return *w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  World& w = world();
  const Route& route = w.routes[data[0] % w.routes.size()];
  HttpRequest req{route.method, route.path, std::string(fuzz::asText(data + 1, size - 1)),
                  w.authorization, "127.0.0.1"};
  const HttpAnswer answer = w.service->handle(req);
  // Every answer is JSON (or empty for 204), and never a server fault.
  if (answer.status >= 500) std::abort();
  if (!answer.body.empty() && !parseJson(answer.body)) std::abort();
  return 0;
}
