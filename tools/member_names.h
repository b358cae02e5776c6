#pragma once

#include <vector>

#include "tools/archive_reader.h"
#include "tools/listing_format.h"

// Settles the names a program lists and extracts members by, once per archive read:
// - of several file members with one name the last wins, as an extraction in archive
//   order leaves it (an updated file appended to a tar); the others are dropped;
// - names that differ only where QIM's DOS view does not tell them apart (README and
//   Readme in one directory) are told apart as host entries are: the first in name order
//   keeps its name, the others are listed by VFAT-style aliases (README~1), which
//   requests may name; extraction still writes the member's own name;
// - a member whose name starts with '.' is hidden, as a host entry of that name is.
void SettleMemberNames(ArchiverKind kind, std::vector<ArchiveMember>& members);
