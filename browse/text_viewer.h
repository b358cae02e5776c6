#pragma once

class PathName;

// Shows a file as a scrolling list of its text lines in a boxed browser, with the
// incremental search on and the junk filter on, until the user quits. A file whose
// start is valid UTF-8 beyond ASCII is read as UTF-8 (the UTF-8 view method). A null title is
// "File Viewer"; a null heading is the path's full text. 0 when the file was shown, 1
// when it cannot be opened (the failure has been reported, then a notice says so).
int MViewFileI(PathName* path, const char* title, const char* heading);
