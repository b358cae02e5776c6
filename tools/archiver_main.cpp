// One program behind six names: PKUNPAK.EXE, ARJ.EXE, LHA.EXE, PKUNZIP.EXE,
// ZOO.EXE and QAR.EXE. argv[0] selects the listing shape and the command-line syntax.

#include <sys/stat.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/archive_backend.h"
#include "tools/archiver_command.h"
#include "tools/dos_args.h"
#include "tools/listing_format.h"
#include "tools/member_extraction.h"
#include "tools/temp_cleanup.h"

namespace {

constexpr int kFailed = 1;
constexpr int kBadCommandLine = 2;

std::string program = "archiver";

// Standard output and error are usually captured into one file: keep their order.
void Complain(const std::string& message) {
  std::cout.flush();
  std::cerr << program << ": " << message << "\n";
}

bool ReadWholeFile(const std::string& path, std::string* text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::ostringstream buffer;
  buffer << file.rdbuf();
  *text = buffer.str();
  return !file.bad();
}

// The host path of a command-line path, complaining when it names no drive.
bool HostPath(const std::string& text, std::string* path) {
  *path = HostPathForArgument(text);
  if (path->empty()) Complain(text + ": no such drive");
  return !path->empty();
}

int Run(ArchiverKind kind, const std::vector<std::string>& args) {
  std::string error;
  auto command = ParseArchiverCommand(kind, args, &error);
  if (!command) {
    Complain(error);
    std::cerr << UsageText(kind) << "\n";
    return kBadCommandLine;
  }
  std::string archive;
  if (!HostPath(command->archive, &archive)) return kFailed;
  struct stat st;
  if (stat(archive.c_str(), &st) != 0) {
    Complain(command->archive + ": " + std::strerror(errno));
    return kFailed;
  }
  if (!S_ISREG(st.st_mode)) {
    Complain(command->archive + ": not a regular file");
    return kFailed;
  }

  ArchiveContents contents = ListMembers(kind, archive);
  if (command->action == ArchiverCommand::Action::kList) {
    if (!contents.members.empty() || contents.error.empty())
      std::cout << FormatListing(kind, contents.members);
    if (!contents.error.empty()) {
      Complain(command->archive + ": " + contents.error);
      return kFailed;
    }
    return 0;
  }

  if (!contents.error.empty()) {
    Complain(command->archive + ": " + contents.error);
    return kFailed;
  }
  std::vector<std::string> requested;
  for (const auto& list_file : command->list_files) {
    std::string path, text;
    if (!HostPath(list_file, &path)) return kFailed;
    if (!ReadWholeFile(path, &text)) {
      Complain(list_file + ": " + std::strerror(errno));
      return kFailed;
    }
    for (auto& name : ListFileNames(text)) requested.push_back(std::move(name));
  }
  requested.insert(requested.end(), command->members.begin(), command->members.end());

  ExtractionResult result = ExtractMembers(kind, archive, contents.members, requested);
  for (const auto& name : result.extracted) std::cout << " Extracting: " << name << "\n";
  for (const auto& message : result.errors) Complain(message);
  return result.errors.empty() ? 0 : kFailed;
}

}  // namespace

int main(int argc, char** argv) {
  // Member names are read and written as UTF-8, whatever the caller's locale.
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "");
  // The system's zone named outright: with TZ unset the C library looks at the zone
  // file again for every date it converts, two per member.
  setenv("TZ", ":/etc/localtime", 0);
  // Stopped part way, an extraction leaves no temporary file behind.
  RemoveTempFilesOnSignals();
  std::string_view invoked = argc > 0 ? argv[0] : "";
  auto kind = ArchiverKindFromProgramName(invoked);
  if (!kind) {
    std::cerr << invoked
              << ": run as PKUNPAK.EXE, ARJ.EXE, LHA.EXE, PKUNZIP.EXE, ZOO.EXE or QAR.EXE\n";
    return kBadCommandLine;
  }
  program = std::string(ProgramName(*kind));
  return Run(*kind, std::vector<std::string>(argv + 1, argv + argc));
}
