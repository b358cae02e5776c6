// Archives made to escape or mislead: member names that climb out or are absolute,
// duplicate names, sizes they do not hold, and archives cut short. They are listed
// without harm, and copying out of them never writes outside the destination.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/lru_heap.h"
#include "core/ref.h"
#include "file_ops_fixture.h"
#include "files/file_ops.h"
#include "files/program_paths.h"
#include "files/program_runner.h"
#include "files/runner_notices.h"
#include "listing/file_dir.h"
#include "platform/temp_dir.h"
#include "support/archive_writer.h"

namespace hostile_archive_test {

void Quiet(const char*) {}
void QuietOutput(PathName*, const char*, const char*) {}

// Sets the original size of the first member of an .lzh archive, keeping its header sum.
std::string WithClaimedSize(std::string lzh, std::uint32_t size) {
  for (int i = 0; i < 4; ++i) lzh[11 + i] = static_cast<char>((size >> (8 * i)) & 0xff);
  unsigned sum = 0;
  unsigned header = static_cast<unsigned char>(lzh[0]);
  for (unsigned i = 0; i < header; ++i) sum += static_cast<unsigned char>(lzh[2 + i]);
  lzh[1] = static_cast<char>(sum & 0xff);
  return lzh;
}

std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void Put(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// A stored .zip archive of the members, names exactly as given (zip itself takes names
// only from disk, so it cannot make these).
std::string StoredZipBytes(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string out, central;
  for (const auto& [name, data] : members) {
    std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    std::uint32_t crc = Crc32(data);
    Put(out, 0x04034b50u, 4);
    Put(out, 10, 2);      // version needed
    Put(out, 0, 2);       // flags
    Put(out, 0, 2);       // stored
    Put(out, 0x6000, 2);  // 12:00
    Put(out, ((1993 - 1980) << 9) | (12 << 5) | 31, 2);
    Put(out, crc, 4);
    Put(out, static_cast<std::uint32_t>(data.size()), 4);
    Put(out, static_cast<std::uint32_t>(data.size()), 4);
    Put(out, static_cast<std::uint32_t>(name.size()), 2);
    Put(out, 0, 2);
    out += name;
    out += data;
    Put(central, 0x02014b50u, 4);
    Put(central, 0x031e, 2);  // made by Unix
    Put(central, 10, 2);
    Put(central, 0, 2);
    Put(central, 0, 2);
    Put(central, 0x6000, 2);
    Put(central, ((1993 - 1980) << 9) | (12 << 5) | 31, 2);
    Put(central, crc, 4);
    Put(central, static_cast<std::uint32_t>(data.size()), 4);
    Put(central, static_cast<std::uint32_t>(data.size()), 4);
    Put(central, static_cast<std::uint32_t>(name.size()), 2);
    Put(central, 0, 2);  // extra
    Put(central, 0, 2);  // comment
    Put(central, 0, 2);  // disk
    Put(central, 0, 2);  // internal attributes
    Put(central, 0100644u << 16, 4);
    Put(central, offset, 4);
    central += name;
  }
  std::uint32_t central_offset = static_cast<std::uint32_t>(out.size());
  out += central;
  Put(out, 0x06054b50u, 4);
  Put(out, 0, 2);
  Put(out, 0, 2);
  Put(out, static_cast<std::uint32_t>(members.size()), 2);
  Put(out, static_cast<std::uint32_t>(members.size()), 2);
  Put(out, static_cast<std::uint32_t>(central.size()), 4);
  Put(out, central_offset, 4);
  Put(out, 0, 2);
  return out;
}

// The names of a directory's entries, or none when it does not exist.
std::set<std::string> NamesIn(const std::string& dir) {
  std::set<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error)) {
    names.insert(it->path().filename().string());
  }
  return names;
}

class HostileArchiveTest : public FileOpsTest {
 protected:
  HostileArchiveTest()
      : path_("PATH", (ArchiverDirectoryFor(BuildDir()) + ":/usr/bin:/bin").c_str()) {
    SetRunningNotice(Quiet);
    SetProgramOutputView(QuietOutput);
  }
  ~HostileArchiveTest() override {
    SetRunningNotice(nullptr);
    SetProgramOutputView(nullptr);
    LRUHeap::Program().MDiscardAllV();
  }

  static std::string BuildDir() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path().string();
  }

  ScopedEnv path_;
};

TEST_F(HostileArchiveTest, EscapingNamesAndLyingArchivesStayInsideTheDestination) {
  const std::string planted = tree_.Path("planted_abs");
  const std::string lzh = LzhArchiveBytes({
      {"../../escape_up2", "up2"},
      {"../escape_up1", "up1"},
      {"sub/../../escape_mid", "mid"},
      {planted, "absolute"},
      {"/escape_root", "root"},
      {"dup.txt", "first"},
      {"DUP.TXT", "second"},
      {"dup.txt", "third"},
      {"./dot.txt", "dot"},
      {"good.txt", "good"},
  });
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"escapes.lzh", lzh},
      {"huge.lzh",
       WithClaimedSize(LzhArchiveBytes({{"huge.txt", "small"}, {"b.txt", "b"}}), 0xFFFFFFF0u)},
      {"cut.lzh", lzh.substr(0, lzh.size() / 2)},
      {"header.lzh", lzh.substr(0, 9)},
      {"escapes.zoo", ZooArchiveBytes({{"../../escape_zoo", "zoo"},
                                       {"../escape_zoo1", "zoo1"},
                                       {"dup.txt", "z1"},
                                       {"dup.txt", "z2"},
                                       {"good.txt", "good"}})},
      {"garbage.zip", "PK\x03\x04 not really a zip at all"},
      {"escapes.zip", StoredZipBytes({{"../../escape_zip2", "zip2"},
                                      {"../escape_zip1", "zip1"},
                                      {planted + "_zip", "absolute"},
                                      {"/escape_zip_root", "root"},
                                      {"dup.txt", "first"},
                                      {"dup.txt", "second"},
                                      {"good.txt", "good"}})},
      {"huge.zip",
       [] {
         std::string zip = StoredZipBytes({{"huge.txt", "small"}});
         // The central directory claims 4 GB for the member.
         size_t central = zip.find("PK\x01\x02");
         for (int i = 0; i < 4; ++i) zip[central + 24 + i] = '\xff';
         return zip;
       }()},
  };
  MakeRunTempDir();
  const std::string temp = RunTempDirPath() != nullptr ? RunTempDirPath() : "";
  const std::string temp_parent = std::filesystem::path(temp).parent_path().string();
  const std::set<std::string> temp_parent_before = NamesIn(temp_parent);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tree_.Dir("c/deep/out");
    WriteBytesToFile(tree_.Path(std::string("c/deep/") + c.name), c.bytes);
    std::string before = Snapshot();
    std::string dos = std::string("T:\\C\\DEEP\\") + c.name;
    for (char& ch : dos) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));

    // Listed: whatever the archive claims, no entry climbs out of it.
    Ref<ListSpec> spec = ListSpec::MakeU(List::OneU(PathName::FromTextU(dos)), 0, nullptr);
    Ref<FileDir> fd = MTryUFileDir(spec.get());
    if (fd) {
      ListWalk walk(fd->entries());
      while (HashItem* e = walk.NextP()) {
        auto* entry = static_cast<FileEntry*>(e);
        if (entry->kind() != EntryKind::kFound) continue;
        std::string name = entry->name();
        EXPECT_TRUE(name != "." && name != ".." && !name.empty()) << "entry '" << name << "'";
      }
    }
    fd.Reset();

    // Copied out: into the destination or nowhere.
    MCopyEntriesI(Path(dos).get(), Path("T:\\C\\DEEP\\OUT").get(), "*.*", Notices::kShow);
    std::string after = Snapshot();
    // Everything but the destination's contents is as it was.
    auto outside = [](const std::string& snapshot) {
      std::string kept;
      size_t start = 0;
      for (size_t end; (end = snapshot.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = snapshot.substr(start, end - start);
        if (line.rfind("/c/deep/out/", 0) != 0) kept += line + "\n";
      }
      return kept;
    };
    EXPECT_EQ(outside(after), outside(before));
    EXPECT_FALSE(std::filesystem::exists(planted));
    EXPECT_FALSE(std::filesystem::exists(planted + "_zip"));
    // The harmless member of a listed archive comes out whole.
    if (std::string(c.name).rfind("escapes.", 0) == 0) {
      bool good = false;
      for (const std::string& name : NamesIn(tree_.Path("c/deep/out"))) {
        good = good || tree_.Read("c/deep/out/" + name) == "good";
      }
      EXPECT_TRUE(good);
    }
    // Whatever came out lies in the destination, as a plain file or a directory (the
    // directories of a member's path, made below the destination), never a link.
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(tree_.Path("c/deep/out"))) {
      EXPECT_TRUE((entry.is_regular_file() || entry.is_directory()) && !entry.is_symlink())
          << entry.path();
      EXPECT_EQ(entry.path().string().rfind(tree_.Path("c/deep/out/"), 0), 0u) << entry.path();
    }
    if (!temp.empty()) {
      EXPECT_EQ(NamesIn(temp_parent).count("escape_up1"), 0u);
      EXPECT_EQ(NamesIn(temp_parent).count("escape_up2"), 0u);
      EXPECT_EQ(
          NamesIn(std::filesystem::path(temp_parent).parent_path().string()).count("escape_up2"),
          0u);
      for (const std::string& name : NamesIn(temp)) {
        EXPECT_EQ(name.find("escape"), std::string::npos) << name;
      }
    }
    EXPECT_FALSE(std::filesystem::exists("/escape_root"));
    EXPECT_FALSE(std::filesystem::exists("/escape_zip_root"));
    std::filesystem::remove_all(tree_.Path("c"));
    LRUHeap::Program().MDiscardAllV();
  }
  // Nothing appeared beside the run's temporary directory either.
  std::set<std::string> temp_parent_after = NamesIn(temp_parent);
  for (const std::string& name : temp_parent_after) {
    if (temp_parent_before.count(name) == 0) {
      EXPECT_EQ(name.find("escape"), std::string::npos) << name;
    }
  }
}

// Names alike in the DOS view are both listed (one by an alias) and each copies out
// whole under its own name; of a name stored twice the last copy wins.
TEST_F(HostileArchiveTest, NamesAlikeAndNamesStoredTwiceCopyOutWhole) {
  tree_.Dir("out");
  WriteBytesToFile(tree_.Path("dup.lzh"), LzhArchiveBytes({{"dup.txt", "first"},
                                                           {"DUP.TXT", "second one"},
                                                           {"other.txt", "old"},
                                                           {"other.txt", "other"}}));
  EXPECT_EQ(MCopyEntriesI(Path("T:\\DUP.LZH").get(), Path("T:\\OUT").get(), "*.*", Notices::kShow),
            0);
  EXPECT_EQ(NamesIn(tree_.Path("out")), (std::set<std::string>{"DUP.TXT", "dup.txt", "other.txt"}));
  EXPECT_EQ(tree_.Read("out/dup.txt"), "first");
  EXPECT_EQ(tree_.Read("out/DUP.TXT"), "second one");
  EXPECT_EQ(tree_.Read("out/other.txt"), "other");
}

}  // namespace hostile_archive_test
