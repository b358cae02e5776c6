#include "app/content_checks.h"

#include "files/content_cache.h"
#include "files/content_hash.h"

namespace {

constexpr std::uint8_t kNotRegular = 0x04 | 0x10;

// One copy of a request: its version and host path.
struct Copy {
  std::size_t version;
  const std::string* host;
};

std::vector<Copy> CopiesOf(const ContentChecks::Request& request) {
  std::vector<Copy> copies;
  for (std::size_t v = 0; v < request.hosts.size(); ++v) {
    for (const std::string& host : request.hosts[v]) copies.push_back({v, &host});
  }
  return copies;
}

// Whether the bytes of copies of versions a and b decide if they are the same.
bool Comparable(const ContentChecks::Request& request, const VersionRules& rules, std::size_t a,
                std::size_t b) {
  const VersionFacts& x = request.facts[a];
  const VersionFacts& y = request.facts[b];
  if (((x.attributes | y.attributes) & kNotRegular) != 0) return false;
  if (a < request.spellings.size() && b < request.spellings.size() &&
      request.spellings[a] != request.spellings[b]) {
    return false;
  }
  return rules.Compare(x, y) == VersionRules::Verdict::kSameIfContentsEqual;
}

// Per copy: the first copy of the classes of comparable copies it belongs to, or -1 for a
// copy that cannot be read; a class of one is no class.
std::vector<int> Classes(const ContentChecks::Request& request, const VersionRules& rules,
                         const std::vector<Copy>& copies) {
  std::vector<int> classes(copies.size(), -1);
  std::vector<int> members(copies.size(), 0);
  for (std::size_t c = 0; c < copies.size(); ++c) {
    if (copies[c].host->empty()) continue;
    classes[c] = static_cast<int>(c);
    for (std::size_t d = 0; d < c; ++d) {
      if (classes[d] == static_cast<int>(d) &&
          Comparable(request, rules, copies[c].version, copies[d].version)) {
        classes[c] = static_cast<int>(d);
        break;
      }
    }
    ++members[static_cast<std::size_t>(classes[c])];
  }
  for (int& first : classes) {
    if (first >= 0 && members[static_cast<std::size_t>(first)] < 2) first = -1;
  }
  return classes;
}

}  // namespace

ContentChecks::ContentChecks() {
  ContentCache::Session().LoadFile();
}

void ContentChecks::Restart(const VersionRules& rules) {
  table_.clear();
  checked_.clear();
  rules_ = rules;
  rules_.content = true;
  // The file being read stops; its verdict is dropped.
  worker_.Restart();
}

ContentVerdict ContentChecks::Plan(const Request& request, const VersionRules& rules) {
  const std::vector<Copy> copies = CopiesOf(request);
  const std::vector<int> classes = Classes(request, rules, copies);
  ContentVerdict plan;
  plan.marks.assign(copies.size(), ' ');
  // Each version on the line of its first copy, as without checks.
  std::vector<int> first(request.facts.size(), -1);
  for (std::size_t c = 0; c < copies.size(); ++c) {
    int& lead = first[copies[c].version];
    if (lead < 0) lead = static_cast<int>(c);
    plan.line.push_back(static_cast<std::uint16_t>(lead));
  }
  for (std::size_t c = 0; c < copies.size(); ++c) {
    if (classes[c] >= 0) plan.marks[plan.line[c]] = '?';
  }
  return plan;
}

ContentVerdict ContentChecks::Check(const Request& request, const VersionRules& rules,
                                    const std::function<bool()>& stop) {
  const std::vector<Copy> copies = CopiesOf(request);
  const std::size_t count = copies.size();
  const std::vector<int> classes = Classes(request, rules, copies);
  ContentVerdict verdict = Plan(request, rules);
  verdict.marks.assign(count, ' ');
  // Each class read as a whole: the copies of equal bytes join the first of their kind.
  std::vector<int> line(count, -1);
  std::vector<bool> failed(count, false);
  for (std::size_t c = 0; c < count; ++c) {
    if (classes[c] != static_cast<int>(c)) continue;
    std::vector<std::size_t> members;
    std::vector<std::string> hosts;
    for (std::size_t d = c; d < count; ++d) {
      if (classes[d] != static_cast<int>(c)) continue;
      members.push_back(d);
      hosts.push_back(*copies[d].host);
    }
    const ContentGroups groups = GroupByContent(hosts, &ContentCache::Session(), stop);
    for (std::size_t m = 0; m < members.size(); ++m) {
      failed[members[m]] = groups.error[m] != 0;
      line[members[m]] = static_cast<int>(
          members[static_cast<std::size_t>(groups.error[m] == 0 ? groups.group[m] : m)]);
    }
  }
  // A version whose readable copies hold other bytes is split: its other copies (inside
  // archives) get a line of their own; else they stay with its readable ones.
  const std::size_t versions = request.facts.size();
  std::vector<int> readable_line(versions, -1), other_line(versions, -1);
  std::vector<bool> split(versions, false);
  for (std::size_t c = 0; c < count; ++c) {
    if (line[c] < 0 || failed[c]) continue;
    int& known = readable_line[copies[c].version];
    if (known >= 0 && known != line[c]) split[copies[c].version] = true;
    if (known < 0) known = line[c];
  }
  for (std::size_t c = 0; c < count; ++c) {
    if (line[c] >= 0) continue;
    const std::size_t v = copies[c].version;
    if (readable_line[v] >= 0 && !split[v]) {
      line[c] = readable_line[v];
    } else {
      if (other_line[v] < 0) other_line[v] = static_cast<int>(c);
      line[c] = other_line[v];
    }
  }
  // The leader of each line is its first copy: the newest version's.
  std::vector<int> leader(count, -1);
  for (std::size_t c = 0; c < count; ++c) {
    int& lead = leader[static_cast<std::size_t>(line[c])];
    if (lead < 0) lead = static_cast<int>(c);
    verdict.line[c] = static_cast<std::uint16_t>(lead);
  }
  for (std::size_t c = 0; c < count; ++c) {
    const std::size_t lead = verdict.line[c];
    char& mark = verdict.marks[lead];
    if (failed[c]) {
      mark = '!';
    } else if (split[copies[c].version] && !copies[c].host->empty() && mark != '!') {
      mark = '#';
    } else if (copies[lead].version != copies[c].version && mark == ' ') {
      mark = '=';
    }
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
