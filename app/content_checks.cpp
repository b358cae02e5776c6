#include "app/content_checks.h"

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
  table_.clear();
  checked_.clear();
  rules_ = rules;
  rules_.content = true;
  // The file being read stops; its verdict is dropped.
  worker_.Restart();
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
  std::vector<WorkQueue<ContentVerdict>::Request> work;
  bool set = false;
  for (Request& request : requests) {
    if (Known(request.name)) continue;
    ContentVerdict plan = Plan(request, rules_);
    if (plan.marks.find('?') == std::string::npos) continue;
    ContentVerdict& known = table_[request.name];
    set = set || known.line != plan.line || known.marks != plan.marks;
    known = std::move(plan);
    // The one being read goes on when asked for again; its verdict comes.
    std::string name = request.name;
    work.push_back(
        {std::move(name),
         [request = std::move(request), rules = rules_](const std::atomic<bool>& cancel) {
           ContentVerdict verdict = Check(request, rules, [&cancel] { return cancel.load(); });
           // Cut short: the verdict is not to be used.
           return cancel.load() ? std::nullopt : std::optional<ContentVerdict>(std::move(verdict));
         }});
  }
  worker_.Ask(std::move(work));
  return set;
}

bool ContentChecks::Collect() {
  bool changed = false;
  for (auto& [name, verdict] : worker_.Collect()) {
    checked_.insert(name);
    ContentVerdict& known = table_[name];
    changed = changed || known.line != verdict.line || known.marks != verdict.marks;
    known = std::move(verdict);
  }
  return changed;
}
