/*
 * Checks the operation methods that the catalogue macros generate on Client, using a fixture
 * server that records requests. A table pairs each operation name with the body it must send and a
 * lambda that calls the matching method; one test runs the table and compares it with the
 * catalogue's own list, so a new operation fails until it has a row here. Another test follows
 * real-looking people answers and input through the methods, and the last calls one shared client
 * from several threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "business/client.h"
#include "support/error_matchers.h"
#include "support/fixture_server.h"

namespace corvane::business {
namespace {

using corvane::testing::FailsWithText;
using corvane::testing::FixtureServer;

// Shared by every call in these tests; the service must see it as "Bearer session-token". Being at
// namespace scope, it can be used in the table's lambdas without a capture.
const std::string kToken = "session-token";

// Drops the decoded value and keeps only success or the error. The methods return many different
// types, and this lets all of them fit the single signature of MethodCase::invoke.
template <class T>
Status outcome(const Result<T>& r) {
  if (!r) return fail(r.error());
  return ok();
}

// One row of the table: calling invoke must produce exactly one POST to operation with body as its
// content.
struct MethodCase {
  std::string_view operation;
  std::string body;  // exactly what reaches the service
  // Takes the client by const reference, which works because the operation methods are const.
  std::function<Status(const Client&, const Context&)> invoke;
};

// Every method, with the operation it must post to and the body it must send:
// "{}" without input, {"id":...} for an identifier, every key of the input
// record (unset ones included) for a record.
std::vector<MethodCase> methodCases() {
  // Rows come in three shapes, one for each kind of input. Identifier rows all send "p1", whatever
  // the thing is, because the service here does not look at it. Record rows build the expected
  // body with the same encoder the client uses, so they pin the operation and the record type; the
  // exact text of a record is pinned by the literal in PeopleAnswersAndInputTravelUnchanged.
  return {
      {"people.list", "{}",
       [](const Client& c, const Context& ctx) { return outcome(c.ListPeople(ctx, kToken)); }},
      {"people.get", "{\"id\":\"p1\"}\n",
       [](const Client& c, const Context& ctx) { return outcome(c.GetPerson(ctx, kToken, "p1")); }},
      {"people.create", encodeBody(encode(people::CreatePersonInput{})),
       [](const Client& c, const Context& ctx) {
         // A default-constructed record is enough here: its unset keys are still sent, so the body
         // is not "{}".
         return outcome(c.CreatePerson(ctx, kToken, people::CreatePersonInput{}));
       }},
      {"organizations.list", "{}",
       [](const Client& c, const Context& ctx) {
         return outcome(c.ListOrganizations(ctx, kToken));
       }},
      {"organizations.get", "{\"id\":\"p1\"}\n",
       [](const Client& c, const Context& ctx) {
         return outcome(c.GetOrganization(ctx, kToken, "p1"));
       }},
      {"organizations.create", encodeBody(encode(organizations::SaveInput{})),
       [](const Client& c, const Context& ctx) {
         return outcome(c.CreateOrganization(ctx, kToken, organizations::SaveInput{}));
       }},
      {"organizations.update", encodeBody(encode(organizations::UpdateInput{})),
       [](const Client& c, const Context& ctx) {
         // Creating and updating take different record types, so each row must use the type its
         // method accepts on both the expected and the calling side.
         return outcome(c.UpdateOrganization(ctx, kToken, organizations::UpdateInput{}));
       }},
      {"contact-access.summary", "{}",
       [](const Client& c, const Context& ctx) {
         return outcome(c.GetContactAccessSummary(ctx, kToken));
       }},
      {"contact-access.list", "{}",
       [](const Client& c, const Context& ctx) {
         return outcome(c.GetContactAccessWorkspace(ctx, kToken));
       }},
      {"contact-access.request", encodeBody(encode(contactaccess::RequestInput{})),
       [](const Client& c, const Context& ctx) {
         // The namespace is contactaccess although the operation name is spelled with a hyphen.
         return outcome(c.RequestContactAccess(ctx, kToken, contactaccess::RequestInput{}));
       }},
      {"contact-access.decide", encodeBody(encode(contactaccess::DecisionInput{})),
       [](const Client& c, const Context& ctx) {
         return outcome(c.DecideContactAccess(ctx, kToken, contactaccess::DecisionInput{}));
       }},
      {"contact-access.revoke", encodeBody(encode(contactaccess::RevokeInput{})),
       [](const Client& c, const Context& ctx) {
         return outcome(c.RevokeContactAccess(ctx, kToken, contactaccess::RevokeInput{}));
       }},
      {"followups.list", "{}",
       [](const Client& c, const Context& ctx) { return outcome(c.ListFollowUps(ctx, kToken)); }},
      {"followups.create", encodeBody(encode(followups::CreateInput{})),
       [](const Client& c, const Context& ctx) {
         return outcome(c.CreateFollowUp(ctx, kToken, followups::CreateInput{}));
       }},
      {"followups.complete", encodeBody(encode(followups::CompleteInput{})),
       [](const Client& c, const Context& ctx) {
         return outcome(c.CompleteFollowUp(ctx, kToken, followups::CompleteInput{}));
       }},
      {"engagement.preferences", "{}",
       [](const Client& c, const Context& ctx) {
         return outcome(c.GetReminderPreferences(ctx, kToken));
       }},
      {"engagement.preferences.update", encodeBody(encode(engagement::Preferences{})),
       [](const Client& c, const Context& ctx) {
         // The preferences are read without input but saved as a whole engagement::Preferences
         // record.
         return outcome(c.SaveReminderPreferences(ctx, kToken, engagement::Preferences{}));
       }},
      {"engagement.cadence", "{\"id\":\"p1\"}\n",
       [](const Client& c, const Context& ctx) {
         return outcome(c.GetPersonCadence(ctx, kToken, "p1"));
       }},
      {"engagement.cadence.update", encodeBody(encode(engagement::Cadence{})),
       [](const Client& c, const Context& ctx) {
         // Reading a cadence takes a person's identifier, while saving takes the whole Cadence
         // record and no separate identifier argument.
         return outcome(c.SavePersonCadence(ctx, kToken, engagement::Cadence{}));
       }},
      {"engagement.record.create", encodeBody(encode(engagement::RecordInput{})),
       [](const Client& c, const Context& ctx) {
         return outcome(c.SaveQuickRecord(ctx, kToken, engagement::RecordInput{}));
       }},
      {"projects.workspace", "{\"id\":\"p1\"}\n",
       [](const Client& c, const Context& ctx) {
         // The workspace takes an identifier, unlike projects.options below, which takes no input.
         return outcome(c.GetProjectWorkspace(ctx, kToken, "p1"));
       }},
      {"projects.options", "{}",
       [](const Client& c, const Context& ctx) {
         return outcome(c.GetProjectCreateOptions(ctx, kToken));
       }},
      {"projects.detail", "{\"id\":\"p1\"}\n",
       [](const Client& c, const Context& ctx) {
         return outcome(c.GetProjectDetail(ctx, kToken, "p1"));
       }},
      {"projects.create", encodeBody(encode(projects::CreateInput{})),
       [](const Client& c, const Context& ctx) {
         return outcome(c.CreateProject(ctx, kToken, projects::CreateInput{}));
       }},
      {"projects.update", encodeBody(encode(projects::UpdateInput{})),
       [](const Client& c, const Context& ctx) {
         return outcome(c.UpdateProject(ctx, kToken, projects::UpdateInput{}));
       }},
      {"projects.progress", encodeBody(encode(projects::ProgressInput{})),
       [](const Client& c, const Context& ctx) {
         return outcome(c.RecordProjectProgress(ctx, kToken, projects::ProgressInput{}));
       }},
      {"projects.archive", encodeBody(encode(projects::ArchiveInput{})),
       [](const Client& c, const Context& ctx) {
         return outcome(c.ArchiveProject(ctx, kToken, projects::ArchiveInput{}));
       }},
      {"projects.reactivate", encodeBody(encode(projects::ReactivateInput{})),
       [](const Client& c, const Context& ctx) {
         return outcome(c.ReactivateProject(ctx, kToken, projects::ReactivateInput{}));
       }},
      {"resources.get", "{\"id\":\"p1\"}\n",
       [](const Client& c, const Context& ctx) {
         return outcome(c.GetResourceMatching(ctx, kToken, "p1"));
       }},
      {"resources.create", encodeBody(encode(resources::SaveInput{})),
       [](const Client& c, const Context& ctx) {
         // This SaveInput is the one from resources; organizations has a type of the same name, so
         // the qualifier decides which keys are sent.
         return outcome(c.CreateResource(ctx, kToken, resources::SaveInput{}));
       }},
      {"resources.introduction", encodeBody(encode(resources::IntroductionInput{})),
       [](const Client& c, const Context& ctx) {
         return outcome(c.CreateResourceIntroduction(ctx, kToken, resources::IntroductionInput{}));
       }},
      {"network.get", "{}",
       [](const Client& c, const Context& ctx) { return outcome(c.GetNetwork(ctx, kToken)); }},
      {"network.personal", "{\"id\":\"p1\"}\n",
       [](const Client& c, const Context& ctx) {
         return outcome(c.GetPersonalRelationship(ctx, kToken, "p1"));
       }},
      {"network.personal.update", encodeBody(encode(network::PersonalRelationship{})),
       [](const Client& c, const Context& ctx) {
         // The same record type that describes a personal relationship serves as the input for
         // saving it.
         return outcome(c.SavePersonalRelationship(ctx, kToken, network::PersonalRelationship{}));
       }},
      {"overview.get", "{}",
       [](const Client& c, const Context& ctx) { return outcome(c.GetOverview(ctx, kToken)); }},
  };
}

// Walks the table against a server that answers null to everything. Since null decodes into each
// output type, a failure points to the request or the method, not to a missing fixture.
TEST(MethodsTest, EveryMethodPostsItsOperation) {
  FixtureServer srv;
  // null decodes into every output without error.
  srv.fallback([](const httplib::Request&, httplib::Response& res) {
    res.status = 200;
    res.set_content("null", "application/json");
  });
  // The extra slash must be trimmed by the client; otherwise the recorded paths would start with
  // "//api" and the comparison below would fail.
  Client client(srv.url() + "/");
  const auto cases = methodCases();

  std::set<std::string_view> covered;
  for (const auto& c : cases) covered.insert(c.operation);
  // Comparing sets works in both directions: an operation without a row fails, and so does a row
  // whose operation is no longer in the catalogue.
  EXPECT_EQ(covered, std::set<std::string_view>(kOperationNames.begin(), kOperationNames.end()));

  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(std::string(cases[i].operation));
    auto st = cases[i].invoke(client, Context::background());
    EXPECT_TRUE(st.has_value()) << st.error().text();
    const auto seen = srv.requests();
    // The server's record grows by one with each case, so index i belongs to case i. A method that
    // sent nothing or sent twice stops the test here, before the wrong request is compared.
    ASSERT_EQ(seen.size(), i + 1);
    EXPECT_EQ(seen[i].method, "POST");
    EXPECT_EQ(seen[i].path, "/api/v1/business/" + std::string(cases[i].operation));
    EXPECT_EQ(seen[i].body, cases[i].body);
    EXPECT_EQ(seen[i].header("Authorization"), "Bearer " + kToken);
  }
}

// Follows one client through answers of different shapes. Handlers are registered again between
// calls, so the order of the steps matters.
TEST(MethodsTest, PeopleAnswersAndInputTravelUnchanged) {
  FixtureServer srv;
  Client client(srv.url());
  const auto ctx = Context::background();

  // A list answer: empty stays empty, null stays absent; neither is an error.
  srv.on("POST", "/api/v1/business/people.list",
         [](const httplib::Request&, httplib::Response& res) {
           // No status is set, so httplib answers 200.
           res.set_content("[]", "application/json");
         });
  auto empty = client.ListPeople(ctx, kToken);
  ASSERT_TRUE(empty.has_value());
  ASSERT_TRUE(empty->has_value());
  EXPECT_TRUE((*empty)->empty());
  srv.on("POST", "/api/v1/business/people.list",
         [](const httplib::Request&, httplib::Response& res) {
           res.set_content("null", "application/json");
         });
  auto absent = client.ListPeople(ctx, kToken);
  ASSERT_TRUE(absent.has_value());
  // The call succeeded but holds no list, which the caller can tell apart from the empty list
  // above.
  EXPECT_FALSE(absent->has_value());

  // The input is sent as given: untrimmed, unset keys present, no defaults.
  srv.on("POST", "/api/v1/business/people.create",
         [](const httplib::Request&, httplib::Response& res) {
           // The answer leaves out many keys, has a null tags and adds a "rank" key; none of this
           // may make decoding fail.
           res.set_content(
               R"({"id":"p9","name":"张三","relationship":"normal","tags":null,)"
               R"("contactAccess":{"level":"protected"},"introducedBy":{"id":"p1","name":"李四"},)"
               R"("rank":3})",
               "application/json");
         });
  // Only two fields are set: one with surrounding spaces, to show that nothing is trimmed, and one
  // with characters that JSON text could carry as they are but the encoder escapes.
  people::CreatePersonInput input;
  input.name = " 张三 ";
  input.notes = "<b>&";
  auto stored = client.CreatePerson(ctx, kToken, input);
  ASSERT_TRUE(stored.has_value()) << stored.error().text();
  // back() is the request just made. Unset strings go out as "", the unset list as null, and the
  // spaces around the name survive.
  EXPECT_EQ(srv.requests().back().body,
            R"({"name":" 张三 ","phone":"","wechat":"","email":"","company":"","role":"",)"
            R"("industry":"","relationship":"","source":"","tags":null,)"
            R"("notes":"\u003cb\u003e\u0026","introducerPersonId":""})"
            "\n");
  // The result comes from the answer, not from the input: the input had no id and an empty
  // relationship.
  EXPECT_EQ(stored->id, "p9");
  EXPECT_EQ(stored->relationship, "normal");
  EXPECT_FALSE(stored->tags.has_value());
  EXPECT_EQ(stored->contactAccess.level, "protected");
  // An ASSERT, because the next line reads through the optional and must not run when it is unset.
  ASSERT_TRUE(stored->introducedBy.has_value());
  EXPECT_EQ(stored->introducedBy->name, "李四");

  // A record the service did not find explains itself; an unknown operation
  // does not.
  srv.on("POST", "/api/v1/business/people.get",
         [](const httplib::Request&, httplib::Response& res) {
           res.status = 404;
           res.set_content(R"({"error":"联系人不存在"})", "application/json");
         });
  // This 404 carries a message other than the one for an unknown operation, so it falls through to
  // a plain error with the service's text and an empty code.
  auto missing = client.GetPerson(ctx, kToken, "nope");
  ASSERT_THAT(missing, FailsWithText("联系人不存在"));
  EXPECT_EQ(missing.error().code(), "");
}

// Eight threads make ten calls each on one client. Because the server echoes the identifier, an
// answer handed to the wrong caller shows up as a mismatch.
TEST(MethodsTest, ConcurrentCallsEachGetTheirOwnAnswer) {
  FixtureServer srv;
  // Echoes the asked identifier back as the person's identifier.
  srv.on("POST", "/api/v1/business/people.get",
         [](const httplib::Request& req, httplib::Response& res) {
           res.set_content(Json{{"id", Json::parse(req.body).at("id")}}.dump(),
                           "application/json");
         });
  const Client client(srv.url());
  constexpr int kThreads = 8;
  constexpr int kCallsEach = 10;
  // Atomic because all threads add to it; the threads only count, and the assertions run on the
  // main thread.
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it while the thread runs; the rest
    // is captured by reference and lives until the joins below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kCallsEach; ++i) {
        // Unique across the whole test: thread 3 in its call 7 asks for "3-7", which no other call
        // uses.
        const std::string id = std::to_string(t) + "-" + std::to_string(i);
        auto got = client.GetPerson(Context::background(), kToken, id);
        // A failed call counts as a mismatch too, and testing it first keeps got->id from being
        // read without a value.
        if (!got || got->id != id) ++mismatches;
      }
    });
  }
  // All threads must be finished before the counters are read and before the locals they refer to
  // go away.
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
  // 8 * 10 = 80 requests exactly: none lost and none repeated.
  EXPECT_EQ(srv.requestCount(), std::size_t{kThreads * kCallsEach});
}

}  // namespace
}  // namespace corvane::business
