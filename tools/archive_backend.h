#pragma once

#include <string>
#include <vector>

#include "tools/archive_reader.h"
#include "tools/libarchive_reader.h"
#include "tools/listing_format.h"

// The reader behind each program: libarchive in-process for the formats it
// reads (.ZIP, .LZH and QAR.EXE's modern ones), lsar and unar for the others
// (.ARC, .ARJ, .ZOO). Either way a program reads only archives of its own format.

// "an ARJ archive", "a ZIP archive": how messages name the program's format.
std::string ArchiveNoun(ArchiverKind kind);

// Lists the archive at a host path; an archive of another format gives the
// error "not an ARJ archive" (and so on) and no members.
ArchiveContents ListMembers(ArchiverKind kind, const std::string& archive);

// Writes the wanted members (from ListMembers) as LibarchiveExtract does, in one
// pass over the archive where the reader allows it. An empty result: the
// archive could be read; otherwise why not.
std::string WriteMembers(ArchiverKind kind, const std::string& archive,
                         const std::vector<const ArchiveMember*>& wanted,
                         const MemberOutput& output, const MemberWritten& written);
