/*
 * Builds the lines of a list for choosing one copy of an entry among the listing's paths.
 * ChoicesForEntry pairs each path with a line made by VersionChoiceText; VersionChoiceTool prints
 * those lines, looked up by the path's pointer; ChoicePathsU turns the same paths into the list
 * the tool walks, so lines and list keep one order.
 */
#include "app/version_choice.h"

#include <cstdio>

#include "core/string_item.h"
#include "listing/file_dir.h"
#include "listing/file_entry.h"
#include "paths/list_spec.h"
#include "paths/ordered_list.h"
#include "paths/path_name.h"

std::string VersionChoiceText(const std::string& key, std::int32_t version, FileVersion* v,
                              const std::string& path, bool directory) {
  // A path without a version gets a dash and 32 blanks instead of the version, date, time and
  // size, which is the same 38-character width, so every path starts in one column.
  if (v == nullptr) return key + " -    " + std::string(32, ' ') + path;
  char fields[96];
  // Date and time are packed DOS fields: the year counts from 1980 in bits 9 and up, with month
  // and day below it. Seconds are stored halved, so a low time field of 22 shows as 44.
  const unsigned date = v->date();
  const unsigned time = v->time();
  const std::string size = directory ? "<+++DIR++>" : std::to_string(v->size());
  std::snprintf(fields, sizeof fields, " v%-3d %04u-%02u-%02u %02u:%02u:%02u %10s  ", version + 1,
                1980u + (date >> 9), (date >> 5) & 0x0Fu, date & 0x1Fu, time >> 11,
                (time >> 5) & 0x3Fu, 2u * (time & 0x1Fu), size.c_str());
  return key + fields + path;
}

namespace {
std::string KeyAt(FileDir* listing, std::int32_t i) {
  List* keys = listing->key_list();
  // An index outside the key list shows "?" instead of failing.
  if (i < 0 || i >= keys->count()) return "?";
  auto* key = static_cast<StringItem*>(static_cast<List*>(keys->ElementAtP(i))->ElementAtP(0));
  return std::string(key->text(), static_cast<size_t>(key->length()));
}
}  // namespace

VersionChoices ChoicesForEntry(FileDir* listing, const FileEntry* e, bool grouped) {
  VersionChoices choices;
  List* paths = listing->spec()->paths();
  const size_t count = static_cast<size_t>(paths->count());
  // Per path: the version it holds, or -1.
  std::vector<std::int32_t> held(count, -1);
  std::vector<std::int32_t> order;
  // Only a found entry has versions; for any other kind, or none, every path stays at -1.
  if (e != nullptr && e->kind() == EntryKind::kFound) {
    for (std::int32_t vi = 0; vi < e->version_count(); ++vi) {
      ListWalk holders(e->VersionAtP(vi)->paths());
      while (HashItem* holder = holders.NextP()) {
        const std::int32_t i = FindPathI(paths, static_cast<PathName*>(holder));
        if (i < 0) continue;
        held[static_cast<size_t>(i)] = vi;
        order.push_back(i);
      }
    }
  }
  // Ungrouped, every path follows in listing order. Grouped, the paths without a version come
  // after the holders.
  if (!grouped) order.clear();
  for (size_t i = 0; i < count; ++i) {
    if (!grouped || held[i] < 0) order.push_back(static_cast<std::int32_t>(i));
  }
  for (std::int32_t i : order) {
    auto* path = static_cast<PathName*>(paths->ElementAtP(i));
    const std::int32_t vi = held[static_cast<size_t>(i)];
    choices.paths.push_back(path);
    choices.lines.push_back(
        VersionChoiceText(KeyAt(listing, i), vi, vi >= 0 ? e->VersionAtP(vi) : nullptr,
                          path->DisplayText(), e != nullptr && e->IsDirectory()));
  }
  return choices;
}

VersionChoiceTool::VersionChoiceTool(const VersionChoices& choices) {
  // A path given twice keeps its later line.
  for (size_t i = 0; i < choices.paths.size(); ++i) lines_[choices.paths[i]] = choices.lines[i];
}

VersionChoiceTool::~VersionChoiceTool() = default;

void VersionChoiceTool::MPrintV(HashItem* element, std::ostream* out) {
  if (out == nullptr) return;
  auto found = lines_.find(element);
  const std::string text =
      found != lines_.end() ? found->second : static_cast<PathName*>(element)->DisplayText();
  WriteNameBytes(*out, text.data(), text.size());
}

Tool* VersionChoiceTool::CloneRawV() {
  auto* copy = new VersionChoiceTool;
  copy->CopyToolFieldsV(*this);
  copy->lines_ = lines_;
  return copy;
}

NonnullRef<List> ChoicePathsU(const VersionChoices& choices) {
  std::vector<Ref<HashItem>> items;
  items.reserve(choices.paths.size());
  for (PathName* p : choices.paths) items.push_back(ShareRef(p));
  return BuildListU(std::move(items));
}
