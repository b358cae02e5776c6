#include "listing/file_line_tool.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/hash_package.h"
#include "core/number.h"
#include "listing/file_entry.h"
#include "paths/list_spec.h"
#include "paths/path_name.h"
#include "paths/path_row.h"
#include "platform/dos_time.h"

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

// Whether two versions of an entry draw the same columns.
bool LookAlike(const FileVersion* a, const FileVersion* b, bool archive_mode) {
  const std::uint8_t shown = archive_mode ? 0x07 : 0x27;
  const unsigned seconds = archive_mode ? 5 : 0;
  return a->date() == b->date() && (a->time() >> seconds) == (b->time() >> seconds) &&
         a->size() == b->size() && (a->attribute() & shown) == (b->attribute() & shown);
}

// Writes what tells a version apart from the others of its entry whose columns look alike
// (they differ in what the columns do not show), each part after a blank: its full time,
// " as " and its host spelling, " -> " and a link's target. Nothing when none looks like it.
void DrawApart(std::ostream& out, FileEntry* entry, std::int32_t index, bool archive_mode) {
  FileVersion* version = entry->VersionAtP(index);
  bool other_time = false, other_spelling = false, other_link = false;
  for (std::int32_t i = 0; i < entry->version_count(); ++i) {
    FileVersion* other = entry->VersionAtP(i);
    if (i == index || !LookAlike(version, other, archive_mode)) continue;
    other_time = other_time || other->mtime() != version->mtime();
    if (!FileVersion::SameHostFacts(version, other)) {
      const std::string name = version->HostName(entry->name());
      other_spelling = other_spelling || name != other->HostName(entry->name());
      other_link =
          other_link || other->IsLink() != version->IsLink() ||
          (version->IsLink() && std::strcmp(version->LinkTargetP(), other->LinkTargetP()) != 0);
    }
  }
  if (other_time) out << ' ' << LocalTimeText(version->mtime());
  if (other_spelling) {
    const std::string name = version->HostName(entry->name());
    out << " as ";
    WriteNameBytes(out, name.data(), name.size());
  }
  if (other_link) {
    if (const char* target = version->LinkTargetP()) {
      out << " -> ";
      WriteNameBytes(out, target, std::strlen(target));
    } else {
      out << " (not a link)";
    }
  }
}

// "YY-MM-DD HH:MM": the compact form for narrow screens.
void WriteShortDateTime(std::ostream& out, std::uint16_t date, std::uint16_t time) {
  char text[32];
  const int length =
      std::snprintf(text, sizeof text, "%02u-%02u-%02u %02u:%02u", (1980u + (date >> 9)) % 100,
                    (date >> 5) & 0x0Fu, date & 0x1Fu, time >> 11, (time >> 5) & 0x3Fu);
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
// A verdict for this entry's copies: one line per copy, each on a line that leads.
bool FitsEntry(const ContentVerdict& verdict, FileEntry* entry) {
  if (static_cast<std::int32_t>(verdict.line.size()) != ContentCopyCount(entry)) return false;
  for (std::uint16_t line : verdict.line) {
    if (line >= verdict.line.size() || verdict.line[line] != line) return false;
  }
  return true;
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
  copy->compact_ = compact_;
  copy->ruler_ = ruler_;
  copy->ruler_column_ = ruler_column_;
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
      out.put(holder == row->path() ? key->text()[key->length() - 1] : '-');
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
  if (compact_ >= 2) {
    WriteShortDateTime(out, version->date(), version->time());
  } else {
    WriteDateTime(out, version->date(), version->time(), archive_mode_ == 0 && compact_ == 0);
  }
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
    if (ruler_ != 0) {
      DrawRulerV(out, key_list_->count(), ruler_column_);
    } else {
      WriteRepeated(out, '*', key_list_->count());
    }
    out.put(' ');
  }
  out << (compact_ >= 2 ? "------SIZE DATE---- TIME-" : "------SIZE DATE------ TIME-");
  if (archive_mode_ == 0 && compact_ == 0) out << "---";
  out << " ATTR";
}

NonnullRef<ColumnTool> ColumnTool::WithShapeU(int compact, bool ruler, std::int32_t column) const {
  NonnullRef<ColumnTool> copy =
      AdoptNonnullRef(new ColumnTool(key_list_, directory_flag_, file_dir_));
  copy->CopyToolFieldsV(*this);
  copy->compact_ = static_cast<std::int16_t>(compact);
  copy->ruler_ = static_cast<std::int16_t>(ruler ? 1 : 0);
  copy->ruler_column_ = column;
  return copy;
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
  copy->display_ = display_;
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
  copy->display_ = display_;
  return copy;
}

NonnullRef<FileLineTool> FileLineTool::WithContentVerdictsU(const ContentTable* contents) const {
  NonnullRef<FileLineTool> copy =
      AdoptNonnullRef(new FileLineTool(regular_, directory_, file_dir_));
  copy->CopyToolFieldsV(*this);
  copy->marks_ = marks_;
  copy->contents_ = contents;
  copy->display_ = display_;
  return copy;
}

NonnullRef<FileLineTool> FileLineTool::WithDisplayU(const LineDisplay& display) const {
  const std::int32_t paths = regular_->key_list()->count();
  const int compact = CompactLevelI(display, paths, regular_->archive_mode() != 0);
  const bool ruler = paths > 9 || display.column >= 0;
  Ref<ColumnTool> regular = regular_->WithShapeU(compact, ruler, display.column);
  Ref<ColumnTool> directory = directory_->WithShapeU(compact, ruler, display.column);
  NonnullRef<FileLineTool> copy =
      AdoptNonnullRef(new FileLineTool(std::move(regular), std::move(directory), file_dir_));
  copy->CopyToolFieldsV(*this);
  copy->marks_ = marks_;
  copy->contents_ = contents_;
  copy->display_ = display;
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
    // The version matrix keeps the name field of 80 columns: its cells take the rest.
    const int name_field = display_.matrix ? kNameField : NameField(*layout, *regular_);
    WriteRepeated(*layout, '-', name_field - 9);
    layout->put(' ');
    if (display_.matrix) {
      const int cell = MatrixCellWidthI(display_, regular_->key_list()->count());
      DrawMatrixHeadingV(*layout, regular_->key_list(), cell, MatrixCellsPerRowI(display_, cell),
                         display_.column);
    } else {
      regular_->DrawHeadingV(*layout);
    }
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
  // A version-matrix row keeps the name field of 80 columns, where its colours go.
  const bool long_name = length + 1 > kColumnsStart;
  const int name_field =
      DrawsAsMatrixI(display_, entry, long_name) ? kNameField : NameField(out, *regular_);
  if (row == 0 && column <= name_field + 1) {
    WriteRepeated(out, '-', name_field - column);
    out.put(' ');
  } else {
    // The name reaches into the columns: they start on the next row.
    ++row;
  }
  ColumnTool* columns = entry->IsDirectory() ? directory_.get() : regular_.get();
  if (DrawsAsMatrixI(display_, entry, row != 0)) {
    // One row for all versions: each tree's version number under its key.
    out.MMoveToV(name_field + 1, row);
    const int cell = MatrixCellWidthI(display_, regular_->key_list()->count());
    DrawMatrixCellsV(out, entry, regular_->key_list(), cell, MatrixCellsPerRowI(display_, cell));
    if (marks_ != nullptr && entry->IsDirectory()) {
      auto found = marks_->find(name);
      out.put(' ');
      out.put(found != marks_->end() ? found->second : '?');
    }
    return;
  }
  const ContentVerdict* verdict = nullptr;
  if (contents_ != nullptr && !entry->IsDirectory()) {
    auto found = contents_->find(name);
    if (found != contents_->end() && FitsEntry(found->second, entry)) {
      verdict = &found->second;
    }
  }
  if (verdict != nullptr) {
    DrawCheckedVersionsV(out, entry, *verdict, row);
    return;
  }
  char fill = '-';
  const std::int32_t count = entry->version_count();
  for (std::int32_t i = 0; i < count; ++i) {
    out.MMoveToV(name_field + 1, row);
    columns->DrawVersionV(out, entry->VersionAtP(i), fill);
    if (marks_ != nullptr && entry->IsDirectory() && fill == '-') {
      // Past the last column, so every column keeps its place.
      auto found = marks_->find(name);
      out.put(' ');
      out.put(found != marks_->end() ? found->second : '?');
    }
    // Lines that would look alike say what tells them apart, past the columns too.
    if (count > 1) DrawApart(out, entry, i, columns->archive_mode() != 0);
    fill = ' ';
    row = out.MRowI() + 1;
  }
}

std::int32_t ContentCopyCount(FileEntry* entry) {
  std::int32_t copies = 0;
  VersionWalk versions(entry);
  while (FileVersion* version = versions.NextP()) copies += version->paths()->count();
  return copies;
}

void FileLineTool::DrawCheckedVersionsV(LayoutStream& out, FileEntry* entry,
                                        const ContentVerdict& verdict, int row) const {
  const int name_field = NameField(out, *regular_);
  // Per copy: its version and its path.
  std::vector<std::pair<FileVersion*, PathName*>> copies;
  std::vector<std::int32_t> version_index;
  const std::int32_t count = entry->version_count();
  for (std::int32_t i = 0; i < count; ++i) {
    FileVersion* version = entry->VersionAtP(i);
    ListWalk paths(version->paths());
    while (HashItem* path = paths.NextP()) {
      copies.emplace_back(version, static_cast<PathName*>(path));
      version_index.push_back(i);
    }
  }
  char fill = '-';
  for (std::size_t c = 0; c < copies.size(); ++c) {
    if (verdict.line[c] != static_cast<std::uint16_t>(c)) continue;
    // The paths of every copy of the same bytes, on the line of the newest.
    Ref<List> paths = List::OneU(ShareRef(copies[c].second));
    for (std::size_t k = c + 1; k < copies.size(); ++k) {
      if (verdict.line[k] == static_cast<std::uint16_t>(c))
        paths = InsertPathU(std::move(paths), copies[k].second);
    }
    Ref<FileVersion> shown = copies[c].first->WithPathsU(std::move(paths));
    out.MMoveToV(name_field + 1, row);
    regular_->DrawVersionV(out, shown.get(), fill);
    const char mark = c < verdict.marks.size() ? verdict.marks[c] : ' ';
    if (mark != ' ') {
      // Past the last column, so every column keeps its place.
      out.put(' ');
      out.put(mark);
    }
    // Lines that would look alike say what tells them apart, past the columns too.
    if (count > 1) DrawApart(out, entry, version_index[c], regular_->archive_mode() != 0);
    fill = ' ';
    row = out.MRowI() + 1;
  }
}
