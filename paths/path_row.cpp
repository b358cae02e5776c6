/*
 * Holds listing rows and formats the lines of the path-list pane. A PathRow pairs a path with file
 * and byte totals and a directory stamp, and rows order by their paths. MAdjustedU gives a new row
 * instead of changing one. Key pairs join a key string to a row. PathRowTool prints a row, or the
 * heading's row part for the empty item, and KeyListTool puts the key or KEY before that and
 * leaves the rest to its PathRowTool.
 */
#include "paths/path_row.h"

#include <cstdio>
#include <ostream>

#include "core/hash_package.h"

PathRow::PathRow(Ref<PathName> path, std::int64_t files, std::int64_t bytes,
                 const DirectoryStamp& stamp)
    : path_(std::move(path)), files_(files), bytes_(bytes), stamp_(stamp) {}

PathRow::~PathRow() = default;

NonnullRef<PathRow> PathRow::MakeU(Ref<PathName> path, std::int64_t files, std::int64_t bytes,
                                   const DirectoryStamp& stamp) {
  return AdoptNonnullRef(new PathRow(std::move(path), files, bytes, stamp));
}

NonnullRef<PathRow> PathRow::MAdjustedU(std::int64_t files_step, std::int64_t bytes_step) const {
  // A row of 3 files and 1000 bytes with steps -1 and -200 gives a row of 2 files and 800 bytes.
  return AdoptNonnullRef(new PathRow(path_, files_ + files_step, bytes_ + bytes_step, stamp_));
}

OrderFn PathRow::MGetOrderPFI() {
  return RowOrderI;
}

int PathRow::RowOrderI(Item* a, Item* b) {
  return PathName::PathOrderI(static_cast<PathRow*>(a)->path(), static_cast<PathRow*>(b)->path());
}

char PathKeyChar(std::int32_t index) {
  // Indexes 0 to 8 give '1' to '9', 9 gives 'A' and 34 gives 'Z'. Later indexes run on past 'Z'
  // and stop rising at code 255.
  if (index < 9) return static_cast<char>('1' + index);
  std::int32_t c = 'A' + (index - 9);
  return static_cast<char>(c < 255 ? c : 255);
}

std::string PathKeyText(std::int32_t index) {
  if (index < 35) return std::string(1, PathKeyChar(index));
  // After the 35 single keys, indexes cycle through 676 letter pairs: 35 gives AA, 36 gives AB, 61
  // gives BA, and 711 wraps back to AA.
  const std::int32_t past = (index - 35) % (26 * 26);
  return std::string{static_cast<char>('A' + past / 26), static_cast<char>('A' + past % 26)};
}

NonnullRef<List> MakeKeyPairU(Ref<StringItem> key, Ref<PathRow> row) {
  return List::AppendU(List::OneU(std::move(key)), std::move(row));
}

namespace {
constexpr char kRowHeading[] = "-----BYTES -FILES PATH FILE-MASK";
constexpr char kExcludingMark[] = " [EXCLUSIONS]";
}  // namespace

std::string PathListHeadingText(int excluding) {
  return std::string("KEY ") + kRowHeading + (excluding != 0 ? kExcludingMark : "");
}

namespace {
std::string RowPart(PathRow* row, StringItem* mask) {
  char numbers[48];
  // The widths match the 10-character -----BYTES and 6-character -FILES heading columns, and
  // larger numbers push the rest of the line right.
  std::snprintf(numbers, sizeof numbers, "%10lld %6lld ", static_cast<long long>(row->bytes()),
                static_cast<long long>(row->files()));
  std::string text = numbers + row->path()->DisplayText();
  if (row->path()->IsMissingI() != 0) text += " [DOES NOT EXIST]";
  if (row->stamp().damaged) text += " [DAMAGED ARCHIVE]";
  text += ' ';
  text.append(mask->text(), static_cast<size_t>(mask->length()));
  return text;
}
}  // namespace

std::string PathRowText(PathRow* row, StringItem* mask) {
  return RowPart(row, mask);
}

std::string KeyListLineText(List* pair, StringItem* mask) {
  auto* key = static_cast<StringItem*>(pair->ElementAtP(0));
  auto* row = static_cast<PathRow*>(pair->ElementAtP(1));
  // A two-character key takes one of the blanks before it, so the columns stay.
  std::string text = key->length() > 1 ? " " : "  ";
  text.append(key->text(), static_cast<size_t>(key->length()));
  text += ' ';
  return text + RowPart(row, mask);
}

PathRowTool::PathRowTool(Ref<StringItem> mask, int excluding)
    : mask_(std::move(mask)), excluding_(excluding) {
  set_show_empty(1);
}

PathRowTool::~PathRowTool() = default;

OrderFn PathRowTool::MGetElementOrderPFI() {
  return PathRow::RowOrderI;
}

void PathRowTool::MPrintV(HashItem* element, std::ostream* out) {
  if (out == nullptr) return;
  if (IsEmptyItem(element)) {
    *out << kRowHeading;
    if (excluding_ != 0) *out << kExcludingMark;
  } else {
    const std::string text = PathRowText(static_cast<PathRow*>(element), mask_.get());
    WriteNameBytes(*out, text.data(), text.size());
  }
}

Tool* PathRowTool::CloneRawV() {
  auto* copy = new PathRowTool(mask_, excluding_);
  copy->CopyToolFieldsV(*this);
  return copy;
}

KeyListTool::KeyListTool(Ref<PathRowTool> row_tool) : row_tool_(std::move(row_tool)) {
  set_show_empty(1);
}

KeyListTool::~KeyListTool() = default;

void KeyListTool::MPrintV(HashItem* element, std::ostream* out) {
  if (out == nullptr) return;
  if (IsEmptyItem(element)) {
    *out << "KEY ";
    // The row tool then adds the row heading and, when exclusions are on, their mark.
    row_tool_->MPrintV(element, out);
    return;
  }
  // The key is padded as in KeyListLineText, so keys of one and two characters end in the same
  // column.
  auto* pair = static_cast<List*>(element);
  auto* key = static_cast<StringItem*>(pair->ElementAtP(0));
  *out << (key->length() > 1 ? " " : "  ");
  out->write(key->text(), key->length());
  *out << ' ';
  row_tool_->MPrintV(pair->ElementAtP(1), out);
}

Tool* KeyListTool::CloneRawV() {
  // The row tool is cloned through MCloneUTool and cast back to PathRowTool, the type the
  // constructor takes.
  auto* copy = new KeyListTool(StaticRefCast<PathRowTool>(row_tool_->MCloneUTool()));
  copy->CopyToolFieldsV(*this);
  return copy;
}
