#include "tools/dos_args.h"

#include <cstdlib>

namespace {

char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The host directory of a drive letter; empty when the letter maps nowhere.
std::string DriveRoot(char letter) {
  letter = UpperAscii(letter);
  std::string root = letter == 'C' ? "/" : "";
  const char* drives = std::getenv("QIM_DRIVES");
  std::string_view table = drives ? drives : "";
  while (!table.empty()) {
    std::size_t end = table.find(';');
    std::string_view mapping = table.substr(0, end);
    table = end == std::string_view::npos ? std::string_view() : table.substr(end + 1);
    if (mapping.size() >= 2 && UpperAscii(mapping[0]) == letter && mapping[1] == '=')
      root = std::string(mapping.substr(2));
  }
  return root;
}

std::string WithSlashes(std::string_view text) {
  std::string path(text);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

}  // namespace

std::string HostPathForArgument(std::string_view text) {
  if (!text.empty() && text.front() == '/') return std::string(text);
  if (text.size() >= 2 && IsLetter(text[0]) && text[1] == ':') {
    std::string root = DriveRoot(text[0]);
    if (root.empty()) return {};
    std::string rest = WithSlashes(text.substr(2));
    while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    if (rest.empty()) return root;
    return root.back() == '/' ? root + rest : root + "/" + rest;
  }
  return WithSlashes(text);
}
