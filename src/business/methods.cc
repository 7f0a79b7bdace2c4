// The operation methods, one per catalogue row: each is one call() with the
// operation's wire name and its input.
#include "business/client.h"

namespace corvane::business {

namespace {

// The input of every operation that reads one thing by its identifier.
Json idInput(const std::string& id) {
  Json j = Json::object();
  j["id"] = id;
  return j;
}

}  // namespace

#define CORVANE_METHOD_None(bound, wire, out, in)                                   \
  Result<out> Client::bound(const Context& ctx, const std::string& token) const { \
    return call<out>(ctx, token, wire, std::nullopt);                              \
  }
#define CORVANE_METHOD_Id(bound, wire, out, in)                                                           \
  Result<out> Client::bound(const Context& ctx, const std::string& token, const std::string& id) const { \
    return call<out>(ctx, token, wire, idInput(id));                                                      \
  }
#define CORVANE_METHOD_Record(bound, wire, out, in)                                                 \
  Result<out> Client::bound(const Context& ctx, const std::string& token, const in& input) const { \
    return call<out>(ctx, token, wire, encode(input));                                              \
  }
#define CORVANE_METHOD(bound, wire, kind, in, out) CORVANE_METHOD_##kind(bound, wire, out, in)
CORVANE_BUSINESS_OPERATIONS(CORVANE_METHOD)

}  // namespace corvane::business
