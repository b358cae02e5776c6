#include "paths/path_text.h"

#include <vector>

#include "paths/archive_extension.h"
#include "platform/dos_drives.h"
#include "platform/dos_names.h"
#include "platform/dos_path.h"

std::string JoinPathText(std::string_view b, std::string_view a) {
  std::string out(b);
  if (!a.empty() && !b.empty() && b.back() != '\\') out += '\\';
  if (!a.empty() && a.front() == '\\') a.remove_prefix(1);
  out += a;
  return out;
}

namespace {
// NormalisePathText with or without putting the letters in upper case.
std::string Normalise(std::string_view text, bool keep_case) {
  // The drive stays; the rest is a run of components, each after a backslash. "." goes,
  // ".." takes the component before it along, and nothing climbs into the drive.
  size_t keep = text.size() < 2 ? text.size() : 2;
  std::string_view rest = text.substr(keep);
  std::vector<std::string_view> components;
  bool first_bare = !rest.empty() && rest.front() != '\\';  // "C:X": no backslash yet
  size_t start = first_bare ? 0 : 1;
  while (start <= rest.size() && !rest.empty()) {
    size_t end = rest.find('\\', start);
    if (end == std::string_view::npos) end = rest.size();
    std::string_view part = rest.substr(start, end - start);
    if (part == "..") {
      if (!components.empty()) components.pop_back();
    } else if (part != ".") {
      components.push_back(part);
    }
    start = end + 1;
  }
  std::string out(text.substr(0, keep));
  for (std::string_view part : components) {
    out += '\\';
    out += part;
  }
  return keep_case ? out : UpperName(out);
}

// The DOS text of a host path with each name in the host path's own spelling where
// the DOS name is that name in upper case; an alias (README~1) stays as it is.
std::string HostSpelling(const std::string& dos, std::string_view host) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t end = dos.find('\\', start);
    parts.push_back(dos.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::vector<std::string> names = HostPathComponents(host);
  for (size_t i = 1; i < parts.size() && i <= names.size(); ++i) {
    std::string& part = parts[parts.size() - i];
    const std::string& spelled = names[names.size() - i];
    if (spelled != part && UpperName(spelled) == part) part = spelled;
  }
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '\\';
    out += parts[i];
  }
  return out;
}

// AbsolutePathText, with or without putting the letters in upper case.
std::string Absolute(std::string_view typed, bool keep_case) {
  std::string text;
  if (!typed.empty() && typed.front() == '/') {
    // A host path: its DOS text on the drive that holds it.
    if (HostPathToDosText(typed, text) != 0) {
      text = std::string(typed);
    } else if (keep_case) {
      text = HostSpelling(text, typed);
    }
  } else {
    text = std::string(typed);
  }
  for (char& c : text) {
    if (c == '/') c = '\\';
  }

  std::string_view rest = text;
  char drive;
  // A backslash before the colon is a separator, not a drive ("\\:" is the root's ":").
  if (rest.size() >= 2 && rest[1] == ':' && rest[0] != '\\') {
    drive = rest[0];
    if (drive >= 'a' && drive <= 'z') drive = static_cast<char>(drive - 'a' + 'A');
    rest.remove_prefix(2);
  } else {
    drive = DosCurrentDrive();
  }
  std::string base;
  if (!rest.empty()) {
    if (rest.front() == '\\') {
      rest.remove_prefix(1);
    } else if (DosGetCurrentDirectory(drive, base) != 0) {
      base.clear();
    }
  }
  std::string start{drive, ':'};
  return Normalise(JoinPathText(JoinPathText(start, base), rest), keep_case);
}
}  // namespace

std::string NormalisePathText(std::string_view text) {
  return Normalise(text, false);
}

std::string JoinPathTextNormalised(std::string_view b, std::string_view a) {
  return NormalisePathText(JoinPathText(b, a));
}

std::string AbsolutePathText(std::string_view typed) {
  return Absolute(typed, false);
}

std::vector<std::string> TypedComponentNames(std::string_view typed) {
  const std::string spelled = Absolute(typed, true);
  std::vector<std::string> names;
  size_t start = spelled.find('\\');
  while (start != std::string::npos) {
    size_t end = spelled.find('\\', start + 1);
    std::string component =
        spelled.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    // Where the tag starts is decided as for the upper-case text.
    const std::string upper = UpperName(component);
    component.resize(SplitComponent(upper).name.size());
    names.push_back(std::move(component));
    start = end;
  }
  return names;
}

std::string_view DefaultTag(std::string_view name) {
  size_t last = name.rfind('.');
  if (last == std::string_view::npos) return {};
  // Long names hold several dots (PROJECT-1.2.3.ZIP): the last one starts the tag, unless
  // the two last parts make a known archive extension (.TAR.GZ).
  if (last > 0) {
    size_t before = name.rfind('.', last - 1);
    if (before != std::string_view::npos && IsArchiveExtension(name.substr(before)))
      return name.substr(before);
  }
  return name.substr(last);
}

bool IsKnownTag(std::string_view tag) {
  return tag.empty() || tag == "TEXT" || tag == "DATA" || IsArchiveExtension(tag);
}

ComponentParts SplitComponent(std::string_view component) {
  ComponentParts parts{component, {}, false};
  size_t open = component.rfind('[');
  if (open == std::string_view::npos) return parts;
  std::string_view inside = component.substr(open + 1);
  size_t close = inside.find(']');
  if (close != std::string_view::npos) {
    if (close + 1 != inside.size()) return parts;
    inside = inside.substr(0, close);
  }
  if (!IsKnownTag(inside)) return parts;
  parts.name = component.substr(0, open);
  parts.tag = inside;
  parts.has_tag = true;
  return parts;
}
