#include "platform/dos_names.h"

#include <algorithm>

#include "platform/code_page.h"

namespace {
void UpperAsciiInPlace(std::string& text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// "NOTES.TXT" -> "NOTES~2.TXT"; a leading dot does not start an extension.
std::string AliasName(std::string_view base, int number) {
  size_t dot = base.rfind('.');
  if (dot == std::string_view::npos || dot == 0) dot = base.size();
  std::string alias(base.substr(0, dot));
  alias += '~';
  alias += std::to_string(number);
  alias += base.substr(dot);
  return alias;
}
}  // namespace

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  UpperAsciiInPlace(out);
  return out;
}

std::string DosNameFromHost(std::string_view host_name) {
  std::string name;
  if (IsAscii(host_name) || !Utf8ToCp437(host_name, name)) name.assign(host_name);
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (c == '\\') {
      c = '_';
    }
  }
  return name;
}

std::string HostNameFromDos(std::string_view dos_name) {
  if (IsAscii(dos_name) || IsUtf8OutsideCp437(dos_name)) return std::string(dos_name);
  return Cp437NameToUtf8(dos_name);
}

std::string DosTextFromUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view component = text.substr(start, end - start);
    std::string converted;
    if (!IsAscii(component) && Utf8ToCp437(component, converted)) {
      out += converted;
    } else {
      out += component;
    }
    if (end < text.size()) out += text[end];
    start = end + 1;
  }
  return out;
}

void DosNameMap::Build(std::vector<std::string> host_names) {
  host_by_dos_.clear();
  aliases_ = 0;
  host_by_dos_.reserve(host_names.size());
  // First pass: each DOS name goes to the first host name in name order that has it.
  std::vector<std::string> losers;
  for (std::string& host : host_names) {
    std::string dos = DosNameFromHost(host);
    auto [it, inserted] = host_by_dos_.try_emplace(std::move(dos), std::move(host));
    if (inserted) continue;
    if (host < it->second) std::swap(host, it->second);
    losers.push_back(std::move(host));
  }
  if (losers.empty()) return;
  std::sort(losers.begin(), losers.end());
  std::unordered_map<std::string, int> next_number;
  for (std::string& host : losers) {
    std::string base = DosNameFromHost(host);
    int& number = next_number.try_emplace(base, 1).first->second;
    std::string alias;
    do {
      alias = AliasName(base, number++);
    } while (host_by_dos_.count(alias) != 0);
    host_by_dos_.emplace(std::move(alias), std::move(host));
    ++aliases_;
  }
}

const std::string* DosNameMap::FindHost(std::string_view dos_name) const {
  auto it = host_by_dos_.find(std::string(dos_name));
  return it == host_by_dos_.end() ? nullptr : &it->second;
}

const std::string* DosNameMap::FindDos(std::string_view host_name) const {
  for (const auto& [dos, host] : host_by_dos_) {
    if (host == host_name) return &dos;
  }
  return nullptr;
}

void DosNameMap::Add(std::string host_name) {
  std::string dos = DosNameFromHost(host_name);
  // A DOS name nobody holds (not even as an alias) changes no other name.
  if (host_by_dos_.count(dos) == 0) {
    host_by_dos_.emplace(std::move(dos), std::move(host_name));
    return;
  }
  for (const auto& entry : host_by_dos_) {
    if (entry.second == host_name) return;
  }
  std::vector<std::string> names;
  names.reserve(host_by_dos_.size() + 1);
  for (auto& entry : host_by_dos_) names.push_back(std::move(entry.second));
  names.push_back(std::move(host_name));
  Build(std::move(names));
}

void DosNameMap::Remove(std::string_view host_name) {
  if (aliases_ == 0) {
    // Without aliases every entry holds its own DOS name, so the others keep theirs.
    auto it = host_by_dos_.find(DosNameFromHost(host_name));
    if (it != host_by_dos_.end() && it->second == host_name) host_by_dos_.erase(it);
    return;
  }
  std::vector<std::string> names;
  names.reserve(host_by_dos_.size());
  for (auto& entry : host_by_dos_) {
    if (entry.second != host_name) names.push_back(std::move(entry.second));
  }
  Build(std::move(names));
}
