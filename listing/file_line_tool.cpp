#include "listing/file_line_tool.h"

#include "listing/file_entry.h"
#include "paths/path_name.h"
#include "paths/path_row.h"

namespace {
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

ColumnTool::ColumnTool(List* key_list, int directory_flag, FileDir* file_dir)
    : key_list_(AdoptRef(key_list)),
      path_order_tool_(AdoptRef<Tool>(new PathOrderTool)),
      file_dir_(file_dir),
      directory_flag_(static_cast<std::int16_t>(directory_flag)),
      archive_mode_(static_cast<std::int16_t>(ArchiveMode(key_list))) {}

ColumnTool::~ColumnTool() = default;

OrderFn ColumnTool::MGetElementOrderPFI() {
  return archive_mode_ != 0 ? FileVersion::LooseOrderI : FileVersion::ExactOrderI;
}

Tool* ColumnTool::MCloneUTool() {
  auto* copy = new ColumnTool(key_list_.NewRef(), directory_flag_, file_dir_);
  copy->CopyToolFieldsV(*this);
  return copy;
}

ColumnTool* ColumnTool::WithKeyListU(List* key_list) const {
  auto* copy = new ColumnTool(key_list, directory_flag_, file_dir_);
  copy->CopyToolFieldsV(*this);
  return copy;
}

FileLineTool::FileLineTool(List* key_list, FileDir* file_dir)
    : regular_(AdoptRef(new ColumnTool(key_list, 0, file_dir))),
      directory_(AdoptRef(new ColumnTool(ShareRef(key_list).Release(), 1, file_dir))),
      file_dir_(file_dir) {}

FileLineTool::FileLineTool(ColumnTool* regular, ColumnTool* directory, FileDir* file_dir)
    : regular_(AdoptRef(regular)), directory_(AdoptRef(directory)), file_dir_(file_dir) {}

FileLineTool::~FileLineTool() = default;

OrderFn FileLineTool::MGetElementOrderPFI() {
  return FileEntry::EntryOrderI;
}

Tool* FileLineTool::MCloneUTool() {
  auto* copy = new FileLineTool(static_cast<ColumnTool*>(regular_->MCloneUTool()),
                                static_cast<ColumnTool*>(directory_->MCloneUTool()), file_dir_);
  copy->CopyToolFieldsV(*this);
  return copy;
}

FileLineTool* FileLineTool::WithKeyListU(List* key_list) const {
  auto* copy = new FileLineTool(regular_->WithKeyListU(ShareRef(key_list).Release()),
                                directory_->WithKeyListU(key_list), file_dir_);
  copy->CopyToolFieldsV(*this);
  return copy;
}
