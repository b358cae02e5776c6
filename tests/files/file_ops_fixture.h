#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/file_ops.h"
#include "files_fixture.h"

// A drive T: on a fresh tree with the messages, notices and reports of the file
// operations recorded.
class FileOpsTest : public FilesTest {
 protected:
  FileOpsTest() {
    messages().clear();
    notices().clear();
    SetFileOpsMessage(RecordMessage);
    SetFileOpsNotice(RecordNotice);
  }
  ~FileOpsTest() override {
    SetFileOpsMessage(nullptr);
    SetFileOpsNotice(nullptr);
  }

  static std::vector<std::string>& messages() {
    static std::vector<std::string> recorded;
    return recorded;
  }
  // Each notice's text when it shows, and "-" when it goes.
  static std::vector<std::string>& notices() {
    static std::vector<std::string> recorded;
    return recorded;
  }

  static std::vector<RecordedReport>& reports() { return ReportRecorder::reports(); }

  // Every entry below a directory of the tree, "path=content" for files, "path/" for
  // directories and "path->target" for links, in name order.
  std::string Snapshot(const std::string& relative = "") const {
    std::vector<std::string> lines;
    std::string root = relative.empty() ? tree_.root() : tree_.Path(relative);
    for (auto it = std::filesystem::recursive_directory_iterator(root);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
      std::string path = it->path().string().substr(root.size());
      if (it->is_symlink()) {
        lines.push_back(path + "->" + std::filesystem::read_symlink(it->path()).string());
      } else if (it->is_directory()) {
        lines.push_back(path + "/");
      } else {
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        lines.push_back(path + "=" + content.str());
      }
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
  }

  struct stat Stat(const std::string& relative) const {
    struct stat st {};
    EXPECT_EQ(::lstat(tree_.Path(relative).c_str(), &st), 0) << relative;
    return st;
  }

 private:
  static int RecordMessage(const char* text) {
    messages().emplace_back(text);
    return 0;
  }
  static void RecordNotice(const char* text) {
    notices().emplace_back(text != nullptr ? text : "-");
  }
};
