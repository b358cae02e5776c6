#include "app/content_checks.h"

#include <deque>

#include "files/content_hash.h"

namespace {

constexpr std::uint8_t kNotRegular = 0x04 | 0x10;

// Whether the bytes of versions a and b decide if they are the same.
bool Comparable(const ContentChecks::Request& request, const VersionRules& rules, std::size_t a,
                std::size_t b) {
  const VersionFacts& x = request.facts[a];
  const VersionFacts& y = request.facts[b];
  if (((x.attributes | y.attributes) & kNotRegular) != 0) return false;
  if (request.hosts[a].empty() || request.hosts[b].empty()) return false;
  return rules.Compare(x, y) == VersionRules::Verdict::kSameIfContentsEqual;
}

}  // namespace

void ContentChecks::Restart(const VersionRules& rules) {
  ++generation_;
  table_.clear();
  checked_.clear();
  rules_ = rules;
  rules_.content = true;
  worker_.Replace({});
  std::lock_guard<std::mutex> lock(arrived_lock_);
  arrived_.clear();
}

ContentVerdict ContentChecks::Plan(const Request& request, const VersionRules& rules) {
  const std::size_t count = request.facts.size();
  ContentVerdict plan;
  plan.marks.assign(count, ' ');
  for (std::size_t i = 0; i < count; ++i) {
    plan.line.push_back(static_cast<std::uint16_t>(i));
    for (std::size_t j = 0; j < i; ++j) {
      if (!Comparable(request, rules, i, j)) continue;
      plan.marks[i] = '?';
      plan.marks[j] = '?';
    }
  }
  return plan;
}

ContentVerdict ContentChecks::Check(const Request& request, const VersionRules& rules,
                                    const std::function<bool()>& stop) {
  const std::size_t count = request.facts.size();
  ContentVerdict verdict = Plan(request, rules);
  std::vector<std::uint64_t> hashes(count, 0);
  // 0 not read yet, 1 read, -1 unreadable.
  std::vector<int> read(count, 0);
  auto hash_of = [&](std::size_t i) {
    if (read[i] == 0) read[i] = HashHostFileI(request.hosts[i], hashes[i], stop) == 0 ? 1 : -1;
    return read[i] > 0;
  };
  for (std::size_t i = 0; i < count; ++i) {
    if (verdict.marks[i] == '?') verdict.marks[i] = ' ';
  }
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (verdict.line[j] != j || !Comparable(request, rules, i, j)) continue;
      if (!hash_of(i) || !hash_of(j)) continue;
      if (hashes[i] == hashes[j]) {
        verdict.line[i] = static_cast<std::uint16_t>(j);
        verdict.marks[j] = '=';
        break;
      }
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (read[i] < 0) verdict.marks[i] = '!';
  }
  return verdict;
}

bool ContentChecks::Ask(std::vector<Request> requests) {
  std::deque<WorkThread::Task> tasks;
  bool set = false;
  std::string running;
  {
    std::lock_guard<std::mutex> lock(arrived_lock_);
    running = running_;
  }
  for (Request& request : requests) {
    // The one being read goes on; its verdict comes.
    if (Known(request.name) || (request.name == running && table_.count(running) != 0)) continue;
    ContentVerdict plan = Plan(request, rules_);
    if (plan.marks.find('?') == std::string::npos) continue;
    ContentVerdict& known = table_[request.name];
    set = set || known.line != plan.line || known.marks != plan.marks;
    known = std::move(plan);
    tasks.push_back(
        [this, generation = generation_.load(), request = std::move(request), rules = rules_] {
          {
            std::lock_guard<std::mutex> lock(arrived_lock_);
            running_ = request.name;
          }
          ContentVerdict verdict =
              Check(request, rules, [this, generation] { return generation != generation_; });
          std::lock_guard<std::mutex> lock(arrived_lock_);
          running_.clear();
          // A verdict cut short, or for a listing left since, is dropped.
          if (generation == generation_) {
            arrived_.push_back({generation, {request.name, std::move(verdict)}});
          }
        });
  }
  worker_.Replace(std::move(tasks));
  return set;
}

bool ContentChecks::Collect() {
  std::vector<std::pair<std::uint64_t, std::pair<std::string, ContentVerdict>>> arrived;
  {
    std::lock_guard<std::mutex> lock(arrived_lock_);
    arrived.swap(arrived_);
  }
  bool changed = false;
  for (auto& [generation, verdict] : arrived) {
    // A verdict for a listing left since is dropped.
    if (generation != generation_) continue;
    checked_.insert(verdict.first);
    ContentVerdict& known = table_[verdict.first];
    changed = changed || known.line != verdict.second.line || known.marks != verdict.second.marks;
    known = std::move(verdict.second);
  }
  return changed;
}
