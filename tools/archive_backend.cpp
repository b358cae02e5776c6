/*
 * Routes each archiver program to a reader. The kinds InProcessFormat maps go through libarchive,
 * and the rest go through the lsar and unar helpers. ListMembers turns an archive of another
 * format into an error with no members, and passes the members through SettleMemberNames on either
 * path. On the external path WriteMembers first tests the wanted members, then unpacks the sound
 * ones into one temporary directory and copies each into the descriptor output gives. Each member
 * that gets a descriptor is reported through written, with an empty message on success.
 */
#include "tools/archive_backend.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "tools/member_names.h"

namespace {

// ARC, ARJ and ZOO fall to nullopt, which sends them to lsar and unar in ListMembers and
// WriteMembers.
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

// Compares letters case-insensitively by forcing bit 0x20 on both sides: 'Z' (0x5A) and 'z' (0x7A)
// both become 0x7A. The lengths must match first.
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
  // On this path the reader flags a foreign file itself; only the message is replaced, so it names
  // the program's format.
  if (auto format = InProcessFormat(kind)) {
    ArchiveContents contents = LibarchiveList(*format, archive);
    if (contents.not_own_format) contents.error = "not " + ArchiveNoun(kind);
    SettleMemberNames(kind, contents.members);
    return contents;
  }
  ArchiveContents contents = ReadArchive(archive);
  // lsar reads many formats; anything but the program's own is refused, not listed.
  bool other = contents.not_own_format ||
               (!contents.format.empty() && !SameLetters(contents.format, LsarFormatName(kind)));
  // A foreign archive keeps no members, so nothing is listed or extracted; for example, lsar
  // naming anything but "ARC" for PKUNPAK gives "not an ARC archive".
  if (other) {
    contents.members.clear();
    contents.error = "not " + ArchiveNoun(kind);
    contents.not_own_format = true;
  }
  SettleMemberNames(kind, contents.members);
  return contents;
}

std::string WriteMembers(ArchiverKind kind, const std::string& archive,
                         const std::vector<const ArchiveMember*>& wanted,
                         const MemberOutput& output, const MemberWritten& written) {
  if (auto format = InProcessFormat(kind))
    return LibarchiveExtract(*format, archive, wanted, output, written);
  // lsar checks every wanted member in one run, then unar writes the sound ones
  // in one run into a private directory. A member unar did not leave where it
  // belongs (a name it spelled otherwise, a link) is written by a run of its own.
  std::map<long long, std::string> damaged = TestMembers(archive, wanted);
  std::vector<const ArchiveMember*> sound;
  for (const ArchiveMember* member : wanted) {
    if (auto it = damaged.find(member->index); it != damaged.end()) {
      // What lsar cannot unpack of an .ARC (a Squeezed member), arc itself may.
      int fd = kind == ArchiverKind::kArc ? output(*member) : -1;
      if (fd >= 0 && UnpackWithArc(archive, *member, fd)) {
        written(*member, {});
        continue;
      }
      // arc may have written part of the member before failing, so the file is emptied and
      // rewound; if that fails, the write error replaces lsar's reason.
      if (fd >= 0 && (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0)) {
        written(*member, std::string("cannot write: ") + std::strerror(errno));
        continue;
      }
      // Reports the reason TestMembers gave for this member.
      written(*member, it->second);
    } else {
      sound.push_back(member);
    }
  }
  if (sound.empty()) return {};
  std::string directory = ".qim-unpack-XXXXXX";
  // A single member skips the shared directory: made stays false, unpacked follows, and
  // WriteMemberData writes the member on its own below.
  const bool made = sound.size() > 1 && mkdtemp(directory.data()) != nullptr;
  std::string ignored;
  // The batch error is dropped because each member then falls back to its own unar run, which
  // yields its own message.
  const bool unpacked = made && UnpackMembers(archive, sound, directory, &ignored);
  for (const ArchiveMember* member : sound) {
    int fd = output(*member);
    // A negative descriptor means the member is not written, and written is not called for it.
    if (fd < 0) continue;
    std::string error;
    bool copied = unpacked && CopyUnpackedMember(directory, *member, fd);
    // A partial copy is cut back to empty and rewound so the per-member unar run starts at offset
    // zero.
    if (!copied && (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0)) {
      error = std::string("cannot write: ") + std::strerror(errno);
    } else if (!copied) {
      WriteMemberData(archive, *member, fd, &error);
    }
    written(*member, error);
  }
  if (made) {
    std::error_code failed;
    std::filesystem::remove_all(directory, failed);
  }
  // Empty means the archive could be read; per-member failures go only through written.
  return {};
}
