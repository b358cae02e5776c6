// Fails every platform call that copying, deleting, renaming, viewing and reading
// archives make, one at a time, with the errors a full disk, a broken disk, a refused
// access and a lack of handles give. Whatever fails, the failure is reported, no source
// file is lost or changed, nothing half-written or temporary is left, and the listings
// read afterwards show what is on disk.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "browse/line_tool.h"
#include "core/list_cursor.h"
#include "core/lru_heap.h"
#include "core/ref.h"
#include "file_ops_fixture.h"
#include "files/file_ops.h"
#include "files/file_reader.h"
#include "files/program_paths.h"
#include "files/program_runner.h"
#include "files/runner_notices.h"
#include "listing/file_dir.h"
#include "platform/dos_names.h"
#include "platform/fault_injection.h"
#include "support/archive_writer.h"

namespace fault_sweep_test {

constexpr PlatformCall kCalls[] = {
    PlatformCall::kOpen,          PlatformCall::kRead,    PlatformCall::kWrite,
    PlatformCall::kRename,        PlatformCall::kMkdir,   PlatformCall::kRmdir,
    PlatformCall::kUnlink,        PlatformCall::kOpendir, PlatformCall::kSymlink,
    PlatformCall::kSetAttributes,
};
constexpr const char* kCallNames[] = {"open",  "read",   "write",   "rename",  "mkdir",
                                      "rmdir", "unlink", "opendir", "symlink", "attributes"};
constexpr int kErrors[] = {ENOSPC, EIO, EACCES, EMFILE};
// The calls of one kind that are failed in turn, at most, unless a scenario says less.
constexpr int kMaxNth = 12;

void Quiet(const char*) {}
void QuietOutput(PathName*, const char*, const char*) {}

// One operation on a tree made afresh under a case directory.
struct Scenario {
  const char* name;
  std::function<void(TempTree&, const std::string&)> make;
  // Runs the operation on the case directory (its DOS path, "T:\\Cn"): 0 on success.
  std::function<int(const std::string&)> run;
  // The directories, relative to the case directory, whose listings must match the disk.
  std::vector<std::string> listed;
  // The calls of one kind that are failed in turn, at most.
  int max_nth = kMaxNth;
  // Where a failed run may leave less than was there: a destination directory the copy
  // replaces goes before its new contents come.
  std::string replaced = "";
};

class FaultSweepTest : public FileOpsTest {
 protected:
  FaultSweepTest() : path_("PATH", (ArchiverDirectoryFor(BuildDir()) + ":/usr/bin:/bin").c_str()) {
    SetRunningNotice(Quiet);
    SetProgramOutputView(QuietOutput);
  }
  ~FaultSweepTest() override {
    SetRunningNotice(nullptr);
    SetProgramOutputView(nullptr);
    LRUHeap::Program().MDiscardAllV();
  }

  static std::string BuildDir() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path().string();
  }

  // The snapshot lines of a case directory.
  std::set<std::string> Lines(const std::string& dir) const {
    std::set<std::string> lines;
    std::string text = Snapshot(dir);
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      lines.insert(text.substr(start, end - start));
    }
    return lines;
  }

  // The names a listing of a directory shows, against those on disk: empty when they agree.
  std::string ListingMismatch(const std::string& dos_dir, const std::string& host_dir) {
    std::set<std::string> on_disk;
    if (!std::filesystem::is_directory(host_dir)) return "";
    {
      for (const auto& entry : std::filesystem::directory_iterator(host_dir)) {
        on_disk.insert(DosNameFromHost(entry.path().filename().string()));
      }
    }
    Ref<List> paths = List::OneU(PathName::FromTextU(dos_dir));
    Ref<ListSpec> spec = ListSpec::MakeU(std::move(paths), 0, nullptr);
    Ref<FileDir> fd = MTryUFileDir(spec.get());
    std::set<std::string> listed;
    if (fd) {
      ListWalk walk(fd->entries());
      while (HashItem* e = walk.NextP()) {
        auto* entry = static_cast<FileEntry*>(e);
        if (entry->kind() == EntryKind::kFound) listed.insert(entry->name());
      }
    }
    if (listed == on_disk) return "";
    std::string out = "listed:";
    for (const std::string& name : listed) out += " " + name;
    out += "; on disk:";
    for (const std::string& name : on_disk) out += " " + name;
    return out;
  }

  // Builds the listings of a case's directories, so that the operation has them to keep
  // up to date.
  void ListBefore(const Scenario& s, const std::string& dos_root) {
    for (const std::string& dir : s.listed) {
      Ref<ListSpec> spec =
          ListSpec::MakeU(List::OneU(PathName::FromTextU(dos_root + Dos(dir))), 0, nullptr);
      Ref<FileDir> fd = MTryUFileDir(spec.get());
    }
  }

  static std::string Dos(const std::string& relative) {
    std::string out;
    for (const char c : relative) out += c == '/' ? '\\' : static_cast<char>(std::toupper(c));
    return relative.empty() ? out : "\\" + out;
  }

  // Runs one scenario with every call of every kind failed in turn; adds up the cases.
  void Sweep(const Scenario& s) {
    const int tried_before = tried_;
    const int intact_before = intact_;
    // The tree a successful run leaves, and how many calls of each kind it makes.
    std::string root = std::string("s") + s.name;
    s.make(tree_, root);
    std::set<std::string> before = Lines(root);
    int calls[std::size(kCalls)] = {};
    {
      std::vector<std::unique_ptr<ScopedFault>> counters;
      for (PlatformCall call : kCalls) {
        counters.push_back(std::make_unique<ScopedFault>(call, EIO, 1 << 30));
      }
      ASSERT_EQ(s.run("T:\\" + Dos(root).substr(1)), 0) << s.name;
      for (size_t k = 0; k < std::size(kCalls); ++k) calls[k] = counters[k]->calls();
    }
    ASSERT_TRUE(reports().empty()) << s.name << ": " << reports()[0].message;
    std::set<std::string> success = Lines(root);
    std::filesystem::remove_all(tree_.Path(root));

    for (size_t k = 0; k < std::size(kCalls); ++k) {
      for (int error : kErrors) {
        for (int nth = 1; nth <= std::min(calls[k], s.max_nth); ++nth) {
          std::string where = std::string(s.name) + ": " + kCallNames[k] + " #" +
                              std::to_string(nth) + " fails with " + std::to_string(error);
          SCOPED_TRACE(where);
          ++tried_;
          std::string dir = "c" + std::to_string(tried_);
          std::string dos_root = "T:\\C" + std::to_string(tried_);
          s.make(tree_, dir);
          ListBefore(s, dos_root);
          reports().clear();
          messages().clear();
          int result;
          bool fired;
          {
            ScopedFault fault(kCalls[k], error, nth);
            result = s.run(dos_root);
            fired = fault.calls() >= nth;
          }
          std::set<std::string> after = Lines(dir);
          bool intact = true;
          // Nothing that neither the old tree nor a finished run holds: no partial copy,
          // no temporary name.
          for (const std::string& line : after) {
            if (before.count(line) == 0 && success.count(line) == 0) {
              ADD_FAILURE() << "left behind: " << line;
              intact = false;
            }
          }
          // Nothing lost that a finished run would have kept.
          for (const std::string& line : before) {
            bool replaceable = !s.replaced.empty() && line.rfind(s.replaced, 0) == 0;
            if (success.count(line) != 0 && after.count(line) == 0 && !replaceable) {
              ADD_FAILURE() << "lost: " << line;
              intact = false;
            }
          }
          bool reported = !reports().empty() || !messages().empty();
          if (result != 0) {
            EXPECT_TRUE(reported) << "a failure without a report";
          } else if (fired && after != success) {
            ADD_FAILURE() << "an unfinished operation reported as done";
            intact = false;
          }
          for (const std::string& listed : s.listed) {
            std::string mismatch =
                ListingMismatch(dos_root + Dos(listed), tree_.Path(dir + "/" + listed));
            EXPECT_EQ(mismatch, "") << listed;
          }
          if (intact) ++intact_;
          std::filesystem::remove_all(tree_.Path(dir));
          LRUHeap::Program().MDiscardAllV();
        }
      }
    }
    std::printf("[ fault sweep ] %s: %d faults tried, %d left every file intact\n", s.name,
                tried_ - tried_before, intact_ - intact_before);
  }

  static int tried_;
  static int intact_;
  ScopedEnv path_;
};

int FaultSweepTest::tried_ = 0;
int FaultSweepTest::intact_ = 0;

void MakeFiles(TempTree& tree, const std::string& root) {
  tree.File(root + "/a/one.txt", "one");
  tree.File(root + "/a/big.dat", PatternBytes(150000));
  tree.File(root + "/a/sub/two.txt", "two");
  tree.File(root + "/a/sub/deep/three.txt", "three");
  tree.Symlink(root + "/a/sub/link", "two.txt");
  tree.File(root + "/b/one.txt", "old one");
  tree.File(root + "/b/sub/stale.txt", "stale");
  tree.File(root + "/b/keep.txt", "keep");
}

int CopyAll(const std::string& root) {
  return MCopyEntriesI(Path(root + "\\A").get(), Path(root + "\\B").get(), "*.*", Notices::kShow);
}

int DeleteAll(const std::string& root) {
  return MDeleteEntriesI(Path(root + "\\A").get(), "*.*", Notices::kShow);
}

int RenameOne(const std::string& root) {
  return MRenameEntryI(Path(root + "\\A").get(), "BIG.DAT", "MOVED.DAT");
}

// Steps through a file's lines as the viewer does, forward and back; fails when the file
// cannot be opened or the lines do not make up the file without a report.
int ViewFile(const std::string& root) {
  Ref<OpenFile> file = MOpenUOpenFile(Path(root + "\\A\\BIG.DAT").get(), 0);
  if (!file) return 1;
  std::string shown;
  {
    ListCursor cursor(file, nullptr, 1);
    while (cursor.MStepI(1) == 1 && cursor.MCurrentPHashItem() != nullptr) {
      auto* line = static_cast<LineItem*>(cursor.MCurrentPHashItem());
      FileReader reader(line->file(), line->start(), line->end());
      shown += ReadForward(reader);
    }
    cursor.MRestartV(-1);
    while (cursor.MStepI(-1) == -1) {
    }
  }
  LRUHeap::Program().MDiscardAllV();
  return shown == PatternBytes(150000) ? 0 : 1;
}

TEST_F(FaultSweepTest, EveryFailedCallIsReportedAndLeavesEveryFileIntact) {
  const Scenario scenarios[] = {
      {"copy", MakeFiles, CopyAll, {"a", "b", "b/sub"}, kMaxNth, "/b/sub/"},
      {"delete", MakeFiles, DeleteAll, {"a", "b"}},
      {"rename", MakeFiles, RenameOne, {"a"}},
      {"view", MakeFiles, ViewFile, {"a"}},
      {"archive",
       [](TempTree& tree, const std::string& root) {
         tree.Dir(root + "/out");
         WriteBytesToFile(
             tree.Path(root + "/arc.lzh"),
             LzhArchiveBytes(
                 {{"a.txt", "alpha"}, {"b.txt", PatternBytes(20000)}, {"sub/c.txt", "gamma"}}));
       },
       [](const std::string& root) {
         int result = MCopyEntriesI(Path(root + "\\ARC.LZH").get(), Path(root + "\\OUT").get(),
                                    "*.*", Notices::kShow);
         if (result != 0) return result;
         Ref<OpenFile> member = MOpenUOpenFile(Path(root + "\\ARC.LZH\\SUB\\C.TXT").get(), 0);
         return member ? 0 : 1;
       },
       {"out"},
       4},
  };
  for (const Scenario& s : scenarios) Sweep(s);
  std::printf("[ fault sweep ] %d injected faults tried, %d left every file intact\n", tried_,
              intact_);
}

}  // namespace fault_sweep_test
