#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/archive_reader.h"

// The five archiver programs and the listings they print: each in the shape the
// real program had, so the archive reader finds heading, rule, columns and end.

// kAny is QIM's own reader of the modern formats (tar and its compressions, 7z, rar,
// cab, iso, single compressed files): the .ZIP shape with four-digit years.
enum class ArchiverKind { kArc, kArj, kLzh, kZip, kZoo, kAny };

// The program named by argv[0]'s last component (PKUNPAK.EXE, ARJ.EXE, LHA.EXE,
// PKUNZIP.EXE, ZOO.EXE, QAR.EXE; case-insensitive, ".EXE" optional).
std::optional<ArchiverKind> ArchiverKindFromProgramName(std::string_view argv0);

std::string_view ProgramName(ArchiverKind kind);

// The member's path as the listing shows it, and as extraction requests must
// name it: '/' between components; empty, "." and ".." components dropped;
// control characters (and, in the .ARC listing, whose name is its first word,
// blanks) shown as '_', and so is a run of hyphens as long as the program's end
// rule; blanks trimmed at both ends; '/' after a directory.
// Empty when nothing nameable is left (such members are neither listed nor
// extracted). A member's listed_name, where set, stands instead.
std::string ListedName(ArchiverKind kind, const ArchiveMember& member);

// The name's last component.
std::string ListedFileName(const std::string& listed_name);

// The file an extraction writes: the last component of the member's own name,
// as ListedName cleans it but with blanks and runs of hyphens kept (the .ARC
// listing shows "a b.txt" as a_b.txt; it is extracted as "a b.txt").
std::string ExtractedFileName(ArchiverKind kind, const ArchiveMember& member);
// The whole cleaned path of that name, '/' after a directory: its components stand one
// for one with those of ListedName.
std::string ExtractedPath(ArchiverKind kind, const ArchiveMember& member);

// The whole listing as the program prints it for its list command.
std::string FormatListing(ArchiverKind kind, const std::vector<ArchiveMember>& members);
