#include "listing/file_line_tool.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "core/hash_package.h"
#include "core/number.h"
#include "listing/file_entry.h"
#include "paths/list_spec.h"
#include "paths/path_name.h"
#include "paths/path_row.h"

namespace {

// The name field is 13 columns in a layout up to 80 wide; one blank separates it from
// the version columns. A wider layout gives the name field the width the columns and
// a mark after them leave, so that long names fit on their entry's row.
constexpr int kNameField = 13;
constexpr int kNarrowWidth = 80;
// A size of more digits than this (10 GB and more) is shown in a shorter form.
constexpr int kSizeDigits = 10;
constexpr int kMarkWidth = 2;

int NameField(LayoutStream& out, const ColumnTool& columns) {
  const int width = out.MWidthI();
  if (width <= kNarrowWidth) return kNameField;
  std::ostringstream heading;
  columns.DrawHeadingV(heading);
  const int taken = static_cast<int>(heading.str().size()) + 1 + kMarkWidth;
  return std::max(kNameField, width - taken);
}

void WriteRepeated(std::ostream& out, char c, int count) {
  for (int i = 0; i < count; ++i) out.put(c);
}

// "YYYY-MM-DD HH:MM:SS" from the DOS packed date and time, or without the seconds.
void WriteDateTime(std::ostream& out, std::uint16_t date, std::uint16_t time, bool seconds) {
  char text[32];
  int length = std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u", 1980u + (date >> 9),
                             (date >> 5) & 0x0Fu, date & 0x1Fu, time >> 11, (time >> 5) & 0x3Fu);
  if (seconds) {
    length += std::snprintf(text + length, sizeof text - length, ":%02u", 2u * (time & 0x1Fu));
  }
  out.write(text, length);
}

// More than one path, and at least one of them inside an archive.
int ArchiveMode(List* key_list) {
  if (key_list->count() < 2) return 0;
  ListWalk walk(key_list);
  while (HashItem* pair = walk.NextP()) {
    auto* row = static_cast<PathRow*>(static_cast<List*>(pair)->ElementAtP(1));
    if (row->path()->InArchive()) return 1;
  }
  return 0;
}
}  // namespace

ColumnTool::ColumnTool(Ref<List> key_list, int directory_flag, FileDir* file_dir)
    : key_list_(std::move(key_list)),
      path_order_tool_(AdoptRef<Tool>(new PathOrderTool)),
      file_dir_(file_dir),
      directory_flag_(static_cast<std::int16_t>(directory_flag)),
      archive_mode_(static_cast<std::int16_t>(ArchiveMode(key_list_.get()))) {}

ColumnTool::~ColumnTool() = default;

OrderFn ColumnTool::MGetElementOrderPFI() {
  return archive_mode_ != 0 ? FileVersion::LooseOrderI : FileVersion::ExactOrderI;
}

Tool* ColumnTool::CloneRawV() {
  auto* copy = new ColumnTool(key_list_, directory_flag_, file_dir_);
  copy->CopyToolFieldsV(*this);
  return copy;
}

void ColumnTool::MPrintV(HashItem* element, std::ostream* out) {
  if (out == nullptr) return;
  auto* version = dynamic_cast<FileVersion*>(element);
  if (version == nullptr) {
    Tool::MPrintV(element, out);
    return;
  }
  DrawVersionV(*out, version, '-');
}

void ColumnTool::DrawVersionV(std::ostream& out, FileVersion* version, char fill) const {
  if (key_list_->count() > 1) {
    // Both the key list and the path set are in path order: walk them side by side.
    ListWalk pairs(key_list_.get());
    ListWalk holders(version->paths());
    HashItem* holder = holders.NextP();
    while (HashItem* pair = pairs.NextP()) {
      auto* key = static_cast<StringItem*>(static_cast<List*>(pair)->ElementAtP(0));
      auto* row = static_cast<PathRow*>(static_cast<List*>(pair)->ElementAtP(1));
      while (holder != nullptr && PathName::PathOrderI(holder, row->path()) < 0) {
        holder = holders.NextP();
      }
      out.put(holder == row->path() ? key->text()[0] : '-');
    }
    out.put(' ');
  }
  if (directory_flag_ != 0) {
    out << "<+++DIR++> ";
  } else {
    char digits[24];
    int d = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(version->size()));
    if (d > kSizeDigits) {
      // In binary units with one decimal: the columns keep their place.
      double value = static_cast<double>(version->size());
      const char* unit = "KMGTPE";
      value /= 1024;
      while (value >= 1024 && unit[1] != '\0') value /= 1024, ++unit;
      d = std::snprintf(digits, sizeof digits, "%.1f%c", value, *unit);
    }
    WriteRepeated(out, fill, 9 - d);
    out.put(' ');
    out.write(digits, d);
    out.put(' ');
  }
  WriteDateTime(out, version->date(), version->time(), archive_mode_ == 0);
  out.put(' ');
  std::uint8_t attribute = version->attribute();
  if (archive_mode_ != 0) {
    // The loose version order ignores the archive bit, so the line does not show it.
    out.put(fill);
  } else {
    out.put((attribute & 0x20) != 0 ? 'A' : '-');
  }
  out.put((attribute & 0x04) != 0 ? 'S' : '-');
  out.put((attribute & 0x02) != 0 ? 'H' : '-');
  out.put((attribute & 0x01) != 0 ? 'R' : '-');
}

void ColumnTool::DrawHeadingV(std::ostream& out) const {
  if (key_list_->count() > 1) {
    WriteRepeated(out, '*', key_list_->count());
    out.put(' ');
  }
  out << "------SIZE DATE------ TIME-";
  if (archive_mode_ == 0) out << "---";
  out << " ATTR";
}

NonnullRef<ColumnTool> ColumnTool::WithKeyListU(Ref<List> key_list) const {
  NonnullRef<ColumnTool> copy =
      AdoptNonnullRef(new ColumnTool(std::move(key_list), directory_flag_, file_dir_));
  copy->CopyToolFieldsV(*this);
  return copy;
}

// The empty item lays out as the heading, so the tool shows it.
FileLineTool::FileLineTool(Ref<List> key_list, FileDir* file_dir)
    : regular_(AdoptRef(new ColumnTool(key_list, 0, file_dir))),
      directory_(AdoptRef(new ColumnTool(std::move(key_list), 1, file_dir))),
      file_dir_(file_dir) {
  set_show_empty(1);
}

FileLineTool::FileLineTool(Ref<ColumnTool> regular, Ref<ColumnTool> directory, FileDir* file_dir)
    : regular_(std::move(regular)), directory_(std::move(directory)), file_dir_(file_dir) {
  set_show_empty(1);
}

FileLineTool::~FileLineTool() = default;

OrderFn FileLineTool::MGetElementOrderPFI() {
  return FileEntry::EntryOrderI;
}

Tool* FileLineTool::CloneRawV() {
  auto* copy = new FileLineTool(StaticRefCast<ColumnTool>(regular_->MCloneUTool()),
                                StaticRefCast<ColumnTool>(directory_->MCloneUTool()), file_dir_);
  copy->CopyToolFieldsV(*this);
  copy->marks_ = marks_;
  copy->contents_ = contents_;
  return copy;
}

NonnullRef<FileLineTool> FileLineTool::WithKeyListU(Ref<List> key_list) const {
  Ref<ColumnTool> regular = regular_->WithKeyListU(key_list);
  Ref<ColumnTool> directory = directory_->WithKeyListU(std::move(key_list));
  NonnullRef<FileLineTool> copy =
      AdoptNonnullRef(new FileLineTool(std::move(regular), std::move(directory), file_dir_));
  copy->CopyToolFieldsV(*this);
  copy->marks_ = marks_;
  copy->contents_ = contents_;
  return copy;
}

NonnullRef<FileLineTool> FileLineTool::WithDirectoryMarksU(
    const std::unordered_map<std::string, char>* marks) const {
  NonnullRef<FileLineTool> copy =
      AdoptNonnullRef(new FileLineTool(regular_, directory_, file_dir_));
  copy->CopyToolFieldsV(*this);
  copy->marks_ = marks;
  copy->contents_ = contents_;
  return copy;
}

NonnullRef<FileLineTool> FileLineTool::WithContentVerdictsU(const ContentTable* contents) const {
  NonnullRef<FileLineTool> copy =
      AdoptNonnullRef(new FileLineTool(regular_, directory_, file_dir_));
  copy->CopyToolFieldsV(*this);
  copy->marks_ = marks_;
  copy->contents_ = contents;
  return copy;
}

Ref<HashItem> FileLineTool::MSearchPlaceUHashItem(HashItem* whole, HashItem*, const char* text,
                                                  int) {
  auto* entry = dynamic_cast<FileEntry*>(whole);
  if (entry == nullptr || entry->name() == nullptr || text == nullptr) return nullptr;
  size_t length = std::strlen(text);
  if (std::strncmp(entry->name(), text, length) != 0) return nullptr;
  return Number::MakeU(static_cast<std::int32_t>(length));
}

void FileLineTool::MFirstPlaceV(HashItem*, std::int32_t& index, Ref<HashItem>& place, int) {
  index = 0;
  place = nullptr;
}

int FileLineTool::MWantsPlaceKeysI() {
  return 1;
}

NonnullRef<HashItem> FileLineTool::MMakeSearchUHashItem(const char* text) {
  return FileEntry::SearchKeyU(text != nullptr ? text : "");
}

void FileLineTool::MLayOutItemV(LayoutStream* layout, HashItem* element, HashItem* decoration) {
  if (layout == nullptr) return;
  if (IsEmptyItem(element)) {
    *layout << "FILE-NAME";
    WriteRepeated(*layout, '-', NameField(*layout, *regular_) - 9);
    layout->put(' ');
    regular_->DrawHeadingV(*layout);
    return;
  }
  auto* entry = dynamic_cast<FileEntry*>(element);
  if (entry == nullptr) {
    Tool::MLayOutItemV(layout, element, decoration);
    return;
  }
  auto* matched = dynamic_cast<Number*>(decoration);
  DrawEntryV(*layout, entry, matched != nullptr ? matched->value() : 0);
}

void FileLineTool::DrawEntryV(LayoutStream& out, FileEntry* entry, std::int32_t matched) const {
  switch (entry->kind()) {
    case EntryKind::kParent:
      out << "{ Parent }";
      return;
    case EntryKind::kPresentPath:
      out << "{ Pick-Present-PATH }";
      return;
    case EntryKind::kFound:
      break;
  }
  const char* name = entry->name();
  std::int32_t length = static_cast<std::int32_t>(std::strlen(name));
  if (matched < 0) matched = 0;
  if (matched > length) matched = length;
  WriteNameBytes(out, name, static_cast<std::size_t>(matched));
  out.MMarkEndV();
  WriteNameBytes(out, name + matched, static_cast<std::size_t>(length - matched));
  out.put(' ');
  int column = out.MColumnI();
  int row = out.MRowI();
  const int name_field = NameField(out, *regular_);
  if (row == 0 && column <= name_field + 1) {
    WriteRepeated(out, '-', name_field - column);
    out.put(' ');
  } else {
    // The name reaches into the columns: they start on the next row.
    ++row;
  }
  ColumnTool* columns = entry->IsDirectory() ? directory_.get() : regular_.get();
  const ContentVerdict* verdict = nullptr;
  if (contents_ != nullptr && !entry->IsDirectory()) {
    auto found = contents_->find(name);
    if (found != contents_->end() &&
        static_cast<std::int32_t>(found->second.line.size()) == entry->version_count()) {
      verdict = &found->second;
    }
  }
  if (verdict != nullptr) {
    DrawCheckedVersionsV(out, entry, *verdict, row);
    return;
  }
  char fill = '-';
  VersionWalk versions(entry);
  while (HashItem* version = versions.NextP()) {
    out.MMoveToV(name_field + 1, row);
    columns->DrawVersionV(out, static_cast<FileVersion*>(version), fill);
    if (marks_ != nullptr && entry->IsDirectory() && fill == '-') {
      // Past the last column, so every column keeps its place.
      auto found = marks_->find(name);
      out.put(' ');
      out.put(found != marks_->end() ? found->second : '?');
    }
    fill = ' ';
    row = out.MRowI() + 1;
  }
}

void FileLineTool::DrawCheckedVersionsV(LayoutStream& out, FileEntry* entry,
                                        const ContentVerdict& verdict, int row) const {
  const std::int32_t count = entry->version_count();
  const int name_field = NameField(out, *regular_);
  char fill = '-';
  for (std::int32_t i = 0; i < count; ++i) {
    if (verdict.line[static_cast<size_t>(i)] != i) continue;
    FileVersion* version = entry->VersionAtP(i);
    // The paths of every version of the same bytes, on the line of the newest.
    Ref<FileVersion> shown = ShareRef(version);
    for (std::int32_t k = i + 1; k < count; ++k) {
      if (verdict.line[static_cast<size_t>(k)] != i) continue;
      Ref<List> paths = ShareRef(shown->paths());
      ListWalk more(entry->VersionAtP(k)->paths());
      while (HashItem* path = more.NextP()) {
        paths = InsertPathU(std::move(paths), static_cast<PathName*>(path));
      }
      shown = shown->WithPathsU(std::move(paths));
    }
    out.MMoveToV(name_field + 1, row);
    regular_->DrawVersionV(out, shown.get(), fill);
    const char mark = i < static_cast<std::int32_t>(verdict.marks.size())
                          ? verdict.marks[static_cast<size_t>(i)]
                          : ' ';
    if (mark != ' ') {
      // Past the last column, so every column keeps its place.
      out.put(' ');
      out.put(mark);
    }
    fill = ' ';
    row = out.MRowI() + 1;
  }
}
