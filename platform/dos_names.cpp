/*
 * Gives each host name in a directory a DOS name and keeps the pairs in DosNameMap. A DOS name is
 * the upper-case host name with backslashes made '_'. When several host names give the same text,
 * the lowest in byte order keeps it and the others get numbered aliases. Names are packed in
 * text_, indexed by DOS name in slots_ with linear probing, and erased entries are only marked.
 * Add and Remove change one entry when no other name can be affected, else rebuild the whole map.
 */
#include "platform/dos_names.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

#include "platform/screen_text.h"

namespace {

// "NOTES.TXT" -> "NOTES~2.TXT"; a leading dot does not start an extension.
std::string AliasName(std::string_view base, int number) {
  // The last dot starts the extension unless it is the first character: "A.B.TXT" gives
  // "A.B~1.TXT", ".PROFILE" gives ".PROFILE~1".
  size_t dot = base.rfind('.');
  if (dot == std::string_view::npos || dot == 0) dot = base.size();
  std::string alias(base.substr(0, dot));
  alias += '~';
  alias += std::to_string(number);
  alias += base.substr(dot);
  return alias;
}
}  // namespace

std::string UpperName(std::string_view text) {
  return UpperText(text);
}

std::string DosNameFromHost(std::string_view host_name) {
  std::string name = UpperText(host_name);
  std::replace(name.begin(), name.end(), '\\', '_');
  return name;
}

std::string HostNameFromDos(std::string_view dos_name) {
  return std::string(dos_name);
}

void DosNameMap::Clear() {
  text_ = {};
  at_ = {};
  slots_ = {};
  size_ = 0;
  used_slots_ = 0;
  aliases_ = 0;
}

void DosNameMap::Reindex(size_t entries) {
  // A power of two, at least 16 and twice the entries, so masking works and the table stays at
  // most half full: 20 entries give 64.
  size_t capacity = 16;
  while (capacity < entries * 2) capacity *= 2;
  slots_.assign(capacity, kFree);
  used_slots_ = 0;
  for (std::uint32_t entry = 0; entry < at_.size(); ++entry) {
    if (at_[entry] == kGone) continue;
    size_t slot = std::hash<std::string_view>()(DosAt(entry)) & (capacity - 1);
    while (slots_[slot] != kFree) slot = (slot + 1) & (capacity - 1);
    slots_[slot] = entry + 1;
    ++used_slots_;
  }
}

const std::uint32_t* DosNameMap::SlotOf(std::string_view dos_name) const {
  if (slots_.empty()) return nullptr;
  const size_t mask = slots_.size() - 1;
  for (size_t slot = std::hash<std::string_view>()(dos_name) & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t held = slots_[slot];
    // A free slot ends the probe and always exists in a half-full table; a freed slot is passed
    // over.
    if (held == kFree) return nullptr;
    if (held != kFreed && DosAt(held - 1) == dos_name) return &slots_[slot];
  }
}

void DosNameMap::Insert(std::string_view dos_name, std::string_view host_name) {
  if ((used_slots_ + 1) * 2 > slots_.size()) {
    // Entries removed leave their names behind: drop them when there are many.
    if (at_.size() > 2 * size_ + 16) {
      std::vector<std::string> hosts = HostNames();
      std::vector<std::string> doses;
      doses.reserve(size_);
      ForEach([&](std::string_view dos, std::string_view) { doses.emplace_back(dos); });
      const size_t aliases = aliases_;
      Clear();
      for (size_t i = 0; i < hosts.size(); ++i) Insert(doses[i], hosts[i]);
      aliases_ = aliases;
    }
    Reindex(size_ + 1);
  }
  const auto entry = static_cast<std::uint32_t>(at_.size());
  at_.push_back(static_cast<std::uint32_t>(text_.size()));
  text_.insert(text_.end(), dos_name.begin(), dos_name.end());
  text_.push_back('\0');
  if (host_name != dos_name) text_.insert(text_.end(), host_name.begin(), host_name.end());
  text_.push_back('\0');
  const size_t mask = slots_.size() - 1;
  size_t slot = std::hash<std::string_view>()(dos_name) & mask;
  while (slots_[slot] != kFree && slots_[slot] != kFreed) slot = (slot + 1) & mask;
  if (slots_[slot] == kFree) ++used_slots_;
  slots_[slot] = entry + 1;
  ++size_;
}

void DosNameMap::Erase(std::string_view dos_name) {
  const std::uint32_t* slot = SlotOf(dos_name);
  if (slot == nullptr) return;
  at_[*slot - 1] = kGone;
  *const_cast<std::uint32_t*>(slot) = kFreed;
  --size_;
}

std::vector<std::string> DosNameMap::HostNames() const {
  std::vector<std::string> names;
  names.reserve(size_);
  ForEach([&](std::string_view, std::string_view host) { names.emplace_back(host); });
  return names;
}

void DosNameMap::Build(std::vector<std::string> host_names) {
  std::string packed;
  for (const std::string& host : host_names) {
    packed += host;
    packed += '\0';
  }
  const size_t count = host_names.size();
  host_names = {};
  BuildPacked(packed, count);
}

void DosNameMap::BuildPacked(std::string_view packed, size_t count) {
  Clear();
  text_.reserve(2 * packed.size());
  at_.reserve(count);
  Reindex(count);
  // First pass: each DOS name goes to the first host name in name order that has it.
  std::vector<std::string> losers;
  for (size_t at = 0; at < packed.size();) {
    std::string_view host(packed.data() + at);
    at += host.size() + 1;
    std::string dos = DosNameFromHost(host);
    const std::uint32_t* slot = SlotOf(dos);
    if (slot == nullptr) {
      Insert(dos, host);
      continue;
    }
    std::string_view held = HostAt(*slot - 1);
    // Of "NOTES.TXT" and "notes.txt", both giving NOTES.TXT, the first sorts lower and keeps it;
    // "notes.txt" becomes a loser.
    if (host < held) {
      losers.emplace_back(held);
      Erase(dos);
      Insert(dos, host);
    } else {
      losers.emplace_back(host);
    }
  }
  if (losers.empty()) return;
  // Losers are numbered in host name order, each base from 1, skipping aliases already held, so
  // "notes.txt" gets NOTES~1.TXT.
  std::sort(losers.begin(), losers.end());
  std::unordered_map<std::string, int> next_number;
  for (std::string& host : losers) {
    std::string base = DosNameFromHost(host);
    int& number = next_number.try_emplace(base, 1).first->second;
    std::string alias;
    do {
      alias = AliasName(base, number++);
    } while (SlotOf(alias) != nullptr);
    Insert(alias, host);
    ++aliases_;
  }
}

std::optional<std::string_view> DosNameMap::FindHost(std::string_view dos_name) const {
  const std::uint32_t* slot = SlotOf(dos_name);
  if (slot == nullptr) return std::nullopt;
  return HostAt(*slot - 1);
}

std::optional<std::string_view> DosNameMap::FindDos(std::string_view host_name) const {
  for (std::uint32_t entry = 0; entry < at_.size(); ++entry) {
    if (at_[entry] != kGone && HostAt(entry) == host_name) return DosAt(entry);
  }
  return std::nullopt;
}

void DosNameMap::Add(std::string host_name) {
  std::string dos = DosNameFromHost(host_name);
  // A DOS name nobody holds (not even as an alias) changes no other name.
  if (SlotOf(dos) == nullptr) {
    Insert(dos, host_name);
    return;
  }
  if (FindDos(host_name)) return;
  // A clash may shift aliases, so the map is rebuilt with the new name among the others.
  std::vector<std::string> names = HostNames();
  names.push_back(std::move(host_name));
  Build(std::move(names));
}

void DosNameMap::Remove(std::string_view host_name) {
  if (aliases_ == 0) {
    // Without aliases every entry holds its own DOS name, so the others keep theirs.
    std::string dos = DosNameFromHost(host_name);
    std::optional<std::string_view> held = FindHost(dos);
    if (held && *held == host_name) Erase(dos);
    return;
  }
  // With aliases, removing a name may free a plain name or change numbers, so the rest are built
  // again.
  std::vector<std::string> names = HostNames();
  std::erase(names, std::string(host_name));
  Build(std::move(names));
}
