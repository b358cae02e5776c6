#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/archive_reader.h"

// Reads archives in-process through libarchive: a listing is one pass over the
// archive's headers, an extraction one pass that writes every wanted member.

// The formats a reader accepts; anything else is refused as not of its format.
// kModern: tar (plain or compressed), 7z, rar, cab, iso, and a single compressed
// file (.gz, .bz2, .xz, .zst), which lists as one member named like the archive
// without its last extension.
enum class LibarchiveFormat { kZip, kLha, kModern };

// Lists the archive at a host path.
ArchiveContents LibarchiveList(LibarchiveFormat format, const std::string& archive);

// Gives the file descriptor a member's data goes to; -1 skips the member (the
// callback has recorded why).
using MemberOutput = std::function<int(const ArchiveMember&)>;
// Told once per wanted member after its data was written to its descriptor:
// an empty error when all of it arrived and checked out.
using MemberWritten = std::function<void(const ArchiveMember&, const std::string& error)>;

// Walks the archive once and writes the members whose index is in `wanted`
// (indexes as LibarchiveList gives them). Wanted members the walk never
// reached are reported with an error too. An empty result: the archive could
// be read to its end; otherwise why not.
std::string LibarchiveExtract(LibarchiveFormat format, const std::string& archive,
                              const std::vector<const ArchiveMember*>& wanted,
                              const MemberOutput& output, const MemberWritten& written);
