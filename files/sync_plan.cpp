/*
 * Builds a synchronisation plan for several compared trees. SyncPlan::Build runs the
 * TreeComparison and hands each difference to one PlanBuilder, whose Add turns it into a SyncItem
 * holding, per tree, what is seen there and what to do. Add first settles, per tree, the seen kind
 * and which tree and entry its version facts come from, including trees an earlier item copies a
 * whole directory into. It then applies the newest, mirror=K or update=K rule and marks conflicts.
 * Totals sums the kept items per tree, and ReadSyncRule and SyncRuleText convert rules to and from
 * text.
 */
#include "files/sync_plan.h"

#include <charconv>
#include <utility>

#include "files/compared_trees.h"
#include "files/tree_compare.h"
#include "listing/exclusions.h"
#include "listing/file_entry.h"
#include "platform/mask.h"

namespace {
// Marks "no entry in this tree"; DirectoryIn also returns it for a failed look-up.
constexpr std::uint32_t kAbsent = TreeComparison::kAbsent;
using Seen = SyncSeen::Kind;
using Act = SyncAction::Kind;

// A directory the plan copies into a tree that lacks it: below it the tree is seen
// holding what the source holds.
struct PendingCopy {
  // The tree that receives the copied directory.
  std::size_t target = 0;
  // The tree the directory is copied from.
  std::size_t source = 0;
  std::string prefix;  // its DOS path below the roots
};

// Why two versions of one time cannot be ordered.
const char* TieReason(const VersionFacts& a, const VersionFacts& b) {
  if (a.size != b.size) return "same time, other sizes";
  if (a.attributes != b.attributes) return "same time and size, other attributes";
  return "same time and size, other contents";
}

class PlanBuilder {
 public:
  // A mask of "*.*" or "*" sets selects_all_, so HoldsHiddenNames skips matching; lookups_ gets
  // one cache slot per tree.
  PlanBuilder(const ComparedTrees& trees, const VersionRules& rules, std::string_view mask,
              const SyncRule& rule)
      : trees_(trees),
        rules_(rules),
        mask_(mask),
        selects_all_(mask == "*.*" || mask == "*"),
        rule_(rule),
        lookups_(trees.count()) {}

  void Add(const TreeComparison::Difference& d, std::vector<SyncItem>& items);

 private:
  struct Lookup {
    std::size_t holder = 0;
    std::uint32_t parent = kAbsent;
    std::uint32_t found = kAbsent;
  };

  const TreeSnapshot& tree(std::size_t t) const { return trees_.tree(t); }
  VersionFacts Facts(std::size_t t, std::uint32_t entry) const;
  SyncSeen SeenOf(std::size_t t, std::uint32_t entry) const;
  std::uint32_t DirectoryIn(std::size_t t, std::size_t holder, std::uint32_t parent);
  bool HoldsHiddenNames(std::size_t t, std::uint32_t directory) const;
  void Newest(SyncItem& item);
  void Mirror(SyncItem& item);
  void Update(SyncItem& item);
  void Conflict(SyncItem& item, const char* why);

  const ComparedTrees& trees_;
  VersionRules rules_;
  MaskMatcher mask_;
  bool selects_all_;
  SyncRule rule_;
  std::vector<PendingCopy> pending_;
  std::vector<Lookup> lookups_;  // per tree, the last directory looked up
  // Per tree of the current difference: where its facts come from, and its version.
  std::vector<std::size_t> source_tree_;
  std::vector<std::uint32_t> source_entry_;
  std::vector<int> version_;
};

// Copies the fields VersionRules compares, widening the size to signed 64 bits.
VersionFacts PlanBuilder::Facts(std::size_t t, std::uint32_t entry) const {
  const TreeSnapshot::Entry& e = tree(t).entry(entry);
  VersionFacts facts;
  facts.date = e.date;
  facts.time = e.time;
  facts.mtime = e.mtime;
  facts.size = static_cast<std::int64_t>(e.size);
  facts.attributes = e.attributes;
  return facts;
}

// A file gives its size and one file; a directory link gives only its kind, and its contents are
// not walked. A directory is walked with an explicit stack, summing SyncEntryPrint of every
// descendant into print while bytes and files count only non-directories. For example, a directory
// holding a.txt (10 bytes) and sub\b (5 bytes) gives files 2 and bytes 15.
SyncSeen PlanBuilder::SeenOf(std::size_t t, std::uint32_t entry) const {
  const TreeSnapshot& snapshot = tree(t);
  const TreeSnapshot::Entry& e = snapshot.entry(entry);
  SyncSeen seen;
  seen.mtime = e.mtime;
  seen.is_link = e.is_link;
  if (!snapshot.IsDirectory(entry)) {
    seen.kind = Seen::kFile;
    seen.size = seen.bytes = e.size;
    seen.files = 1;
    return seen;
  }
  seen.kind = e.is_link ? Seen::kDirectoryLink : Seen::kDirectory;
  if (e.is_link) return seen;
  // All a directory holds, for the totals.
  std::vector<std::uint32_t> stack = {entry};
  while (!stack.empty()) {
    const TreeSnapshot::Entry& dir = snapshot.entry(stack.back());
    stack.pop_back();
    // A directory's children are contiguous entries starting at first_child.
    for (std::uint32_t c = dir.first_child; c < dir.first_child + dir.child_count; ++c) {
      const TreeSnapshot::Entry& child = snapshot.entry(c);
      seen.print += SyncEntryPrint(snapshot.host_name(c), snapshot.IsDirectory(c) && !child.is_link,
                                   child.is_link, child.size, child.mtime);
      if (snapshot.IsDirectory(c)) {
        if (!child.is_link) stack.push_back(c);
      } else {
        seen.bytes += child.size;
        ++seen.files;
      }
    }
  }
  return seen;
}

// The directory of tree t at the place of the holder's directory `parent`, or kAbsent
// when t has no directory (only) there. Differences of one directory come one after the
// other, so the last answer per tree is kept.
std::uint32_t PlanBuilder::DirectoryIn(std::size_t t, std::size_t holder, std::uint32_t parent) {
  Lookup& last = lookups_[t];
  if (last.holder == holder && last.parent == parent) return last.found;
  std::vector<std::uint32_t> chain;
  const TreeSnapshot& from = tree(holder);
  for (std::uint32_t e = parent; e != 0; e = from.parent(e)) chain.push_back(e);
  const TreeSnapshot& in = tree(t);
  std::uint32_t at = 0;
  for (auto it = chain.rbegin(); it != chain.rend() && at != kAbsent; ++it) {
    const TreeSnapshot::Entry& dir = in.entry(at);
    std::uint32_t found = kAbsent;
    for (std::uint32_t c = dir.first_child; c < dir.first_child + dir.child_count; ++c) {
      if (FileEntry::CompareNamesI(in.name(c), from.name(*it)) == 0) {
        if (in.IsDirectory(c) && !in.entry(c).is_link) found = c;
        break;
      }
    }
    at = found;
  }
  // kAbsent answers are cached too.
  last = {holder, parent, at};
  return at;
}

// True when deleting the directory would take names the comparison never saw.
bool PlanBuilder::HoldsHiddenNames(std::size_t t, std::uint32_t directory) const {
  const TreeSnapshot& snapshot = tree(t);
  std::vector<std::uint32_t> stack = {directory};
  while (!stack.empty()) {
    const TreeSnapshot::Entry& dir = snapshot.entry(stack.back());
    stack.pop_back();
    for (std::uint32_t c = dir.first_child; c < dir.first_child + dir.child_count; ++c) {
      if (IsExcludedName(snapshot.name(c))) return true;
      if (snapshot.IsDirectory(c)) {
        if (!snapshot.entry(c).is_link) stack.push_back(c);
      } else if (!selects_all_ && !mask_.Matches(snapshot.name(c))) {
        return true;
      }
    }
  }
  return false;
}

// Overwrites every earlier action: trees where the name lies outside get kLeave, all others
// kConflict.
void PlanBuilder::Conflict(SyncItem& item, const char* why) {
  item.conflict = why;
  for (std::size_t t = 0; t < item.seen.size(); ++t) {
    item.actions[t].kind = item.seen[t].kind == Seen::kOutside ? Act::kLeave : Act::kConflict;
  }
}

// Counting the kinds as bools catches a name that is a file in one tree and a directory or link in
// another. The source is the first tree that holds its own entry and, for files, version 1. If no
// tree qualifies, nothing is done.
void PlanBuilder::Newest(SyncItem& item) {
  const std::size_t count = item.seen.size();
  bool files = false, directories = false, links = false;
  for (const SyncSeen& seen : item.seen) {
    files = files || seen.kind == Seen::kFile;
    directories = directories || seen.kind == Seen::kDirectory;
    links = links || seen.kind == Seen::kDirectoryLink;
  }
  if (files + directories + links > 1) {
    Conflict(item, files ? "a file and a directory" : "a directory and a link to one");
    return;
  }
  // The tree to copy from: the first that holds the newest version itself.
  std::size_t from = count;
  for (std::size_t t = 0; t < count && from == count; ++t) {
    if (source_tree_[t] == t && item.seen[t].kind != Seen::kAbsent &&
        item.seen[t].kind != Seen::kOutside && (!files || version_[t] == 1)) {
      from = t;
    }
  }
  if (from == count) return;
  if (files) {
    for (std::size_t t = 0; t < count; ++t) {
      // Only the first tree at version 2 is checked against the newest for a tie.
      if (item.seen[t].kind != Seen::kFile || version_[t] != 2) continue;
      const VersionFacts newest = Facts(from, source_entry_[from]);
      const VersionFacts next = Facts(source_tree_[t], source_entry_[t]);
      if (rules_.TimesMatch(newest, next)) {
        Conflict(item, TieReason(newest, next));
        return;
      }
      break;
    }
  }
  // Every absent tree, and every file tree not at version 1, copies from the source. For example,
  // with versions 1, 2 and absent, trees 2 and 3 copy from tree 1.
  for (std::size_t t = 0; t < count; ++t) {
    const Seen kind = item.seen[t].kind;
    if (kind == Seen::kAbsent || (kind == Seen::kFile && version_[t] != 1)) {
      item.actions[t] = {Act::kCopy, from};
    }
  }
}

// Tree K is the model: where K lacks the name it is deleted elsewhere, and where the kind or the
// file version differs K's version is copied. Trees seen as outside are never touched.
void PlanBuilder::Mirror(SyncItem& item) {
  const std::size_t k = rule_.tree;
  const SyncSeen& model = item.seen[k];
  if (model.kind == Seen::kOutside) return;  // a directory above goes or stays as a whole
  for (std::size_t t = 0; t < item.seen.size(); ++t) {
    const SyncSeen& seen = item.seen[t];
    if (t == k || seen.kind == Seen::kOutside) continue;
    if (model.kind == Seen::kAbsent) {
      if (seen.kind != Seen::kAbsent) item.actions[t].kind = Act::kDelete;
    } else if (seen.kind != model.kind ||
               (model.kind == Seen::kFile && version_[t] != version_[k])) {
      item.actions[t] = {Act::kCopy, k};
    }
  }
}

// Never deletes. An absent tree gets K's copy, and a tree whose kind differs from K's is a
// conflict. For files of other versions, a tie is a conflict, a newer K (NewestFirst below 0) is
// copied, and an older K leaves that tree alone.
void PlanBuilder::Update(SyncItem& item) {
  const std::size_t k = rule_.tree;
  const SyncSeen& model = item.seen[k];
  if (model.kind == Seen::kOutside || model.kind == Seen::kAbsent) return;
  const char* why = nullptr;
  for (std::size_t t = 0; t < item.seen.size(); ++t) {
    const SyncSeen& seen = item.seen[t];
    if (t == k || seen.kind == Seen::kOutside) continue;
    if (seen.kind == Seen::kAbsent) {
      item.actions[t] = {Act::kCopy, k};
    } else if (seen.kind != model.kind) {
      item.actions[t].kind = Act::kConflict;
      why = model.kind == Seen::kFile || seen.kind == Seen::kFile ? "a file and a directory"
                                                                  : "a directory and a link to one";
    } else if (model.kind == Seen::kFile && version_[t] != version_[k]) {
      const VersionFacts mine = Facts(k, source_entry_[k]);
      const VersionFacts theirs = Facts(source_tree_[t], source_entry_[t]);
      if (rules_.TimesMatch(mine, theirs)) {
        item.actions[t].kind = Act::kConflict;
        why = TieReason(mine, theirs);
      } else if (VersionRules::NewestFirst(mine, theirs) < 0) {
        item.actions[t] = {Act::kCopy, k};
      }
    }
  }
  if (why != nullptr) {
    // The trees in conflict stay as they are; the others still get K's version.
    item.conflict = why;
    item.actions[k].kind = Act::kConflict;
  }
}

// The DOS path joins the names from the root down with backslashes, such as "A\B\C".
void PlanBuilder::Add(const TreeComparison::Difference& d, std::vector<SyncItem>& items) {
  const std::size_t count = trees_.count();
  const std::size_t holder = d.holder;
  const TreeSnapshot& held = tree(holder);
  SyncItem item;
  item.path = TreeComparison::RelativePath(held, d.entries[holder]);
  {
    std::vector<std::uint32_t> chain;
    for (std::uint32_t e = d.entries[holder]; e != 0; e = held.parent(e)) chain.push_back(e);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      if (!item.dos_path.empty()) item.dos_path += '\\';
      item.dos_path += held.name(*it);
    }
  }
  // Copies of directories above this name stay pending; others are done with.
  while (!pending_.empty()) {
    const std::string& prefix = pending_.back().prefix;
    if (item.dos_path.size() > prefix.size() && item.dos_path[prefix.size()] == '\\' &&
        item.dos_path.compare(0, prefix.size(), prefix) == 0) {
      break;
    }
    pending_.pop_back();
  }

  const std::uint32_t parent = held.parent(d.entries[holder]);
  item.seen.assign(count, SyncSeen{});
  item.actions.assign(count, SyncAction{});
  source_tree_.assign(count, 0);
  source_entry_.assign(count, kAbsent);
  version_.assign(count, 0);
  for (std::size_t t = 0; t < count; ++t) {
    source_tree_[t] = t;
    if (d.entries[t] != kAbsent) {
      source_entry_[t] = d.entries[t];
      version_[t] = d.versions[t];
      item.seen[t] = SeenOf(t, d.entries[t]);
      continue;
    }
    // The last matching pending copy wins, the one pushed latest.
    const PendingCopy* copy = nullptr;
    for (const PendingCopy& p : pending_) {
      if (p.target == t) copy = &p;
    }
    if (copy != nullptr) {
      const std::size_t s = copy->source;
      source_tree_[t] = s;
      item.seen[t].kind = Seen::kAbsent;
      // When the source tree lacks the name too, the target stays kAbsent with no facts.
      if (d.entries[s] != kAbsent) {
        source_entry_[t] = d.entries[s];
        version_[t] = d.versions[s];
        item.seen[t] = SeenOf(s, d.entries[s]);
      }
    } else if (DirectoryIn(t, holder, parent) != kAbsent) {
      item.seen[t].kind = Seen::kAbsent;
    }
  }

  switch (rule_.kind) {
    case SyncRule::Kind::kNewest:
      Newest(item);
      break;
    case SyncRule::Kind::kMirror:
      Mirror(item);
      break;
    case SyncRule::Kind::kUpdate:
      Update(item);
      break;
  }

  // A directory that goes, or is replaced, must hold nothing the comparison left out.
  for (std::size_t t = 0; t < count && item.conflict == nullptr; ++t) {
    const SyncAction::Kind act = item.actions[t].kind;
    if ((act == Act::kDelete || act == Act::kCopy) && item.seen[t].kind == Seen::kDirectory &&
        HoldsHiddenNames(source_tree_[t], source_entry_[t])) {
      Conflict(item, "holds names left out of the comparison");
    }
  }
  // Records each directory copy, so later items below this path see the target as holding what the
  // source holds.
  for (std::size_t t = 0; t < count; ++t) {
    const SyncAction& action = item.actions[t];
    if (action.kind == Act::kCopy && item.seen[action.from].kind == Seen::kDirectory) {
      pending_.push_back({t, action.from, item.dos_path});
    }
  }
  // Items whose only actions are leave or conflict, with no conflict reason, are dropped.
  if (item.HasWork() || item.conflict != nullptr) items.push_back(std::move(item));
}
}  // namespace

// Only exact "newest", "mirror=K" or "update=K" are read. from_chars must consume the whole
// number, and K must lie in 1..tree_count. For example, "mirror=2" with three trees gives kMirror
// with tree 1, while "mirror=" and "mirror=2x" are rejected.
bool ReadSyncRule(std::string_view text, std::size_t tree_count, SyncRule& rule,
                  std::string& error) {
  if (text == "newest") {
    rule = {SyncRule::Kind::kNewest, 0};
    return true;
  }
  const std::size_t equals = text.find('=');
  const std::string_view name = text.substr(0, equals);
  if (equals == std::string_view::npos || (name != "mirror" && name != "update")) {
    error = "unknown rule: " + std::string(text) + " (newest, mirror=K or update=K)";
    return false;
  }
  const std::string_view number = text.substr(equals + 1);
  std::size_t k = 0;
  auto [end, status] = std::from_chars(number.data(), number.data() + number.size(), k);
  if (number.empty() || status != std::errc() || end != number.data() + number.size() || k < 1 ||
      k > tree_count) {
    error =
        "rule " + std::string(text) + ": K must be a tree from 1 to " + std::to_string(tree_count);
    return false;
  }
  rule = {name == "mirror" ? SyncRule::Kind::kMirror : SyncRule::Kind::kUpdate, k - 1};
  return true;
}

std::string SyncRuleText(const SyncRule& rule) {
  switch (rule.kind) {
    case SyncRule::Kind::kNewest:
      return "newest";
    case SyncRule::Kind::kMirror:
      return "mirror=" + std::to_string(rule.tree + 1);
    case SyncRule::Kind::kUpdate:
      return "update=" + std::to_string(rule.tree + 1);
  }
  // Reached only for a kind outside the three listed.
  return {};
}

std::uint64_t SyncEntryPrint(std::string_view host_name, bool directory, bool link,
                             std::uint64_t size, std::int64_t mtime) {
  // FNV-1a over the name, then the facts mixed in; entries are summed, so order is free.
  std::uint64_t hash = 14695981039346656037ULL;
  for (char c : host_name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  // The first fact packs directory as bit 1 and link as bit 2; SeenOf passes directory as false
  // for directory links.
  for (std::uint64_t fact : {static_cast<std::uint64_t>(directory) | (link ? 2u : 0u), size,
                             static_cast<std::uint64_t>(mtime)}) {
    hash = (hash ^ fact) * 1099511628211ULL;
    // The extra shift after each multiply mixes high bits into low ones before the next fact.
    hash ^= hash >> 29;
  }
  return hash;
}

// Only copies and deletes count as work; leave and conflict do not.
bool SyncItem::HasWork() const {
  for (const SyncAction& action : actions) {
    if (action.kind == Act::kCopy || action.kind == Act::kDelete) return true;
  }
  return false;
}

// One builder serves the whole run, so pending_ and the lookup caches carry across differences in
// the order Run delivers them.
void SyncPlan::Build(const ComparedTrees& trees, TreeComparison& comparison,
                     const VersionRules& rules, std::string_view mask, const SyncRule& rule) {
  items_.clear();
  tree_count_ = trees.count();
  PlanBuilder builder(trees, rules, mask, rule);
  comparison.Run([&](const TreeComparison::Difference& d) { builder.Add(d, items_); });
}

std::vector<SyncTotals> SyncPlan::Totals() const {
  std::vector<SyncTotals> totals(tree_count_);
  for (const SyncItem& item : items_) {
    for (std::size_t t = 0; t < tree_count_; ++t) {
      const SyncAction& action = item.actions[t];
      SyncTotals& total = totals[t];
      if (action.kind == Act::kCopy) {
        ++total.copies;
        // Copy bytes come from the source tree's seen bytes, and delete bytes from the tree's own.
        total.copy_bytes += item.seen[action.from].bytes;
      } else if (action.kind == Act::kDelete) {
        ++total.deletes;
        total.delete_bytes += item.seen[t].bytes;
      } else if (action.kind == Act::kConflict) {
        ++total.conflicts;
      }
    }
  }
  return totals;
}

bool SyncPlan::Empty() const {
  return items_.empty();
}
