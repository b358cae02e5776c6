#pragma once

#include <cstdint>
#include <functional>

#include "core/ref.h"

class FileEntry;
class List;

// Telling the entries that differ between the paths of a listing from those that are
// the same everywhere.

// What hiding the same entries left out: the entries, and the bytes each path holds
// of them (every path holds the same ones).
struct HiddenTotals {
  std::int64_t files = 0;
  std::int64_t bytes = 0;
};

// True for a found entry that is not one version held by every one of the `paths`
// paths: a name missing somewhere, or with versions that differ.
bool IsDifferenceI(FileEntry* e, std::int32_t paths);

// The entries (looked at) without those that are the same in every path, in the same
// order; the pseudo entries stay. A directory stays too: its date says nothing of what
// it holds, unless `same_below` says all below it is the same everywhere (compare mode),
// when it is hidden too. With content checks, `content` decides for a file: 1 its copies
// hold the same bytes in every path (hidden), 0 they do not or that is not known yet
// (shown), -1 the checks have nothing to say (the rule above). The hidden entries are
// counted into `hidden`. A new reference.
NonnullRef<List> DifferencesOnlyU(List* entries, std::int32_t paths, HiddenTotals& hidden,
                                  const std::function<bool(FileEntry*)>& same_below = nullptr,
                                  const std::function<int(FileEntry*)>& content = nullptr);
