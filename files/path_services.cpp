#include "files/path_services.h"

#include <cerrno>

#include "core/errors.h"
#include "files/runner_notices.h"
#include "listing/file_dir_registry.h"
#include "paths/path_name.h"
#include "paths/path_text.h"
#include "platform/dos_drives.h"
#include "platform/dos_file.h"
#include "platform/dos_find.h"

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

int MMakeDestDirI(PathName* path) {
  // Named plainly: looking a path up on a missing drive only says "No such device".
  const std::string dos_text = path->DosText();
  if (!DosDriveExists(dos_text[0])) {
    ShowDestDirMessageI(("Drive " + dos_text.substr(0, 2) + " does not exist.").c_str());
    return 1;
  }
  PathName* parent = path->parent();
  if (parent == nullptr) return 0;
  std::string display = path->DisplayText();
  DosFindData data;
  int error = DosLookUp(path->DosText(), data);
  if (error == 0) {
    if (data.attributes & kDosDirectory) return 0;
    ShowDestDirMessageI((display + " exists but is not a subdirectory.").c_str());
    return 1;
  }
  if (error == ENOENT || error == ENOTDIR) {
    if (MMakeDestDirI(parent) != 0) return 1;
    if (ShowDestDirMessageI((display + "\ndoes not exist.  It must be created.").c_str()) != 0) {
      return 1;
    }
    error = DosMakeDirectory(path->DosText());
  }
  // A look-up that fails for another reason (no permission) cannot be fixed by asking.
  if (error != 0) {
    MReportErrorPartsI(error, "Unable to create destination directory\n", display.c_str());
    return 1;
  }
  if (FileDirRegistry* registry = FileDirRegistry::ProgramP()) registry->MForgetPathV(parent);
  return 0;
}
