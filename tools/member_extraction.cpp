#include "tools/member_extraction.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "platform/dos_find.h"
#include "platform/dos_names.h"
#include "tools/archive_backend.h"
#include "tools/temp_cleanup.h"

namespace {

std::string SystemError(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// Moves the finished temporary file to `name`, replacing only a writable
// regular file. rename() never follows a link at the destination.
bool PlaceFile(const std::string& temp, const std::string& name, std::string* error) {
  struct stat st;
  if (lstat(name.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      *error = name + ": exists and is not a regular file; not replaced";
      return false;
    }
    // QIM's read-only rule, root included: no write bit at all is read-only too.
    DosFindData data;
    MakeDosFindData({}, name, st, nullptr, data);
    if (data.attributes & kDosReadOnly) {
      *error = name + ": read-only; not replaced";
      return false;
    }
    if (rename(temp.c_str(), name.c_str()) != 0) {
      *error = SystemError(name);
      return false;
    }
    return true;
  }
  if (errno != ENOENT) {
    *error = SystemError(name);
    return false;
  }
  if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) {
    *error = SystemError(name);
    return false;
  }
  // A file system without RENAME_NOREPLACE: link() also fails on any existing name.
  if (link(temp.c_str(), name.c_str()) != 0) {
    *error = SystemError(name);
    return false;
  }
  unlink(temp.c_str());
  return true;
}

void SetModificationTime(int fd, const LocalDateTime& t) {
  struct tm local = {};
  local.tm_year = t.year - 1900;
  local.tm_mon = t.month - 1;
  local.tm_mday = t.day;
  local.tm_hour = t.hour;
  local.tm_min = t.minute;
  local.tm_sec = t.second;
  local.tm_isdst = -1;
  time_t when = mktime(&local);
  if (when == static_cast<time_t>(-1)) return;
  struct timespec times[2] = {{0, UTIME_NOW}, {when, 0}};
  futimens(fd, times);
}

// A member's data goes to a private new file first, which is moved into place
// only once complete.
struct PendingFile {
  std::string temp;
  int fd = -1;
};

// Finishes a member whose data went to `file`: its mode, time and place. False
// with *error set (the temporary file gone) when any step fails.
bool FinishFile(const PendingFile& file, const ArchiveMember& member, const std::string& name,
                std::string* error) {
  bool ok = error->empty();
  if (ok) {
    // The member's permission bits, as a copy keeps a file's, but never set-id bits;
    // without any recorded, those of a new file.
    mode_t mask = umask(0);
    umask(mask);
    const mode_t mode = member.mode ? static_cast<mode_t>(*member.mode & 01777) : 0666 & ~mask;
    if (fchmod(file.fd, mode) != 0) {
      *error = SystemError(name);
      ok = false;
    }
  }
  if (ok && member.modified) SetModificationTime(file.fd, *member.modified);
  if (close(file.fd) != 0 && ok) {
    *error = SystemError(name);
    ok = false;
  }
  if (ok) ok = PlaceFile(file.temp, name, error);
  if (!ok) unlink(file.temp.c_str());
  ForgetTempFile(file.temp);
  return ok;
}

// Makes a directory at a path below the working directory whose parent was made or
// checked before, with the member's permission bits where it has them (the owner may
// always fill it); a directory there already is kept, anything else (a link too) refused.
bool MakeDirectory(const std::string& name, const ArchiveMember* member, std::string* error) {
  if (mkdir(name.c_str(), 0777) != 0) {
    const bool exists = errno == EEXIST;
    struct stat st;
    if (!exists || lstat(name.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      *error = exists ? name + ": exists and is not a directory" : SystemError(name);
      return false;
    }
    return true;
  }
  if (member != nullptr && member->mode) {
    chmod(name.c_str(), static_cast<mode_t>((*member->mode & 01777) | 0700));
  }
  return true;
}

// The target of a link at `path` (below the working directory) as a path below the
// working directory, '.' and '..' worked out; nothing when it leads outside it (or is
// absolute).
std::optional<std::string> TargetInside(const std::string& path, const std::string& target) {
  if (target.empty() || target.front() == '/') return std::nullopt;
  std::vector<std::string> parts;
  const std::size_t slash = path.rfind('/');
  std::string joined =
      (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + target;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = joined.find('/', start);
    std::string part = joined.substr(start, end == std::string::npos ? end : end - start);
    if (part == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::string inside;
  for (const std::string& part : parts) inside += (inside.empty() ? "" : "/") + part;
  return inside;
}

// Makes a symbolic link at `path` with the target text, when the target lies inside the
// working directory's tree; a link that would lead out of it is refused. Replaces only
// a writable regular file, as a file member does.
bool MakeLink(const std::string& path, const std::string& target, std::string* error) {
  if (!TargetInside(path, target)) {
    *error = "a link to " + target + ", outside the copy; not made";
    return false;
  }
  const std::size_t slash = path.rfind('/');
  std::string temp =
      (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".qim-link-XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    *error = SystemError("cannot create a file in the working directory");
    return false;
  }
  close(fd);
  // The private name is taken for the link: no other file can appear there meanwhile
  // but one of ours.
  if (unlink(temp.c_str()) != 0 || symlink(target.c_str(), temp.c_str()) != 0) {
    *error = SystemError(path);
    unlink(temp.c_str());
    return false;
  }
  if (!PlaceFile(temp, path, error)) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}

struct Chosen {
  const ArchiveMember* member;
  std::string listed_name;
  std::string out;  // the file written, below the working directory
};

}  // namespace

std::string MemberKey(std::string_view name) {
  std::string key;
  for (char c : name) {
    if (c == '\\') c = '/';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    key += c;
  }
  std::size_t start = key.find_first_not_of(' ');
  if (start == std::string::npos) return {};
  key.erase(0, start);
  while (!key.empty() && (key.back() == ' ' || key.back() == '/')) key.pop_back();
  return key;
}

std::string DosMemberName(std::string_view name) {
  std::string dos;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = name.find_first_of("/\\", start);
    dos += DosNameFromHost(name.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return dos;
    dos += '/';
    start = end + 1;
  }
}

std::vector<std::string> ListFileNames(std::string_view text) {
  std::vector<std::string> names;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of(' ') != std::string_view::npos) names.emplace_back(line);
  }
  return names;
}

ExtractionResult ExtractMembers(ArchiverKind kind, const std::string& archive,
                                const std::vector<ArchiveMember>& members,
                                const std::vector<std::string>& requested) {
  ExtractionResult result;
  struct Named {
    const ArchiveMember* member;
    std::string listed;  // as listed, aliases included
    std::string real;    // the member's own components, one for each listed one
  };
  std::vector<Named> named;
  std::unordered_map<std::string, Chosen> files;
  // Every directory of the archive, stored or implied by the members below it, by the
  // keys of its listed and DOS names: its listed path.
  std::unordered_map<std::string, std::string> all_directories;
  std::vector<Chosen> chosen;
  for (const auto& member : members) {
    std::string listed = ListedName(kind, member);
    if (listed.empty()) continue;
    named.push_back({&member, listed, ExtractedPath(kind, member)});
    for (std::size_t end = listed.find('/'); end != std::string::npos;
         end = listed.find('/', end + 1)) {
      const std::string prefix = listed.substr(0, end);
      all_directories.emplace(MemberKey(prefix), prefix);
      all_directories.emplace(MemberKey(DosMemberName(prefix)), prefix);
    }
    // Names are one member's each (SettleMemberNames). QIM asks for a member by its DOS
    // name, a user by its host name: both find it, the first in the listing for a host
    // name that several aliased members share.
    if (member.directory) continue;
    Chosen candidate{&member, listed, ExtractedFileName(kind, member)};
    files.emplace(MemberKey(listed), candidate);
    files.emplace(MemberKey(DosMemberName(listed)), candidate);
    if (requested.empty()) chosen.push_back(candidate);
  }
  std::set<const ArchiveMember*> taken;
  // The directories to make, by their paths below the working directory (parents
  // first), with the member that stores each, where one does.
  std::map<std::string, const ArchiveMember*> made;
  for (const auto& name : requested) {
    std::string key = MemberKey(name);
    if (auto it = files.find(key); it != files.end()) {
      if (taken.insert(it->second.member).second) chosen.push_back(it->second);
      continue;
    }
    auto dir = all_directories.find(key);
    if (dir == all_directories.end()) {
      result.errors.push_back(name + ": no such member");
      continue;
    }
    // A directory comes out whole: below the working directory, under its own name,
    // with everything below it at its place.
    const std::string& prefix = dir->second;
    const std::size_t above =
        static_cast<std::size_t>(std::count(prefix.begin(), prefix.end(), '/'));
    for (const Named& n : named) {
      if (n.listed.size() <= prefix.size() || n.listed.compare(0, prefix.size(), prefix) != 0 ||
          n.listed[prefix.size()] != '/') {
        continue;
      }
      std::size_t from = 0;
      for (std::size_t i = 0; i < above; ++i) from = n.real.find('/', from) + 1;
      std::string out = n.real.substr(from);
      for (std::size_t slash = out.find('/'); slash != std::string::npos && slash + 1 < out.size();
           slash = out.find('/', slash + 1)) {
        made.try_emplace(out.substr(0, slash), nullptr);
      }
      if (n.member->directory) {
        while (!out.empty() && out.back() == '/') out.pop_back();
        made[out] = n.member;
      } else if (taken.insert(n.member).second) {
        chosen.push_back({n.member, n.listed, out});
      }
    }
  }
  std::vector<std::string> failed;  // nothing is made or written below these
  for (const auto& made_dir : made) {
    // Named, not bound: lambdas capture it.
    const std::string& path = made_dir.first;
    const auto& member = made_dir.second;
    if (std::any_of(failed.begin(), failed.end(),
                    [&path](const std::string& f) { return path.rfind(f + "/", 0) == 0; })) {
      continue;
    }
    std::string error;
    if (MakeDirectory(path, member, &error)) {
      result.extracted.push_back(path + "/");
    } else {
      result.errors.push_back(error);
      failed.push_back(path);
      // Nothing goes below a directory that could not be made.
      std::erase_if(chosen, [&path](const Chosen& c) { return c.out.rfind(path + "/", 0) == 0; });
    }
  }

  std::vector<const ArchiveMember*> wanted;
  std::unordered_map<long long, const Chosen*> by_index;
  for (const auto& c : chosen) {
    // A symbolic link needs no data: it is made from its target text.
    if (c.member->link && !c.member->link_target.empty()) {
      std::string error;
      if (MakeLink(c.out, c.member->link_target, &error)) {
        result.extracted.push_back(c.out);
      } else {
        result.errors.push_back(c.listed_name + ": " + error);
      }
      continue;
    }
    wanted.push_back(c.member);
    by_index.emplace(c.member->index, &c);
  }
  std::unordered_map<long long, PendingFile> pending;
  auto output = [&](const ArchiveMember& member) {
    const std::string& out = by_index.at(member.index)->out;
    const std::size_t slash = out.rfind('/');
    PendingFile file{(slash == std::string::npos ? std::string() : out.substr(0, slash + 1)) +
                     ".qim-extract-XXXXXX"};
    file.fd = CreateNotedTempFile(&file.temp);
    if (file.fd < 0) {
      result.errors.push_back(by_index.at(member.index)->listed_name + ": " +
                              SystemError("cannot create a file in the working directory"));
      return -1;
    }
    pending[member.index] = file;
    return file.fd;
  };
  auto written = [&](const ArchiveMember& member, const std::string& why) {
    const Chosen& c = *by_index.at(member.index);
    auto it = pending.find(member.index);
    std::string error = why;
    if (it == pending.end()) {
      result.errors.push_back(c.listed_name + ": " + error);
      return;
    }
    const std::string& file_name = c.out;
    if (FinishFile(it->second, member, file_name, &error)) {
      result.extracted.push_back(file_name);
    } else {
      result.errors.push_back(c.listed_name + ": " + error);
    }
    pending.erase(it);
  };
  std::string error = WriteMembers(kind, archive, wanted, output, written);
  if (!error.empty()) result.errors.push_back(error);
  return result;
}
