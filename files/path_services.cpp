#include "files/path_services.h"

#include <cerrno>
#include <vector>

#include "core/errors.h"
#include "files/runner_notices.h"
#include "listing/file_dir_registry.h"
#include "paths/path_name.h"
#include "paths/path_text.h"
#include "platform/dos_drives.h"
#include "platform/dos_file.h"
#include "platform/dos_find.h"
#include "platform/dos_names.h"
#include "platform/dos_path.h"

std::string MJoinPathPChar(std::string_view directory, std::string_view name) {
  return JoinPathTextNormalised(directory, name);
}

std::string MFullPathPChar(std::string_view path) {
  std::string full = AbsolutePathText(path);
  if (full.size() == 2) full += '\\';
  return full;
}

std::string MCurrentDirPChar(const char* path) {
  char drive = DosCurrentDrive();
  if (path != nullptr && path[0] != '\0' && path[1] == ':') drive = path[0];
  return MFullPathPChar(std::string{drive, ':', '.'});
}

int MSetDefaultDirI(std::string_view directory) {
  std::string full = MFullPathPChar(directory);
  char old_drive = DosCurrentDrive();
  int error = 0;
  if (full[0] != old_drive) error = DosSelectDrive(full[0]);
  if (error == 0) {
    std::string current;
    error = DosGetCurrentDirectory(full[0], current);
    if (error == 0 && current == full.substr(3)) return 0;
    if (error == 0) error = DosChangeDirectory(full);
  }
  if (error != 0) {
    DosSelectDrive(old_drive);
    std::string text(directory);
    MReportErrorPartsI(error, "setting default directory to", text.c_str());
  }
  return error;
}

namespace {
// How the directories MMakeDestDirI creates are spelt on the host.
struct DestSpelling {
  std::vector<std::string> typed;  // by depth - 2, when the text gave the path
  PathName* source = nullptr;
  int depth = 0;  // of the destination asked for
};

// The host spelling of a directory about to be created, in DOS-view characters: as the
// user typed it when that says more than the upper case; else, for a copy into a tree
// that lacks the directory, the source directory's own spelling at the same place.
std::string SpellingOf(PathName* path, const DestSpelling& spelling) {
  const std::string upper(path->name_text());
  const size_t index = static_cast<size_t>(path->depth() - 2);
  if (index < spelling.typed.size() && spelling.typed[index] != upper &&
      UpperName(spelling.typed[index]) == upper) {
    return spelling.typed[index];
  }
  PathName* source = spelling.source;
  const int source_depth =
      source != nullptr ? source->depth() - (spelling.depth - path->depth()) : 0;
  if (source_depth >= 2) {
    const PathName* twin = source->AncestorAtDepthP(source_depth);
    ResolvedPath resolved;
    if (twin != nullptr && twin->name_text() == upper &&
        ResolveDosPath(twin->DosText(), resolved) == 0 && resolved.exists) {
      const std::string& own = resolved.host_name;
      if (UpperName(own) == upper) return own;
    }
  }
  return upper;
}

void ForgetListing(PathName* path) {
  if (FileDirRegistry* registry = FileDirRegistry::ProgramP()) registry->MForgetPathV(path);
}

int MakeDestDirI(PathName* path, const DestSpelling& spelling,
                 std::vector<Ref<PathName>>& created) {
  // The missing directories, deepest first, up to the nearest one that exists.
  std::vector<PathName*> missing;
  for (PathName* at = path; at->parent() != nullptr; at = at->parent()) {
    DosFindData data;
    int error = DosLookUp(at->DosText(), data);
    if (error == 0) {
      if (data.attributes & kDosDirectory) break;
      ShowDestDirMessageI((at->DisplayText() + " exists but is not a subdirectory.").c_str());
      return 1;
    }
    // A look-up that fails for another reason (no permission) cannot be fixed by asking.
    if (error != ENOENT && error != ENOTDIR) {
      MReportErrorPartsI(error, "Unable to create destination directory\n",
                         at->DisplayText().c_str());
      return 1;
    }
    missing.push_back(at);
  }
  if (missing.empty()) return 0;
  // One question for the whole chain.
  const std::string question = path->DisplayText() + "\ndoes not exist.  It must be created.";
  if (ShowDestDirMessageI(question.c_str()) != 0) return 1;
  const size_t before = created.size();
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    PathName* parent = (*it)->parent();
    // The last name of the text is the new directory's spelling.
    if (int error = DosMakeDirectory(JoinPathText(parent->DosText(), SpellingOf(*it, spelling)))) {
      MReportErrorPartsI(error, "Unable to create destination directory\n",
                         (*it)->DisplayText().c_str());
      std::vector<Ref<PathName>> made(created.begin() + static_cast<std::ptrdiff_t>(before),
                                      created.end());
      created.resize(before);
      MRemoveCreatedDirsV(made);
      return 1;
    }
    created.push_back(ShareRef(*it));
    ForgetListing(parent);
  }
  return 0;
}
}  // namespace

int MMakeDestDirI(PathName* path, std::string_view typed, PathName* source,
                  std::vector<Ref<PathName>>* created) {
  // Named plainly: looking a path up on a missing drive only says "No such device".
  const std::string dos_text = path->DosText();
  if (!DosDriveExists(dos_text[0])) {
    ShowDestDirMessageI(("Drive " + dos_text.substr(0, 2) + " does not exist.").c_str());
    return 1;
  }
  DestSpelling spelling;
  spelling.source = source;
  spelling.depth = path->depth();
  if (!typed.empty()) {
    spelling.typed = TypedComponentNames(typed);
    // A text that does not give this very path spells nothing.
    if (spelling.typed.size() != static_cast<size_t>(path->depth() - 1)) spelling.typed.clear();
  }
  std::vector<Ref<PathName>> made;
  return MakeDestDirI(path, spelling, created != nullptr ? *created : made);
}

void MRemoveCreatedDirsV(const std::vector<Ref<PathName>>& created) {
  for (auto it = created.rbegin(); it != created.rend(); ++it) {
    int error = DosRemoveDirectory((*it)->DosText());
    if (error == ENOENT) continue;  // gone already
    if (error != 0) return;
    if ((*it)->parent() != nullptr) ForgetListing((*it)->parent());
  }
}
