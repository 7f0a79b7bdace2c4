/*
 * Checks how account and session records travel through JSON, and that the fixed identity errors
 * keep their identity when wrapped. The record tests decode a literal, look at the fields, then
 * compare the encoded text in full, so a change in key order or in which empty fields are written
 * fails them.
 */
#include "identity/records.h"

#include <gtest/gtest.h>

#include "identity/errors.h"

namespace corvane::identity {
namespace {

TEST(TeamMemberRecord, LastSeenAtLeftOutOnlyWhenEmpty) {
  // The unknown key "extra" must vanish on the way through, and the missing lastSeenAt must not
  // come back as an empty text.
  auto m = decodeJson<TeamMember>(
      R"({"userId":"u1","displayName":"王五","username":"wangwu","role":"member",)"
      R"("status":"active","createdAt":"2026-01-02T03:04:05Z","mustChangePassword":true,"extra":1})");
  ASSERT_TRUE(m) << m.error().text();
  EXPECT_EQ(m->lastSeenAt, "");
  EXPECT_TRUE(m->mustChangePassword);
  EXPECT_EQ(encode(*m).dump(),
            R"({"userId":"u1","displayName":"王五","username":"wangwu","role":"member",)"
            R"("status":"active","createdAt":"2026-01-02T03:04:05Z","mustChangePassword":true})");

  m->lastSeenAt = "2026-02-03T04:05:06Z";
  Json j = encode(*m);
  ASSERT_TRUE(j.contains("lastSeenAt"));
  // Declared order is kept: lastSeenAt sits between createdAt and the flag.
  auto it = j.begin();
  // Six keys come first (userId, displayName, username, role, status, createdAt), so index 6 is
  // the seventh entry.
  std::advance(it, 6);
  EXPECT_EQ(it.key(), "lastSeenAt");
  auto back = decode<TeamMember>(j);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->lastSeenAt, "2026-02-03T04:05:06Z");
}

TEST(TeamMemberRecord, WrongTypeIsADecodeFailure) {
  // Here the outer shape is right and one field is a number; the array below is refused before any
  // field is read.
  EXPECT_FALSE(decodeJson<TeamMember>(R"({"lastSeenAt":5})"));
  EXPECT_FALSE(decodeJson<TeamMember>(R"([1])"));
}

TEST(SessionRecord, NestedPrincipalAndKeyOrder) {
  auto s = decodeJson<Session>(
      R"({"token":"t","user":{"userId":"u","role":"admin","mustChangePassword":true}})");
  ASSERT_TRUE(s) << s.error().text();
  EXPECT_EQ(s->user.role, "admin");
  EXPECT_TRUE(s->user.mustChangePassword);
  EXPECT_EQ(s->expiresAt, "");
  // Unlike lastSeenAt, a missing expiresAt is written back as an empty text.
  EXPECT_EQ(encode(*s).dump(),
            R"({"token":"t","expiresAt":"","user":{"userId":"u","workspaceId":"",)"
            R"("workspaceName":"","displayName":"","username":"","role":"admin",)"
            R"("mustChangePassword":true}})");
}

TEST(IdentityErrors, TextsAndIdentitiesSurviveWrapping) {
  struct Case {
    const Error& err;
    std::string_view id;
    const char* text;
  } cases[] = {
      {ErrForbidden(), kErrForbidden, "没有团队成员管理权限"},
      {ErrMemberNotFound(), kErrMemberNotFound, "团队成员不存在"},
      {ErrAlreadyInitialized(), kErrAlreadyInitialized, "团队已经完成初始化"},
      {ErrInvalidCredentials(), kErrInvalidCredentials, "用户名或密码错误"},
      {ErrSessionExpired(), kErrSessionExpired, "登录状态已失效"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.err.text(), c.text);
    // Wrapping replaces the visible text with the bracketed code, so only the id can still reveal
    // the cause.
    Error wrapped = Error::failure("CV_X", c.err);
    EXPECT_TRUE(wrapped.is(c.id));
    EXPECT_EQ(wrapped.text(), "[CV_X]");
  }
  EXPECT_FALSE(ErrForbidden().is(kErrSessionExpired));
  EXPECT_EQ(ValidationError("请输入当前密码").text(), "请输入当前密码");
}

}  // namespace
}  // namespace corvane::identity
