// The operation methods: each is one call() with its operation name and input.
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

Result<std::optional<std::vector<people::Person>>> Client::ListPeople(
    const Context& ctx, const std::string& token) const {
  return call<std::optional<std::vector<people::Person>>>(ctx, token, "people.list",
                                                          std::nullopt);
}

Result<people::Person> Client::GetPerson(const Context& ctx, const std::string& token,
                                         const std::string& id) const {
  return call<people::Person>(ctx, token, "people.get", idInput(id));
}

Result<people::Person> Client::CreatePerson(const Context& ctx, const std::string& token,
                                            const people::CreatePersonInput& input) const {
  return call<people::Person>(ctx, token, "people.create", encode(input));
}

}  // namespace corvane::business
