// Listing and extracting a large .zip through QIM against Info-ZIP's unzip.
// The archive holds 20,000 small members at its top. Listing: the merged listing
// of the archive as the main window builds it (the listing realised again each
// round) against `unzip -l`. Extraction: 400 members spread over the archive
// copied out through QIM's copy-out path against `unzip` of the same names.
// Reports: `qim --report` of the .zip against an empty directory, against
// `unzip -l`; and of a tar of 20,000 members in 1,000 directories, against
// `tar -tvf` (every directory of an archive read from one listing).
// Targets: ratio_list <= 1.5 and ratio_extract <= 1.5 (QIM also starts a program
// and parses its listing), report_ratio_vs_unzip <= 3, dirs_ratio_vs_tar <= 3.
//
//   build/bench/archive_bench [--quick]

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/program_packages.h"
#include "bench/bench_support.h"
#include "core/list.h"
#include "core/ref.h"
#include "files/archive_localizer.h"
#include "files/file_copy.h"
#include "files/program_paths.h"
#include "listing/file_dir.h"
#include "paths/list_spec.h"
#include "paths/path_name.h"
#include "platform/dos_drives.h"

namespace {
using bench::Clock;
using bench::Median;
using bench::Milliseconds;

std::string MemberName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "member_%05d.txt", i);
  return name;
}

bool Run(const std::string& command) {
  if (std::system(command.c_str()) == 0) return true;
  std::fprintf(stderr, "failed: %s\n", command.c_str());
  return false;
}
}  // namespace

int main(int argc, char** argv) {
  bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const int members = 20000;
  const int wanted = 400;
  const int rounds = quick ? 3 : 7;

  const std::string root = bench::MakeScratchDirectory();
  if (root.empty()) return 1;
  const std::string src = root + "/src";
  std::filesystem::create_directory(src);
  for (int i = 0; i < members; ++i) {
    std::ofstream(src + "/" + MemberName(i)) << "member " << i << " of the benchmark archive\n";
  }
  if (!Run("cd '" + src + "' && zip -q -r ../big.zip .")) return 1;
  std::filesystem::remove_all(src);

  std::vector<std::string> dos_names, host_names;
  for (int i = 0; i < wanted; ++i) {
    std::string name = MemberName(i * (members / wanted) + 7);
    host_names.push_back(name);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    dos_names.push_back(name);
  }
  std::string unzip_names;
  for (const auto& name : host_names) unzip_names += " " + name;
  const std::string unzip_list = "unzip -l '" + root + "/big.zip' >/dev/null";
  const std::string unzip_extract =
      "unzip -q -o '" + root + "/big.zip'" + unzip_names + " -d '" + root + "/unzipped'";

  std::vector<double> list_ms, unzip_list_ms, extract_ms, unzip_extract_ms;
  std::int32_t listed = 0;
  int copied = 0;
  std::string exe = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
  std::string tools = ArchiverDirectoryFor(exe + "/..");
  if (tools.empty()) {
    std::fprintf(stderr, "no archivers beside %s\n", exe.c_str());
    return 1;
  }
  setenv("PATH", (tools + ":" + getenv("PATH")).c_str(), 1);
  {
    ProgramPackages packages;
    ResetDosDrives();
    MapDosDrive('B', root);
    Ref<PathName> archive = PathName::FromTextU("B:\\BIG.ZIP");
    Ref<PathName> out = PathName::FromTextU("B:\\OUT");
    Ref<ListSpec> spec = ListSpec::MakeU(List::AppendU(List::EmptyU(), archive), 0, nullptr);
    if (!Run(unzip_list)) return 1;
    for (int r = 0; r < rounds; ++r) {
      (void)MLocalizeULocalFile(archive.get(), 1);
      auto t0 = Clock::now();
      Ref<FileDir> fd = MTryUFileDir(spec.get());
      auto t1 = Clock::now();
      if (!Run(unzip_list)) return 1;
      auto t2 = Clock::now();
      list_ms.push_back(Milliseconds(t1 - t0));
      unzip_list_ms.push_back(Milliseconds(t2 - t1));
      if (!fd) return 1;
      listed = fd->entries()->count() - 1;  // all but "{ Parent }"
      fd.Reset();
      (void)MStoreUFileDir(spec.get(), nullptr);

      std::filesystem::remove_all(root + "/out");
      std::filesystem::remove_all(root + "/unzipped");
      std::filesystem::create_directory(root + "/out");
      copied = 0;
      auto t3 = Clock::now();
      int failed = ExtractMembersI(archive.get(), dos_names, out.get(), copied);
      auto t4 = Clock::now();
      if (failed != 0 || !Run(unzip_extract)) return 1;
      auto t5 = Clock::now();
      extract_ms.push_back(Milliseconds(t4 - t3));
      unzip_extract_ms.push_back(Milliseconds(t5 - t4));
    }
    (void)MLocalizeULocalFile(archive.get(), 1);
  }

  // The report, as a script runs it: a program of its own each round.
  const std::string qim = exe + "/../qim";
  std::filesystem::create_directory(root + "/empty");
  for (int d = 0; d < 1000; ++d) {
    const std::string dir = root + "/tree/dir_" + std::to_string(d);
    std::filesystem::create_directories(dir);
    for (int f = 0; f < 20; ++f) std::ofstream(dir + "/file_" + std::to_string(f)) << d << f;
  }
  if (!Run("tar -cf '" + root + "/dirs.tar' -C '" + root + "/tree' .")) return 1;
  std::filesystem::remove_all(root + "/tree");
  const std::string report_zip_command =
      "'" + qim + "' --report '" + root + "/big.zip' '" + root + "/empty' >/dev/null 2>&1";
  const std::string report_tar_command =
      "'" + qim + "' --report '" + root + "/dirs.tar' '" + root + "/empty' >/dev/null 2>&1";
  const std::string tar_list = "tar -tvf '" + root + "/dirs.tar' >/dev/null";
  std::vector<double> report_zip_ms, report_unzip_ms, report_tar_ms, tar_ms;
  for (int r = 0; r < rounds; ++r) {
    auto t0 = Clock::now();
    // Status 1: the archive differs from the empty directory.
    if (std::system(report_zip_command.c_str()) != 1 << 8) {
      std::fprintf(stderr, "failed: %s\n", report_zip_command.c_str());
      return 1;
    }
    auto t1 = Clock::now();
    if (!Run(unzip_list)) return 1;
    auto t2 = Clock::now();
    if (std::system(report_tar_command.c_str()) != 1 << 8) {
      std::fprintf(stderr, "failed: %s\n", report_tar_command.c_str());
      return 1;
    }
    auto t3 = Clock::now();
    if (!Run(tar_list)) return 1;
    auto t4 = Clock::now();
    report_zip_ms.push_back(Milliseconds(t1 - t0));
    report_unzip_ms.push_back(Milliseconds(t2 - t1));
    report_tar_ms.push_back(Milliseconds(t3 - t2));
    tar_ms.push_back(Milliseconds(t4 - t3));
  }
  std::filesystem::remove_all(root);

  double list = Median(list_ms), unzip_l = Median(unzip_list_ms);
  double extract = Median(extract_ms), unzip_x = Median(unzip_extract_ms);
  std::printf("listing %d members:   QIM %.1f ms, unzip -l %.1f ms\n", listed, list, unzip_l);
  std::printf("extracting %d members: QIM %.1f ms, unzip %.1f ms\n", copied, extract, unzip_x);
  double report = Median(report_zip_ms), report_unzip = Median(report_unzip_ms);
  double report_tar = Median(report_tar_ms), tar = Median(tar_ms);
  std::printf("qim --report of the .zip: %.1f ms, unzip -l %.1f ms\n", report, report_unzip);
  std::printf("qim --report of 1,000 directories: %.1f ms, tar -tvf %.1f ms\n", report_tar, tar);
  std::printf(
      "members=%d list_ms=%.1f unzip_list_ms=%.1f extract_ms=%.1f unzip_extract_ms=%.1f "
      "ratio_list=%.2f ratio_extract=%.2f report_ratio_vs_unzip=%.2f dirs_ratio_vs_tar=%.2f\n",
      listed, list, unzip_l, extract, unzip_x, list / unzip_l, extract / unzip_x,
      report / report_unzip, report_tar / tar);
  return listed == members && copied == wanted ? 0 : 1;
}
