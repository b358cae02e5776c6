#pragma once

#include <cstdint>

#include "core/list.h"
#include "core/ref.h"
#include "core/tool.h"

class FileDir;

// Orders and combines the versions of entries for one listing: the exact version order,
// or the loose one in archive mode (more than one path, and one of them inside an archive,
// where archivers give times to the minute). Holds the listing's key list.
class ColumnTool : public Tool {
 public:
  // The key list is taken over; archive mode follows from it.
  ColumnTool(List* key_list, int directory_flag, FileDir* file_dir);
  ~ColumnTool() override;

  OrderFn MGetElementOrderPFI() override;
  Tool* MCloneUTool() override;
  // A copy holding another key list (taken over), its archive mode recomputed.
  ColumnTool* WithKeyListU(List* key_list) const;

  List* key_list() const { return key_list_.get(); }
  Tool* path_order_tool() const { return path_order_tool_.get(); }
  int directory_flag() const { return directory_flag_; }
  int archive_mode() const { return archive_mode_; }
  FileDir* file_dir() const { return file_dir_; }

 private:
  Ref<List> key_list_;
  Ref<Tool> path_order_tool_;
  FileDir* file_dir_;  // not counted: the listing owns this tool
  std::int16_t directory_flag_;
  std::int16_t archive_mode_;
};

// The tool of a listing's entries: FileEntry order, and the column tools that order the
// versions of directories and of other entries.
class FileLineTool : public Tool {
 public:
  // A tool for the listing with the key list (taken over).
  FileLineTool(List* key_list, FileDir* file_dir);
  ~FileLineTool() override;

  OrderFn MGetElementOrderPFI() override;
  Tool* MCloneUTool() override;
  // A copy whose column tools hold another key list (taken over).
  FileLineTool* WithKeyListU(List* key_list) const;

  ColumnTool* regular_tool() const { return regular_.get(); }
  ColumnTool* directory_tool() const { return directory_.get(); }
  FileDir* file_dir() const { return file_dir_; }
  // The order versions are merged with.
  OrderFn VersionOrderPFI() const { return regular_->MGetElementOrderPFI(); }

 private:
  FileLineTool(ColumnTool* regular, ColumnTool* directory, FileDir* file_dir);

  Ref<ColumnTool> regular_;
  Ref<ColumnTool> directory_;
  FileDir* file_dir_;  // not counted: the listing owns this tool
};
