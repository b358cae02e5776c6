#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/listing_format.h"

// What one run of an archiver program is asked to do, read from its command
// line the way each program took it:
//   PKUNZIP.EXE -v ARCHIVE            PKUNZIP.EXE -e -o ARCHIVE [@LIST] [NAME...]
//   PKUNPAK.EXE -v ARCHIVE            PKUNPAK.EXE -r ARCHIVE [@LIST] [NAME...]
//   ARJ.EXE v ARCHIVE                 ARJ.EXE e -y -- ARCHIVE [!LIST] [NAME...]
//   LHA.EXE v ARCHIVE                 LHA.EXE e /p ARCHIVE [@LIST] [NAME...]
//   ZOO.EXE l ARCHIVE                 ZOO.EXE x:OS ARCHIVE [NAME...]
//   QAR.EXE -v ARCHIVE                QAR.EXE -e -o ARCHIVE [@LIST] [NAME...]
// Extraction always replaces an existing regular file (QIM asks first).
struct ArchiverCommand {
  enum class Action { kList, kExtract };
  Action action = Action::kExtract;
  std::string archive;
  std::vector<std::string> list_files;  // without their @ or ! prefix
  std::vector<std::string> members;     // names given on the command line
};

// args are the arguments after the program name; nullopt with *error set when
// the command line is not one the program takes.
std::optional<ArchiverCommand> ParseArchiverCommand(ArchiverKind kind,
                                                    const std::vector<std::string>& args,
                                                    std::string* error);

std::string UsageText(ArchiverKind kind);
