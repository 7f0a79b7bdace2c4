/*
 * Fills a store that has no workspace with a sample team and prints the new accounts' passwords
 * once. seedDemo hashes the passwords first, then runs the seeding steps in a single transaction
 * and prints only after the commit. The steps pass identifiers on through vectors, so members must
 * come before organizations, both before people, people before whatever hangs on a person, and
 * resources before projects. They also share one random generator, so adding, dropping or moving a
 * draw changes the data that follows it.
 */
#include "demo.h"

#include <random>
#include <vector>

#include "auth.h"
#include "util.h"

namespace corvane::teamd {

namespace {

// 24 x 60 x 60 x 1000; 64-bit, so that products such as 400 days do not overflow.
constexpr int64_t kDayMs = 86400000;

struct Member {
  const char* username;
  const char* name;
  const char* role;
};
// The order matters: users_, the hashes and the printed passwords are matched to this table by
// index, and users_[0], the administrator, is the creator of resources and projects. Other steps
// use the literal 4 for its length.
const Member kMembers[] = {
    {"wangmin", "王敏", "admin"},
    {"lina", "李娜", "member"},
    {"zhangwei", "张伟", "member"},
    {"chenjing", "陈静", "member"},
};

struct Org {
  const char* name;
  const char* type;
  const char* industry;
  const char* region;
  const char* status;
};
// pick(18) below repeats this table's length, and projects() uses the first eight rows; change
// them together.
const Org kOrgs[] = {
    {"华辰科技有限公司", "企业", "软件与信息服务", "上海", "key"},
    {"远航物流集团", "企业", "物流", "深圳", "close"},
    {"青禾农业发展有限公司", "企业", "农业", "成都", "stable"},
    {"启明创投", "投资机构", "投资", "北京", "key"},
    {"江城第一人民医院", "医疗机构", "医疗健康", "武汉", "general"},
    {"云杉教育科技", "企业", "教育", "杭州", "stable"},
    {"海川新能源股份", "企业", "新能源", "苏州", "close"},
    {"北辰制造研究院", "研究机构", "智能制造", "北京", "stable"},
    {"南山律师事务所", "专业服务", "法律服务", "深圳", "general"},
    {"东湖生物医药", "企业", "医疗健康", "武汉", "key"},
    {"锦程文旅集团", "企业", "文旅", "西安", "inactive"},
    {"明德大学创新中心", "高校", "教育", "南京", "stable"},
    {"星火零售连锁", "企业", "零售", "广州", "general"},
    {"安信金融服务", "金融机构", "金融", "上海", "close"},
    {"蓝湾港务公司", "国有企业", "物流", "青岛", "stable"},
    {"智联汽车科技", "企业", "汽车", "合肥", "key"},
    {"城市更新促进会", "行业协会", "城市建设", "广州", "general"},
    {"银杏基金会", "社会组织", "公益", "北京", "stable"},
};

// The lengths of these lists recur as literals in the pick calls: 28 surnames, 32 given names, 14
// roles, 15 tags. A list made shorter without its literal would be read past its end. 28 x 32
// gives 896 names, so two people can share one.
const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴", "徐", "孙", "胡", "朱",
                                 "高", "林", "何", "郭", "马", "罗", "梁", "宋", "郑", "谢", "韩", "唐", "冯", "于"};
const char* const kGiven[] = {"伟", "芳", "娜", "秀英", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰",
                              "娟", "涛", "明", "超", "秀兰", "霞", "平", "刚", "桂英", "建华", "晓东", "思远", "雨桐",
                              "子涵", "浩然", "欣怡", "宇航", "梓萱"};
const char* const kRoles[] = {"总经理", "副总裁", "市场总监", "技术总监", "采购经理", "项目经理", "投资经理",
                              "创始人", "运营负责人", "产品经理", "财务总监", "合伙人", "研究员", "销售总监"};
const char* const kTags[] = {"投资", "数字化转型", "供应链", "出海", "人工智能", "新能源", "医疗器械", "政府关系",
                             "品牌营销", "融资", "人才招聘", "校企合作", "跨境电商", "智能制造", "渠道合作"};
// Leaves out 他人介绍, which people() writes only for a person who has an introducer, so the source
// and the introducer agree.
const char* const kSources[] = {"直接认识", "活动会议", "项目合作", "其他"};
const char* const kMethods[] = {"phone", "wechat", "visit", "meeting"};
const char* const kActions[] = {"电话沟通合作意向", "发送方案资料", "约见面详谈", "回访上次会议要点", "确认报价",
                                "邀请参加行业沙龙", "同步项目进展"};

const char* const kStrengths[] = {"general", "familiar", "close"};
const char* const kLinkLabels[] = {"同事", "校友", "合作伙伴", "引荐"};
// Indexed by k % 6; the repeats are weights. One round of six gives two pending, two approved, one
// rejected and one revoked.
const char* const kAccessStates[] = {"pending", "approved", "rejected", "pending", "approved", "revoked"};

struct Resource {
  const char* type;
  const char* title;
  const char* industry;
  const char* region;
  std::vector<std::string> tags;
};
// projects() pairs entry k with organization k for k from 0 to 7, so at least eight entries are
// needed.
const Resource kResources[] = {
    {"demand", "寻找华东地区智能制造合作工厂", "智能制造", "苏州", {"智能制造", "供应链"}},
    {"supply", "提供跨境电商独立站建设服务", "软件与信息服务", "深圳", {"跨境电商", "出海"}},
    {"demand", "新能源项目 A 轮融资对接", "新能源", "上海", {"融资", "投资", "新能源"}},
    {"supply", "医疗器械注册咨询资源", "医疗健康", "武汉", {"医疗器械", "政府关系"}},
    {"demand", "招聘人工智能算法负责人", "软件与信息服务", "北京", {"人工智能", "人才招聘"}},
    {"supply", "高校联合实验室合作名额", "教育", "南京", {"校企合作", "人工智能"}},
    {"demand", "零售品牌渠道拓展合作", "零售", "广州", {"渠道合作", "品牌营销"}},
    {"demand", "港口物流数字化改造方案", "物流", "青岛", {"数字化转型", "供应链"}},
};

// Read with the same index as kProjectStatuses, so the pairs belong together: project 7 takes
// index 1, evaluation with follow_up.
const char* const kStages[] = {"lead", "evaluation", "negotiation", "proposal", "won", "delivery"};
const char* const kProjectStatuses[] = {"active", "follow_up", "risk", "delivery", "active", "active"};

// Also the range of anyPerson, so people() must insert exactly this many.
constexpr int kPeople = 320;

// Writes the sample team inside the caller's transaction. Every kind of data
// has its own step; the steps run in a fixed order from one fixed-seed
// generator, so the same team comes out every time (passwords aside).
class Seeder {
 public:
  Seeder(Store& db, int64_t now) : db_(db), now_(now) {}

  void workspace() {
    // 400 days back is earlier than the 365 days that is the furthest any ago() call here reaches,
    // so no sample record predates the team.
    db_.prepare("INSERT INTO workspace(id, name, created_at) VALUES (?, ?, ?)")
        .args(newUuid(), "星河咨询（示例）", formatTime(now_ - 400 * kDayMs))
        .run();
  }

  // hashes must hold one entry per row of kMembers, in the same order. The accounts are dated one
  // day apart, from 400 to 397 days back.
  void members(const std::vector<std::string>& hashes) {
    for (std::size_t i = 0; i < std::size(kMembers); ++i) {
      users_.push_back(newUuid());
      db_.prepare(
             "INSERT INTO users(id, username, display_name, password_hash, role, status, must_change, created_at) "
             "VALUES (?, ?, ?, ?, ?, 'active', 0, ?)")
          .args(users_[i], kMembers[i].username, kMembers[i].name, hashes[i], kMembers[i].role,
                formatTime(now_ - (400 - static_cast<int64_t>(i)) * kDayMs))
          .run();
    }
  }

  void organizations() {
    for (const auto& o : kOrgs) {
      orgIds_.push_back(newUuid());
      db_.prepare(
             "INSERT INTO organizations(id, name, organization_type, industry, region, relationship_status, tags, notes, "
             "created_by, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
          .args(orgIds_.back(), o.name, o.type, o.industry, o.region, o.status,
                joinJsonList({kTags[pick(15)], kTags[pick(15)]}), "示例组织，用于体验组织视图。", users_[pick(4)],
                ago(360), ago(60))
          .run();
    }
  }

  // People, each followed by its own few interactions.
  void people() {
    for (int i = 0; i < kPeople; ++i) {
      const std::string id = newUuid();
      // Owners take turns, so the four members get 80 people each.
      const std::string owner = users_[static_cast<std::size_t>(i) % users_.size()];
      const std::string name = std::string(kSurnames[pick(28)]) + kGiven[pick(32)];
      const bool inOrg = pick(10) < 7;
      // Drawn even for a person outside any organization, where it goes unused.
      const auto orgIndex = static_cast<std::size_t>(pick(18));
      const Org& org = kOrgs[orgIndex];
      // Gives 11 digits: a 1, a digit from 3 to 8, then nine random ones. A pick of 2 starts the
      // number with 15.
      std::string phone = "1" + std::to_string(3 + pick(6));
      for (int d = 0; d < 9; ++d) phone += static_cast<char>('0' + pick(10));
      std::optional<std::string> introducer;
      // Chosen only from people already inserted, so the reference points to an existing row and
      // introductions cannot form a circle. The empty test also keeps pick from dividing by zero
      // for the first person.
      if (!people_.empty() && pick(5) == 0) introducer = people_[static_cast<std::size_t>(pick(static_cast<int>(people_.size())))].id;
      std::vector<std::string> tags{kTags[pick(15)]};
      if (pick(2)) tags.push_back(kTags[pick(15)]);
      // Two draws can hit the same tag; one is dropped so that the list has no duplicate.
      if (tags.size() == 2 && tags[0] == tags[1]) tags.pop_back();
      if (inOrg && pick(3) == 0) tags.push_back(org.region);
      const std::string created = ago(365);
      // About three in ten have no contact yet, stored as empty text.
      const std::string lastContact = pick(10) < 7 ? ago(120) : std::string();
      db_.prepare(
             "INSERT INTO people(id, owner_id, name, phone, wechat, email, company, role, industry, relationship, source, "
             "tags, notes, introducer_id, organization_id, last_contact_at, created_at, updated_at) "
             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
          .args(id, owner, name, phone, "wx_demo" + std::to_string(1000 + i), "contact" + std::to_string(i) + "@example.com",
                inOrg ? org.name : "独立顾问", kRoles[pick(14)], inOrg ? org.industry : "咨询",
                pick(4) == 0 ? "strong" : "normal", introducer ? "他人介绍" : kSources[pick(4)], joinJsonList(tags),
                "示例联系人。", introducer, inOrg ? std::optional(orgIds_[orgIndex]) : std::nullopt, lastContact, created,
                created)
          .run();
      // Remembered only after the insert; the interactions refer to this person's row, so they
      // follow it.
      people_.push_back({id, owner});
      interactions(id, owner);
    }
  }

  // Each member's own acquaintance with some of the people.
  void relationships() {
    for (const auto& u : users_) {
      for (int k = 0; k < 30; ++k) {
        // The same person can be drawn twice for one member. OR IGNORE skips a row that breaks a
        // uniqueness rule instead of failing the whole seeding, so a member may end up with fewer
        // than 30.
        db_.prepare(
               "INSERT OR IGNORE INTO relationships(user_id, person_id, strength, source, met_on, private_note, updated_at) "
               "VALUES (?, ?, ?, ?, '', '', ?)")
            .args(u, anyPerson().id, kStrengths[pick(3)], "工作认识", ago(200))
            .run();
      }
    }
  }

  void links() {
    for (int k = 0; k < 40; ++k) {
      const Person& a = anyPerson();
      const Person& b = anyPerson();
      // Nobody is linked to themselves; the round is skipped, so there are at most 40 links.
      if (a.id == b.id) continue;
      db_.prepare("INSERT INTO person_links(id, source_id, target_id, label, created_at) VALUES (?, ?, ?, ?, ?)")
          .args(newUuid(), a.id, b.id, kLinkLabels[pick(4)], ago(300))
          .run();
    }
  }

  // A third completed, the rest due between five days ago and 25 days ahead.
  void followUps() {
    for (int k = 0; k < 90; ++k) {
      const Person& p = anyPerson();
      const bool done = k % 3 == 0;
      // pick(720) - 120 runs from -120 to 599 hours around now. The widening cast is needed: 599 x
      // 3,600,000 is 2,156,400,000, beyond a 32-bit int. For a completed plan the due time also
      // serves as the completion time.
      const std::string due = done ? ago(60) : formatTime(now_ + static_cast<int64_t>(pick(30 * 24) - 5 * 24) * 3600000);
      db_.prepare(
             "INSERT INTO followups(id, person_id, user_id, title, due_at, status, owner_name, plan_notes, result_notes, "
             "method, result_status, completed_at, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, '我', ?, ?, ?, ?, ?, ?, ?)")
          .args(newUuid(), p.id, p.owner, kActions[pick(7)], due, done ? "completed" : "pending", "示例跟进计划。",
                done ? "沟通顺利。" : "", done ? kMethods[pick(4)] : "", done ? "progressed" : "", done ? due : "",
                ago(90), ago(30))
          .run();
    }
  }

  void opportunities() {
    for (int k = 0; k < 30; ++k) {
      const Person& p = anyPerson();
      // Amounts are whole steps of 10,000 from 10,000 to 500,000, written as text.
      db_.prepare("INSERT INTO opportunities(id, person_id, name, status, estimated_amount, notes, created_at) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?)")
          .args(newUuid(), p.id, std::string(kTags[pick(15)]) + "合作机会", pick(2) ? "跟进中" : "初步接触",
                std::to_string((1 + pick(50)) * 10000), "示例商机。", ago(100))
          .run();
    }
  }

  // A few access requests in each state, between different members.
  void accessRequests() {
    for (int k = 0; k < 12; ++k) {
      const Person& p = anyPerson();
      std::string requester = users_[static_cast<std::size_t>(pick(4))];
      // When the draw hits the owner, the member at (k + 1) % 4 steps in. That can be the owner
      // again: with k = 4 and owner 1 it gives 1, so the next line skips the round. There can thus
      // be fewer than 12 requests.
      if (requester == p.owner) requester = users_[(static_cast<std::size_t>(k) + 1) % users_.size()];
      if (requester == p.owner) continue;
      const std::string status = kAccessStates[k % 6];
      // A pending request has an empty decision time and decider; in the other states the decider
      // is the person's owner.
      db_.prepare(
             "INSERT INTO access_requests(id, person_id, requester_id, owner_id, fields, reason, status, created_at, "
             "decided_at, decided_by) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
          .args(newUuid(), p.id, requester, p.owner, joinJsonList({"phone", "wechat"}), "需要联系洽谈合作事宜", status,
                ago(20), status == "pending" ? "" : ago(10), status == "pending" ? "" : p.owner)
          .run();
    }
  }

  void resources() {
    for (const auto& r : kResources) {
      resourceIds_.push_back(newUuid());
      // One time for both created_at and updated_at, so a resource reads as never edited.
      const std::string t = ago(45);
      db_.prepare(
             "INSERT INTO resources(id, type, title, description, industry, region, status, owner_user_id, tags, "
             "created_by, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, 'active', ?, ?, ?, ?, ?)")
          .args(resourceIds_.back(), r.type, r.title, std::string("示例资源：") + r.title + "。", r.industry, r.region,
                users_[static_cast<std::size_t>(pick(4))], joinJsonList(r.tags), users_[0], t, t)
          .run();
    }
  }

  // Eight projects, one per resource and organization, the last two
  // archived; each with three updates.
  void projects() {
    for (int k = 0; k < 8; ++k) {
      const std::string id = newUuid();
      const bool archived = k >= 6;
      const std::string created = ago(200);
      // An active project has a next action 1 to 14 days ahead and empty archive columns; an
      // archived one has the reverse. users_[k % 4] and kMembers[k % 4] are the same member, so
      // the owner's identifier and the written name match.
      db_.prepare(
             "INSERT INTO projects(id, name, goal, notes, organization_id, source_resource_id, owner_user_id, stage, "
             "status, next_action_title, next_action_at, next_action_owner_name, created_by, created_at, updated_at, "
             "archive_conclusion, archive_reason, closed_at, archive_owner_name, archived_at) "
             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
          .args(id, std::string(kOrgs[k].name) + "合作项目", "达成年度合作", "示例项目。", orgIds_[static_cast<std::size_t>(k)],
                resourceIds_[static_cast<std::size_t>(k)], users_[static_cast<std::size_t>(k % 4)], kStages[k % 6],
                kProjectStatuses[k % 6], archived ? "" : kActions[pick(7)],
                archived ? "" : formatTime(now_ + static_cast<int64_t>(1 + pick(14)) * kDayMs),
                archived ? "" : kMembers[k % 4].name, users_[0], created, ago(20), archived ? "completed" : "",
                archived ? "目标已达成" : "", archived ? ago(10) : "", archived ? kMembers[k % 4].name : "",
                archived ? ago(10) : "")
          .run();
      // The updates refer to the project's row, so they follow its insert.
      projectUpdates(id);
    }
  }

  // Written in the same transaction as the data, so the mark cannot exist without it.
  void markAsSample() { db_.prepare("INSERT INTO meta(key, value) VALUES ('demo', '1')").run(); }

 private:
  // Keeps the owner beside the identifier, so later steps can assign rows to the maintainer
  // without a query.
  struct Person {
    std::string id, owner;
  };

  void interactions(const std::string& personId, const std::string& owner) {
    // 0, 1 or 2, so some people have no history at all.
    const int count = pick(3);
    for (int k = 0; k < count; ++k) {
      db_.prepare(
             "INSERT INTO interactions(id, person_id, user_id, type, title, notes, occurred_at, created_at) "
             "VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
          .args(newUuid(), personId, owner, kMethods[pick(4)], kActions[pick(7)], "示例互动记录。", ago(120), ago(120))
          .run();
    }
  }

  void projectUpdates(const std::string& projectId) {
    for (int u = 0; u < 3; ++u) {
      db_.prepare(
             "INSERT INTO project_updates(id, project_id, title, summary, actor_name, channel, status, occurred_at, "
             "created_at) VALUES (?, ?, ?, ?, ?, ?, 'done', ?, ?)")
          .args(newUuid(), projectId, kActions[pick(7)], "示例进展记录。", kMembers[pick(4)].name, "会议", ago(60), ago(60))
          .run();
    }
  }

  // Returns 0 to n - 1; n must be above zero. The standard fixes the output of mt19937 but not
  // that of its distributions, so plain modulo keeps the values equal across standard libraries.
  int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  // A time up to `maxDays` days back, in whole hours.
  std::string ago(int64_t maxDays) {
    // ago(10) subtracts 0 to 239 hours, so the result is never later than now_. The cast comes
    // before the multiplication to keep the milliseconds in 64 bits.
    return formatTime(now_ - static_cast<int64_t>(rng_() % static_cast<unsigned>(maxDays * 24)) * 3600000);
  }
  // Valid only after people() has finished, since it draws from kPeople and not from the current
  // size of people_.
  const Person& anyPerson() { return people_[static_cast<std::size_t>(pick(kPeople))]; }

  Store& db_;
  // Taken once, so all steps measure their times from the same instant.
  const int64_t now_;
  // Identifiers do not come from this generator, so drawing more or fewer of them leaves the
  // sample data unchanged.
  std::mt19937 rng_{20240601};
  std::vector<std::string> users_;
  std::vector<std::string> orgIds_;
  std::vector<Person> people_;
  std::vector<std::string> resourceIds_;
};

bool workspaceExists(Store& db) {
  Stmt st = db.prepare("SELECT 1 FROM workspace");
  return st.step();
}

// passwords must be in the order of kMembers, from which the names and roles are read by index.
void printPasswords(const std::vector<std::pair<std::string, std::string>>& passwords, std::FILE* out) {
  std::fprintf(out, "已创建示例团队“星河咨询（示例）”。以下初始密码只显示这一次：\n");
  for (std::size_t i = 0; i < passwords.size(); ++i) {
    std::fprintf(out, "  %-10s %s  %s（%s）\n", passwords[i].first.c_str(), passwords[i].second.c_str(),
                 kMembers[i].name, std::string(kMembers[i].role) == "admin" ? "管理员" : "成员");
  }
  std::fflush(out);
}

}  // namespace

Status seedDemo(Store& db, std::FILE* out) {
  try {
    // Any workspace counts, real or sample. Returning ok makes a repeated run harmless to the
    // caller: nothing is written and no passwords are printed.
    if (workspaceExists(db)) {
      std::fprintf(out, "已有团队数据，跳过示例数据。\n");
      return ok();
    }
    std::vector<std::pair<std::string, std::string>> passwords;
    std::vector<std::string> hashes;
    for (const auto& m : kMembers) {
      passwords.emplace_back(m.username, randomPassword(12));
      // Done before the transaction opens, so a hashing failure returns with nothing written and
      // the store is not held in a transaction during the hashing.
      auto h = hashPassword(passwords.back().second);
      if (!h) return fail(h.error());
      hashes.push_back(*h);
    }

    Tx tx(db);
    Seeder seed(db, nowMs());
    seed.workspace();
    seed.members(hashes);
    seed.organizations();
    seed.people();
    seed.relationships();
    seed.links();
    seed.followUps();
    seed.opportunities();
    seed.accessRequests();
    seed.resources();
    seed.projects();
    seed.markAsSample();
    tx.commit();
    // After the commit, so the passwords shown belong to accounts that are really stored.
    printPasswords(passwords, out);
  } catch (const StoreError& e) {
    // Only store errors become a failed Status; other exceptions pass on to the caller.
    return fail(Error::plain(std::string("写入示例数据失败：") + e.what()));
  }
  return ok();
}

}  // namespace corvane::teamd
