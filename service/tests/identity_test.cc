// Identity paths of corvane-teamd over real HTTP.
#include <gtest/gtest.h>

#include <cstdlib>

#include <sqlite3.h>

#include "teamd_fixture.h"

namespace corvane::teamd::testing {
namespace {

// Every test gets a new directory and service, so sessions, accounts and sign-in failures never
// carry over, and a test that needs an admin has to bootstrap first.
class IdentityTest : public ::testing::Test {
 protected:
  TempDir dir;
  // Declared after dir because its path comes from there. Members are destroyed in reverse order,
  // so the service goes away before its directory does.
  Teamd teamd{dir.path() / "teamd.db"};
};

TEST_F(IdentityTest, BootstrapHappensOnceAndJudgesItsInput) {
  ASSERT_TRUE(teamd.running()) << teamd.logText();
  EXPECT_EQ(teamd.request("GET", "/api/v1/setup/status").body, Json({{"required", true}}));

  // Both names are blank, and the answer is about the workspace name, so that one is judged first.
  // The refusal must also leave setup open, or the next bootstrap would get 409.
  Reply blank = teamd.request("POST", "/api/v1/setup/bootstrap",
                              Json{{"workspaceName", "  "}, {"displayName", " "}, {"username", "boss"},
                                   {"password", "password1"}});
  EXPECT_EQ(blank.status, 400);
  EXPECT_EQ(blank.error(), "团队名称不能为空");

  // The padded values show the clean-up of input: the workspace name loses its outer blanks, and "
  // Boss " is stored as "boss", trimmed and in lower case.
  Reply first = teamd.request("POST", "/api/v1/setup/bootstrap",
                              Json{{"workspaceName", " 星河团队 "}, {"displayName", "王敏"}, {"username", " Boss "},
                                   {"password", "password1"}});
  ASSERT_EQ(first.status, 200) << first.raw;
  EXPECT_EQ(first.body["token"].get<std::string>().size(), 43u);
  EXPECT_EQ(first.body["user"]["username"], "boss");
  EXPECT_EQ(first.body["user"]["workspaceName"], "星河团队");
  EXPECT_EQ(first.body["user"]["role"], "admin");
  EXPECT_TRUE(first.body["expiresAt"].get<std::string>().ends_with("Z"));

  // This body is valid in itself, so the 409 can only come from the setup already being done.
  Reply again = teamd.request("POST", "/api/v1/setup/bootstrap",
                              Json{{"workspaceName", "另一个"}, {"displayName", "李四"}, {"username", "other"},
                                   {"password", "password1"}});
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.error(), "团队已经完成初始化");
  EXPECT_EQ(teamd.request("GET", "/api/v1/setup/status").body, Json({{"required", false}}));
}

TEST_F(IdentityTest, SignInMeAndSignOut) {
  const std::string admin = bootstrap(teamd);
  ASSERT_FALSE(admin.empty());

  // A wrong password and an unknown user get the same status and message, so the answer does not
  // tell which user names exist. Input that breaks the format rules gets 400 instead.
  struct Case {
    const char* name;
    Json body;
    int status;
    const char* message;
  } cases[] = {
      {"wrong password", {{"username", "admin"}, {"password", "wrong-pass"}}, 401, "用户名或密码错误"},
      {"unknown user", {{"username", "nobody"}, {"password", "admin-pass-1"}}, 401, "用户名或密码错误"},
      {"short password", {{"username", "admin"}, {"password", "short"}}, 400, "密码至少需要 8 个字符"},
      {"blank in name", {{"username", "ad min"}, {"password", "admin-pass-1"}}, 400, "用户名不能包含空格"},
  };
  // Only one of these cases is a failed guess for "admin", well under the five that slow a client
  // down, so the sign-in below is not held back.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reply r = teamd.request("POST", "/api/v1/auth/login", c.body);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.error(), c.message);
  }

  // The name is trimmed and put in lower case before the lookup, as it is at bootstrap.
  Reply ok = teamd.request("POST", "/api/v1/auth/login", Json{{"username", "  ADMIN "}, {"password", "admin-pass-1"}});
  ASSERT_EQ(ok.status, 200) << ok.raw;
  const std::string token = ok.body["token"];
  // Each sign-in opens a session of its own. The sign-out below relies on this to show that one
  // session can end while the other lives on.
  EXPECT_NE(token, admin);

  Reply me = teamd.request("GET", "/api/v1/auth/me", std::nullopt, token);
  ASSERT_EQ(me.status, 200);
  EXPECT_EQ(me.body["username"], "admin");
  EXPECT_EQ(me.body["workspaceName"], "测试团队");
  EXPECT_FALSE(me.body["mustChangePassword"].get<bool>());

  EXPECT_EQ(teamd.request("POST", "/api/v1/auth/logout", std::nullopt, token).status, 204);
  EXPECT_EQ(teamd.request("GET", "/api/v1/auth/me", std::nullopt, token).status, 401);
  // A token that has been signed out is no longer a valid login, so a second sign-out is refused
  // rather than accepted quietly.
  EXPECT_EQ(teamd.request("POST", "/api/v1/auth/logout", std::nullopt, token).status, 401);
  // The other session is untouched.
  EXPECT_EQ(teamd.request("GET", "/api/v1/auth/me", std::nullopt, admin).status, 200);

  // The last value is a live token with one character added: a token has to match as a whole, not
  // just at its start.
  for (const std::string& bad : std::vector<std::string>{"", "garbage", admin + "x"}) {
    Reply r = teamd.request("GET", "/api/v1/auth/me", std::nullopt, bad);
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(r.error(), "登录状态已失效");
  }
}

// Waiting for a real expiry would take too long, so the test moves the expiry time into the past
// directly in the database, behind the running service.
TEST_F(IdentityTest, AnExpiredSessionIsRefusedAndForgotten) {
  const std::string admin = bootstrap(teamd);
  ASSERT_EQ(teamd.request("GET", "/api/v1/auth/me", std::nullopt, admin).status, 200);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir.path() / "teamd.db").c_str(), &db), SQLITE_OK);
  // The service has the same file open. Without a timeout, a lock held at that moment would make
  // the update fail at once with SQLITE_BUSY.
  sqlite3_busy_timeout(db, 5000);
  // There is no WHERE clause, so every session expires. The time is written as UTC text ending in
  // Z, like the expiresAt the service hands out.
  ASSERT_EQ(sqlite3_exec(db, "UPDATE sessions SET expires_at = '2020-01-01T00:00:00.000Z'", nullptr, nullptr, nullptr),
            SQLITE_OK);
  Reply r = teamd.request("GET", "/api/v1/auth/me", std::nullopt, admin);
  EXPECT_EQ(r.status, 401);
  EXPECT_EQ(r.error(), "登录状态已失效");
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT count(*) FROM sessions", -1, &st, nullptr);
  // A count without GROUP BY gives one row even for an empty table, so SQLITE_ROW is expected here
  // too.
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  // The row itself is gone: the refused request removed the expired session rather than just
  // ignoring it.
  EXPECT_EQ(sqlite3_column_int(st, 0), 0);
  // The statement has to be finalized first, because sqlite3_close refuses to close a connection
  // that still has one open.
  sqlite3_finalize(st);
  sqlite3_close(db);
}

TEST_F(IdentityTest, RepeatedWrongPasswordsSlowThatClientDown) {
  ASSERT_FALSE(bootstrap(teamd).empty());
  int limited = 0;
  for (int i = 0; i < 7; ++i) {
    // The suffix keeps the guess long enough: "guess-0xx" has 9 characters, while "guess-0" has 7
    // and would get 400 for its length instead of counting as a wrong password.
    Reply r = teamd.request("POST", "/api/v1/auth/login", Json{{"username", "admin"}, {"password", "guess-" + std::to_string(i) + "xx"}});
    if (r.status == 429) {
      ++limited;
      EXPECT_EQ(r.error(), "登录尝试过于频繁，请稍后再试");
    } else {
      EXPECT_EQ(r.status, 401);
    }
  }
  // Of seven tries the first five are checked and answered 401; the sixth and seventh get 429.
  EXPECT_EQ(limited, 2);
  // The same client waits even with the right password; other clients do not
  // (see the service's limits test).
  EXPECT_EQ(teamd.request("POST", "/api/v1/auth/login", Json{{"username", "admin"}, {"password", "admin-pass-1"}}).status,
            429);
}

TEST_F(IdentityTest, PasswordChangeChecksTheCurrentOneAndEndsSessions) {
  const std::string admin = bootstrap(teamd);
  // A second session of the same user, needed below to show that a password change ends sessions
  // other than the one that asked for it.
  const std::string other = login(teamd, "admin", "admin-pass-1");

  // A wrong current password gives 400, not 401: the session is still valid, and the next calls go
  // on using it.
  Reply wrong = teamd.request("POST", "/api/v1/auth/password/change",
                              Json{{"currentPassword", "not-it-at-all"}, {"newPassword", "brand-new-1"}}, admin);
  EXPECT_EQ(wrong.status, 400);
  EXPECT_EQ(wrong.error(), "当前密码不正确");
  // The current password is right here, so the refusal is about the new one being equal to it.
  Reply same = teamd.request("POST", "/api/v1/auth/password/change",
                             Json{{"currentPassword", "admin-pass-1"}, {"newPassword", "admin-pass-1"}}, admin);
  EXPECT_EQ(same.error(), "新密码不能与当前密码相同");

  EXPECT_EQ(teamd.request("POST", "/api/v1/auth/password/change",
                          Json{{"currentPassword", "admin-pass-1"}, {"newPassword", "brand-new-1"}}, admin)
                .status,
            204);
  // Even the session that made the change is ended, so a client has to sign in again with the new
  // password.
  EXPECT_EQ(teamd.request("GET", "/api/v1/auth/me", std::nullopt, admin).status, 401);
  EXPECT_EQ(teamd.request("GET", "/api/v1/auth/me", std::nullopt, other).status, 401);
  // The login helper gives back an empty string when no token is issued, so the two checks show
  // that the old password stopped working and the new one took over.
  EXPECT_TRUE(login(teamd, "admin", "admin-pass-1").empty());
  EXPECT_FALSE(login(teamd, "admin", "brand-new-1").empty());
}

// One member goes through the whole life of an account: creation, role change, disabling,
// enabling, password reset and forced change. The steps build on each other, and most of them end
// the member's session, so the member signs in again before each next one.
TEST_F(IdentityTest, MemberAdministration) {
  const std::string admin = bootstrap(teamd);
  const std::string adminId = teamd.request("GET", "/api/v1/auth/me", std::nullopt, admin).body["userId"];
  const std::string memberId = createMember(teamd, admin, "zhang", "zhang-pass-1");
  ASSERT_FALSE(memberId.empty());
  std::string member = login(teamd, "zhang", "zhang-pass-1");
  ASSERT_FALSE(member.empty());

  // A member administers nothing.
  for (auto [method, path] : std::vector<std::pair<std::string, std::string>>{
           {"GET", "/api/v1/team/members"},
           {"POST", "/api/v1/team/members"},
           {"PATCH", "/api/v1/team/members/role"},
           {"PATCH", "/api/v1/team/members/status"},
           {"POST", "/api/v1/team/members/password/reset"}}) {
    SCOPED_TRACE(path);
    // One body carries the fields of all these calls, so a refusal comes from the missing right
    // and not from a missing field. The target is the admin, whose account must come out
    // unchanged.
    Reply r = teamd.request(method, path, Json{{"memberId", adminId}, {"role", "member"}, {"status", "disabled"},
                                               {"password", "hijack-pass"}},
                            member);
    EXPECT_EQ(r.status, 403);
    EXPECT_EQ(r.error(), "没有团队成员管理权限");
  }

  Reply list = teamd.request("GET", "/api/v1/team/members", std::nullopt, admin);
  ASSERT_EQ(list.status, 200);
  // The bootstrapped admin and zhang; the next check relies on the admin being listed first.
  ASSERT_EQ(list.body.size(), 2u);
  EXPECT_EQ(list.body[1]["username"], "zhang");
  // Even an administrator must not be sent password hashes.
  EXPECT_FALSE(list.body[1].contains("passwordHash"));

  // " ZHANG " collides with "zhang" because names are trimmed and put in lower case before they
  // are compared. Roles get no such treatment: "Admin" is not accepted for "admin".
  struct Case {
    const char* name;
    std::string method, path;
    Json body;
    int status;
    const char* message;
  } cases[] = {
      {"duplicate name", "POST", "/api/v1/team/members",
       {{"displayName", "张三"}, {"username", " ZHANG "}, {"password", "another-1"}, {"role", "member"}}, 409,
       "该用户名已被使用"},
      {"bad role", "POST", "/api/v1/team/members",
       {{"displayName", "赵六"}, {"username", "zhao"}, {"password", "another-1"}, {"role", "Admin"}}, 400,
       "系统角色不正确"},
      {"unknown member role", "PATCH", "/api/v1/team/members/role", {{"memberId", "nope"}, {"role", "admin"}}, 404,
       "团队成员不存在"},
      {"unknown member status", "PATCH", "/api/v1/team/members/status", {{"memberId", "nope"}, {"status", "active"}},
       404, "团队成员不存在"},
      {"unknown member reset", "POST", "/api/v1/team/members/password/reset",
       {{"memberId", "nope"}, {"password", "reset-pass-1"}}, 404, "团队成员不存在"},
      {"own role", "PATCH", "/api/v1/team/members/role", {{"memberId", adminId}, {"role", "member"}}, 400,
       "不能对当前账号执行该操作"},
      {"own status", "PATCH", "/api/v1/team/members/status", {{"memberId", adminId}, {"status", "disabled"}}, 400,
       "不能对当前账号执行该操作"},
      {"own reset", "POST", "/api/v1/team/members/password/reset", {{"memberId", adminId}, {"password", "reset-pass-1"}},
       400, "不能对当前账号执行该操作"},
  };
  // The admin's token has to survive the cases aimed at the admin's own account, because every
  // later step depends on it. If one of them went through, the rest of the test would fail too.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reply r = teamd.request(c.method, c.path, c.body, admin);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.error(), c.message);
  }

  // A role change ends the member's sessions.
  Reply role = teamd.request("PATCH", "/api/v1/team/members/role", Json{{"memberId", memberId}, {"role", "admin"}}, admin);
  // From here on zhang is an admin as well, so the later steps also show one admin managing
  // another.
  ASSERT_EQ(role.status, 200);
  EXPECT_EQ(role.body["role"], "admin");
  EXPECT_EQ(teamd.request("GET", "/api/v1/auth/me", std::nullopt, member).status, 401);

  // Disabling ends sessions and sign-in, with the same answer as a wrong password.
  member = login(teamd, "zhang", "zhang-pass-1");
  Reply off = teamd.request("PATCH", "/api/v1/team/members/status", Json{{"memberId", memberId}, {"status", "disabled"}}, admin);
  ASSERT_EQ(off.status, 200);
  EXPECT_EQ(off.body["status"], "disabled");
  EXPECT_EQ(teamd.request("GET", "/api/v1/auth/me", std::nullopt, member).status, 401);
  // Sent directly rather than through the login helper, because the helper returns only a token
  // and the status and message matter here.
  Reply refused = teamd.request("POST", "/api/v1/auth/login", Json{{"username", "zhang"}, {"password", "zhang-pass-1"}});
  EXPECT_EQ(refused.status, 401);
  EXPECT_EQ(refused.error(), "用户名或密码错误");
  // Undoes the disabling; otherwise the sign-in that follows would be refused.
  ASSERT_EQ(teamd.request("PATCH", "/api/v1/team/members/status", Json{{"memberId", memberId}, {"status", "active"}}, admin)
                .status,
            200);

  // A reset ends sessions; with mustChangePassword, business calls wait for the change.
  member = login(teamd, "zhang", "zhang-pass-1");
  ASSERT_EQ(teamd.request("POST", "/api/v1/team/members/password/reset",
                          Json{{"memberId", memberId}, {"password", "initial-pass-1"}, {"mustChangePassword", true}}, admin)
                .status,
            204);
  EXPECT_EQ(teamd.request("GET", "/api/v1/auth/me", std::nullopt, member).status, 401);
  member = login(teamd, "zhang", "initial-pass-1");
  // The sign-in itself worked, and the token is valid. The 403 comes from the pending password
  // change, which holds back business calls but not the account calls below.
  Reply blocked = teamd.call("people.list", Json::object(), member);
  EXPECT_EQ(blocked.status, 403);
  EXPECT_EQ(blocked.error(), "请先修改初始密码");
  EXPECT_TRUE(teamd.request("GET", "/api/v1/auth/me", std::nullopt, member).body["mustChangePassword"].get<bool>());
  // The change has to be open to a session in this state, or the member could never get out of it.
  ASSERT_EQ(teamd.request("POST", "/api/v1/auth/password/change",
                          Json{{"currentPassword", "initial-pass-1"}, {"newPassword", "my-own-pass-1"}}, member)
                .status,
            204);
  // The change ended this session too, so a new token is needed before the business call can show
  // that the block is gone.
  member = login(teamd, "zhang", "my-own-pass-1");
  EXPECT_EQ(teamd.call("people.list", Json::object(), member).status, 200);

  // Every administration step is in the log kept by the service, without secrets.
  EXPECT_EQ(teamd.logText().find("initial-pass-1"), std::string::npos);
}

TEST_F(IdentityTest, ProtocolRefusals) {
  const std::string admin = bootstrap(teamd);
  // The token is valid, so the 404 is about the name of the call. The log check at the end looks
  // for this same request.
  Reply unknown = teamd.call("people.destroy", Json::object(), admin);
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.error(), "业务接口不存在");
  // A known path with the wrong method gives 405, while a path that does not exist gives 404.
  // Clients can tell the two apart.
  EXPECT_EQ(teamd.request("GET", "/api/v1/business/people.list", std::nullopt, admin).status, 405);
  EXPECT_EQ(teamd.request("DELETE", "/api/v1/auth/me", std::nullopt, admin).status, 405);
  EXPECT_EQ(teamd.request("GET", "/api/v1/setup/bootstrap").status, 405);
  EXPECT_EQ(teamd.request("GET", "/nowhere").status, 404);
  Reply noToken = teamd.call("people.list", Json::object(), "");
  EXPECT_EQ(noToken.status, 401);
  EXPECT_EQ(noToken.error(), "登录状态已失效");

  // With no Json given, the last argument is sent as the body just as it stands. That allows both
  // this oversized body and the broken one below, which no Json value could produce.
  Reply big = teamd.request("POST", "/api/v1/business/people.create", std::nullopt, admin,
                            "{\"name\":\"" + std::string(1100000, 'a') + "\"}");
  EXPECT_EQ(big.status, 413);
  EXPECT_FALSE(big.error().empty());
  Reply notJson = teamd.request("POST", "/api/v1/business/people.create", std::nullopt, admin, "{not json");
  EXPECT_EQ(notJson.status, 400);
  // Well-formed JSON with a number where a text is expected: this must be answered as a client
  // error, not as a failure of the service.
  Reply wrongType = teamd.call("people.create", Json{{"name", 5}}, admin);
  EXPECT_EQ(wrongType.status, 400);

  // The log names each request, never a token.
  const std::string log = teamd.logText();
  EXPECT_NE(log.find("POST /api/v1/business/people.destroy 404"), std::string::npos);
  // This token was sent with most of the requests above, so it would show up if the log recorded
  // headers.
  EXPECT_EQ(log.find(admin), std::string::npos);
}

TEST_F(IdentityTest, RefusesPlainHttpOnANonLoopbackAddress) {
  TempDir other;
  // Port 0 lets the system pick a free port, so a port already in use cannot be the reason for not
  // starting.
  Teamd open(other.path() / "x.db", {"--listen", "0.0.0.0:0"});
  EXPECT_FALSE(open.running());
  // A certificate is named without its key. The service must stop there and not fall back to plain
  // HTTP.
  Teamd halfTls(other.path() / "y.db", {"--tls-cert", (other.path() / "none.pem").string()});
  EXPECT_FALSE(halfTls.running());
}

// Does not use the fixture, because the certificate has to exist before the service starts and the
// fixture starts one without TLS options.
TEST(TlsTest, ServesHttpsWithTheGivenCertificate) {
  TempDir dir;
  const auto cert = dir.path() / "cert.pem";
  const auto key = dir.path() / "key.pem";
  // The option -nodes leaves the key without a passphrase, so the service can load it with nobody
  // there to type one.
  const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " +
                          key.string() + " -out " + cert.string() + " >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "openssl is not available to make a test certificate";
  Teamd teamd(dir.path() / "tls.db", {"--tls-cert", cert.string(), "--tls-key", key.string()});
  ASSERT_TRUE(teamd.running()) << teamd.logText();
  // The banner shows that the service chose HTTPS; the request after it shows that the connection
  // really works.
  EXPECT_NE(teamd.banner().find("https://127.0.0.1:"), std::string::npos);
  EXPECT_EQ(teamd.request("GET", "/api/v1/setup/status").body, Json({{"required", true}}));
}

}  // namespace
}  // namespace corvane::teamd::testing
