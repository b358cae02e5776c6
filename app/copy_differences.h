#pragma once

class FileEntry;
class List;

// "What changed between two copies": the entry's copies in the paths (looked at) that
// hold it; with more than two the user picks which two. Both are realised (members of
// archives extracted) and compared by `diff -u`, whose output, labelled with the copies'
// path texts, is shown in the file viewer; two equal copies say so in a message. 0 when
// shown, nonzero when nothing was shown (left, or a failure reported).
// Copies are paired by the host spelling of the name: where a tree holds the name of the
// entry's first copy under another DOS name (an alias, as README~1 for readme beside
// README), that copy stands for the tree. `entries` (the listing's, or null) are searched
// for such copies. With the listing's key list (the paths' keys in the same order) the
// lists to pick from show each copy's key and version.
int MViewCopyDifferencesI(FileEntry* e, List* paths, List* entries = nullptr, List* keys = nullptr);
// Whether Alt-W has two copies to offer for the entry: two versions, or a copy spelled
// the same in another tree under another DOS name.
bool HasCopiesToCompare(FileEntry* e, List* paths, List* entries);
