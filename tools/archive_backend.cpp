#include "tools/archive_backend.h"

#include <optional>

namespace {

std::optional<LibarchiveFormat> InProcessFormat(ArchiverKind kind) {
  switch (kind) {
    case ArchiverKind::kZip:
      return LibarchiveFormat::kZip;
    case ArchiverKind::kLzh:
      return LibarchiveFormat::kLha;
    case ArchiverKind::kAny:
      return LibarchiveFormat::kModern;
    default:
      return std::nullopt;
  }
}

// The format name lsar reports for each program's archives.
std::string_view LsarFormatName(ArchiverKind kind) {
  switch (kind) {
    case ArchiverKind::kArc:
      return "ARC";
    case ArchiverKind::kArj:
      return "ARJ";
    case ArchiverKind::kZoo:
      return "Zoo";
    case ArchiverKind::kLzh:
      return "LhA";
    case ArchiverKind::kZip:
      return "Zip";
    case ArchiverKind::kAny:
      break;
  }
  return {};
}

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  }
  return true;
}

}  // namespace

std::string ArchiveNoun(ArchiverKind kind) {
  switch (kind) {
    case ArchiverKind::kArc:
      return "an ARC archive";
    case ArchiverKind::kArj:
      return "an ARJ archive";
    case ArchiverKind::kLzh:
      return "an LZH archive";
    case ArchiverKind::kZip:
      return "a ZIP archive";
    case ArchiverKind::kZoo:
      return "a ZOO archive";
    case ArchiverKind::kAny:
      return "an archive of a known format";
  }
  return "an archive";
}

ArchiveContents ListMembers(ArchiverKind kind, const std::string& archive) {
  if (auto format = InProcessFormat(kind)) {
    ArchiveContents contents = LibarchiveList(*format, archive);
    if (contents.not_own_format) contents.error = "not " + ArchiveNoun(kind);
    return contents;
  }
  ArchiveContents contents = ReadArchive(archive);
  // lsar reads many formats; anything but the program's own is refused, not listed.
  bool other = contents.not_own_format ||
               (!contents.format.empty() && !SameLetters(contents.format, LsarFormatName(kind)));
  if (other) {
    contents.members.clear();
    contents.error = "not " + ArchiveNoun(kind);
    contents.not_own_format = true;
  }
  return contents;
}

std::string WriteMembers(ArchiverKind kind, const std::string& archive,
                         const std::vector<const ArchiveMember*>& wanted,
                         const MemberOutput& output, const MemberWritten& written) {
  if (auto format = InProcessFormat(kind))
    return LibarchiveExtract(*format, archive, wanted, output, written);
  // unar writes one member per run; lsar checks them all in one run first.
  std::map<long long, std::string> damaged = TestMembers(archive, wanted);
  for (const ArchiveMember* member : wanted) {
    if (auto it = damaged.find(member->index); it != damaged.end()) {
      written(*member, it->second);
      continue;
    }
    int fd = output(*member);
    if (fd < 0) continue;
    std::string error;
    WriteMemberData(archive, *member, fd, &error);
    written(*member, error);
  }
  return {};
}
