#pragma once

#include "core/ref.h"
#include "files/local_file.h"

class PathName;

// Realises a path into the file actually to read, through the archivers for places
// inside archives:
// - a path outside every archive is its own ordinary file;
// - an archive (a path whose own tag is an archive extension) becomes a temporary file
//   holding the archiver's listing of it, whatever the archiver returned;
// - a member becomes a temporary file holding its bytes, extracted by the archiver.
// The archive file an archiver reads is the archive's path tagged "DATA", itself
// realised first, so that an archive inside an archive is extracted from the outer one.
// The result, none included, is remembered per path in LocalizedFileTable() until the
// cache drops it or the archive file changes; with forget set the remembered result is
// dropped and none returned.
// Null after a report.
Ref<LocalFile> MLocalizeULocalFile(PathName* path, int forget);

// 1 when the archiver that made the remembered listing of an archive ended with an error
// (it read the archive only up to damage it met), else 0.
int MListingFailedI(PathName* archive);
