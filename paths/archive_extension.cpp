/*
 * Checks a tag against the archive tag table by a linear scan, exact and case-sensitive, so a
 * lower-case tag never matches.
 */
#include "paths/archive_extension.h"

const char* const kArchiveExtensions[kArchiveExtensionCount] = {
    ".ARC", ".ARJ",    ".LZH",     ".ZIP", ".ZOO", ".TAR", ".TGZ", ".TAR.GZ", ".TBZ", ".TAR.BZ2",
    ".TXZ", ".TAR.XZ", ".TAR.ZST", ".7Z",  ".RAR", ".CAB", ".ISO", ".GZ",     ".BZ2", ".XZ"};

bool IsArchiveExtension(std::string_view tag) {
  for (const char* extension : kArchiveExtensions) {
    if (tag == extension) return true;
  }
  return false;
}
