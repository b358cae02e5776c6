#pragma once

#include <string_view>

// The tags (dot included, upper case) of the archive types QIM looks into, in the
// order of the archive-type table: the five DOS ones, then the modern ones. Path
// names use them to tell a place inside an archive; the table adds how to list and
// extract each one.
inline constexpr int kArchiveExtensionCount = 20;
extern const char* const kArchiveExtensions[kArchiveExtensionCount];

// True when the tag is the extension of a known archive type (exact, case-sensitive).
bool IsArchiveExtension(std::string_view tag);
