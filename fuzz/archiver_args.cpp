// Any argument vector for each archiver program, with any DOS view handed down in the
// environment: the command line it reads, the list files' names and the host paths
// its path arguments lead to.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos_drives.h"
#include "tools/archiver_command.h"
#include "tools/dos_args.h"
#include "tools/listing_format.h"
#include "tools/member_extraction.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
  }
}

// kAny is included, so parsing is also tried for the kind not tied to a single archiver.
constexpr ArchiverKind kKinds[] = {ArchiverKind::kArc, ArchiverKind::kArj, ArchiverKind::kLzh,
                                   ArchiverKind::kZip, ArchiverKind::kZoo, ArchiverKind::kAny};

// The host path for an argument must be empty or absolute; an empty result passes.
void CheckHostPath(const std::string& text) {
  std::string host = HostPathForArgument(text);
  Check(host.empty() || host.front() == '/', "a path argument led to a relative host path");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  // The kind and the view flag take their bytes before any argument does.
  ArchiverKind kind = input.PickValueInArray(kKinds);
  bool with_view = input.ConsumeBool();
  std::string view = with_view ? input.ConsumeRandomLengthString(200) : std::string();
  std::vector<std::string> args;
  // At most 16 arguments of up to 64 bytes each, stopping early when the bytes run out.
  while (input.remaining_bytes() > 0 && args.size() < 16) {
    args.push_back(input.ConsumeRandomLengthString(64));
  }
  (void)ArchiverKindFromProgramName(args.empty() ? std::string() : args.front());

  std::string error;
  auto command = ParseArchiverCommand(kind, args, &error);
  if (!command) {
    Check(!error.empty(), "a refused command line has no reason");
    return 0;
  }
  Check(error.empty(), "an accepted command line has a reason");
  // Only an extract command may carry member names or list files.
  Check(command->action == ArchiverCommand::Action::kExtract ||
            (command->members.empty() && command->list_files.empty()),
        "a listing took member names");
  // Each list file and member comes from its own argument, and at least one argument is not a
  // name, so together they stay below the argument count.
  Check(command->list_files.size() + command->members.size() < args.size(),
        "more names than arguments");
  for (const auto& list_file : command->list_files) Check(!list_file.empty(), "an empty list file");
  for (const auto& member : command->members) {
    // Every name a member expands to must be non-empty.
    for (const auto& name : ListFileNames(member)) Check(!name.empty(), "an empty listed name");
    (void)MemberKey(member);
  }

  // A view that cannot be imported ends the input before any path is mapped.
  if (with_view && !ImportDosView(view)) return 0;
  CheckHostPath(command->archive);
  for (const auto& list_file : command->list_files) CheckHostPath(list_file);
  // Resets the drive mapping so the next input does not inherit this view.
  if (with_view) ResetDosDrives();
  return 0;
}
