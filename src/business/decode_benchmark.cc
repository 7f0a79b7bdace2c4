// Throughput of the answer path of "people.list": a 10,000-person answer
// (about 8.6 MB) decoded into people::Person records and encoded again as the
// interface receives it, as the application's bound operation does (records
// read straight from the text, written straight to text). Prints bytes/s of
// answer text; BM_PeopleListThroughTheTree times the tree path beside it.
//
//   business_decode_benchmark --write-answer PATH   writes the answer and exits
//   (so that other engines can be timed on the very same text).
#include <cstring>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "business/client.h"

namespace corvane::business {

// A "people.list" answer of `count` fully filled people.
std::string peopleAnswer(int count) {
  Json list = Json::array();
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    Json p = {
        {"id", "3f1c2a4e-8b7d-4c6a-9e21-" + std::string(12 - n.size(), '0') + n},
        {"name", "联系人" + n},
        {"phone", "138****" + n},
        {"wechat", "wx_contact_" + n},
        {"email", "contact" + n + "@example.com"},
        {"company", "示例科技"},
        {"role", "市场总监"},
        {"industry", "企业服务"},
        {"relationship", i % 3 == 0 ? "strong" : "normal"},
        {"source", "活动会议"},
        {"tags", {"投资人", "长期合作", "华东"}},
        {"notes", "峰会认识 <需跟进> & 约见面谈"},
        {"lastContactAt", "2026-11-02T09:30:00.000Z"},
        {"nextFollowUpAt", "2026-12-20T02:00:00.000Z"},
        {"nextFollowUpNote", "确认合作方案"},
        {"createdAt", "2025-03-14T08:00:00Z"},
        {"updatedAt", "2026-11-02T09:31:12Z"},
        {"interactions",
         {{{"id", "i-" + n}, {"type", "meeting"}, {"title", "季度沟通"},
           {"notes", "谈预算"}, {"occurredAt", "2026-11-02T09:30:00Z"}}}},
        {"opportunities",
         {{{"id", "o-" + n}, {"name", "渠道合作"}, {"status", "进行中"},
           {"estimatedAmount", "250000"}, {"notes", ""}}}},
        {"contactAccess",
         {{"level", "protected"}, {"requestId", ""}, {"requestStatus", ""},
          {"ownerName", "王经理"}, {"visibleFields", Json::array()}}},
        {"introducedBy", nullptr},
        {"score", 87},  // a key the record lacks: dropped on the way
    };
    // Half the people come without history, as a list answer often does.
    if (i % 2 == 1) {
      p["interactions"] = nullptr;
      p["opportunities"] = Json::array();
    }
    list.push_back(std::move(p));
  }
  return list.dump();
}

namespace {

void BM_PeopleListDecodeEncode(benchmark::State& state) {
  const std::string body = peopleAnswer(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto people = decodeAnswer<PeopleList>(body);
    if (!people) {
      state.SkipWithError(people.error().text().c_str());
      break;
    }
    std::string out = encodeText(*people);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(body.size()));
  state.counters["answer_bytes"] = static_cast<double>(body.size());
}
BENCHMARK(BM_PeopleListDecodeEncode)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same answer through the JSON tree: parsed, decoded, encoded, dumped.
void BM_PeopleListThroughTheTree(benchmark::State& state) {
  const std::string body = peopleAnswer(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto value = parseAnswer(body);
    if (!value) {
      state.SkipWithError(value.error().text().c_str());
      break;
    }
    auto people = decode<PeopleList>(*value);
    if (!people) {
      state.SkipWithError(people.error().text().c_str());
      break;
    }
    std::string out = dumpEscaped(encode(*people));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(body.size()));
}
BENCHMARK(BM_PeopleListThroughTheTree)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane::business

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write-answer") == 0) {
    std::ofstream out(argv[2], std::ios::binary);
    out << corvane::business::peopleAnswer(10000);
    return out.good() ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
