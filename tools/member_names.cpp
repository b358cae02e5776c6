#include "tools/member_names.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/dos_names.h"

namespace {

// The '/'-separated components of a listed name, without the directory's trailing '/'.
std::vector<std::string_view> Components(std::string_view name) {
  if (!name.empty() && name.back() == '/') name.remove_suffix(1);
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    std::size_t end = name.find('/', start);
    parts.push_back(name.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// The aliases of every listed path (its components joined with '/') whose last
// component shares its DOS name with another entry of its directory.
std::unordered_map<std::string, std::string> Aliases(const std::vector<std::string>& listed) {
  // Each directory's entries, by their host spelling, from every member's path.
  std::unordered_map<std::string, std::unordered_set<std::string>> children;
  for (const std::string& name : listed) {
    if (name.empty()) continue;
    std::string parent;
    for (std::string_view part : Components(name)) {
      children[parent].emplace(part);
      if (!parent.empty()) parent += '/';
      parent += part;
    }
  }
  std::unordered_map<std::string, std::string> aliases;
  for (const auto& [parent, names] : children) {
    if (names.size() < 2) continue;
    std::unordered_set<std::string> dos_names;
    bool clash = false;
    for (const std::string& name : names)
      clash = !dos_names.insert(DosNameFromHost(name)).second || clash;
    if (!clash) continue;
    DosNameMap map;
    map.Build(std::vector<std::string>(names.begin(), names.end()));
    if (map.aliases() == 0) continue;
    const std::string prefix = parent.empty() ? std::string() : parent + "/";
    map.ForEach([&aliases, &prefix](std::string_view dos, std::string_view host) {
      if (dos == DosNameFromHost(host)) return;
      aliases.emplace(prefix + std::string(host), std::string(dos));
    });
  }
  return aliases;
}

}  // namespace

void SettleMemberNames(ArchiverKind kind, std::vector<ArchiveMember>& members) {
  std::vector<std::string> listed(members.size());
  std::vector<bool> kept(members.size(), true);
  std::unordered_map<std::string, std::size_t> holder;  // listed name -> member
  for (std::size_t i = 0; i < members.size(); ++i) {
    listed[i] = ListedName(kind, members[i]);
    if (listed[i].empty()) continue;
    auto [it, fresh] = holder.try_emplace(listed[i], i);
    if (fresh) continue;
    // A directory stands once; a file's later copy replaces the earlier one.
    if (members[i].directory) {
      kept[i] = false;
    } else {
      kept[it->second] = false;
      it->second = i;
    }
  }
  holder.clear();
  std::unordered_map<std::string, std::string> aliases = Aliases(listed);
  std::vector<ArchiveMember> settled;
  settled.reserve(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (!kept[i]) continue;
    ArchiveMember& member = members[i];
    std::vector<std::string_view> parts = Components(listed[i]);
    if (!listed[i].empty() && parts.back().front() == '.') member.hidden = true;
    if (!aliases.empty() && !listed[i].empty()) {
      std::string path, shown;
      for (std::string_view part : parts) {
        if (!path.empty()) path += '/';
        path += part;
        if (!shown.empty()) shown += '/';
        auto alias = aliases.find(path);
        shown += alias == aliases.end() ? std::string(part) : alias->second;
      }
      if (member.directory) shown += '/';
      listed[i] = std::move(shown);
    }
    // Kept, so that the name is not worked out again for every use.
    member.listed_name = std::move(listed[i]);
    settled.push_back(std::move(member));
  }
  members = std::move(settled);
}
