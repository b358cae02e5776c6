#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/list.h"
#include "core/ref.h"
#include "core/tool.h"

class FileDir;
class FileEntry;
class FileVersion;
class PathName;

// A line of a list that chooses among the copies of an entry: the tree's key, the number
// of the version (v1 the newest, as the report counts), its date, time and size, and the
// path, as "3 v1   2024-05-20 09:01:44       5210  C:\REL\CHANGES.TXT"; a directory's
// size is "<+++DIR++>".
std::string VersionChoiceText(const std::string& key, std::int32_t version, FileVersion* v,
                              const std::string& path, bool directory = false);

// The listing's paths ordered for choosing a copy of the entry: with grouped, those that
// hold a version grouped by version with the newest first, then the others; else in path
// order. With each, the line that shows it ("-" for the version of a path without one).
struct VersionChoices {
  std::vector<PathName*> paths;
  std::vector<std::string> lines;
};
VersionChoices ChoicesForEntry(FileDir* listing, const FileEntry* e, bool grouped);

// Prints PathName elements by the lines given for them (the path's display text for one
// without a line); every byte of a line takes one cell. The paths are borrowed from the
// listing the lines were made for.
class VersionChoiceTool : public Tool {
 public:
  explicit VersionChoiceTool(const VersionChoices& choices);
  ~VersionChoiceTool() override;
  void MPrintV(HashItem* element, std::ostream* out) override;

 protected:
  Tool* CloneRawV() override;

 private:
  VersionChoiceTool() = default;
  std::unordered_map<const HashItem*, std::string> lines_;
};

// The choices' paths as a list, in their order.
NonnullRef<List> ChoicePathsU(const VersionChoices& choices);
