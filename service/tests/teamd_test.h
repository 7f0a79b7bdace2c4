// A test case with a corvane-teamd of its own on a fresh database (so no case
// sees another's data and their order cannot matter), its administrator
// signed in, and checks for business operations' answers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "teamd_fixture.h"

namespace corvane::teamd::testing {

class TeamdTest : public ::testing::Test {
 protected:
  // A fixture that adds members calls this first and stops on a fatal failure.
  void SetUp() override {
    teamd_ = std::make_unique<Teamd>(dir_.path() / "teamd.db");
    admin_ = bootstrap(*teamd_);
    ASSERT_FALSE(admin_.empty()) << teamd_->logText();
  }

  Reply call(const std::string& op, const Json& body, const std::string& token) { return teamd_->call(op, body, token); }

  // Expects `op` to be answered; returns the answer.
  Json ok(const std::string& op, const Json& body, const std::string& token) {
    Reply r = teamd_->call(op, body, token);
    EXPECT_EQ(r.status, 200) << op << ": " << r.raw;
    return r.body;
  }

  // Expects `op` to be refused with this status and message.
  void expectRefusal(const std::string& op, const Json& body, const std::string& token, int status,
                     const std::string& message) {
    SCOPED_TRACE(op + " " + body.dump());
    Reply r = teamd_->call(op, body, token);
    EXPECT_EQ(r.status, status) << r.raw;
    EXPECT_EQ(r.error(), message);
  }

  TempDir dir_;
  std::unique_ptr<Teamd> teamd_;
  std::string admin_;
};

}  // namespace corvane::teamd::testing
