/*
 * Construction points five lower-layer hooks at this layer's functions; destruction sets each back
 * to null, so they only hold for the object's lifetime.
 */
#include "app/layer_hooks.h"

#include "browse/line_tool.h"
#include "browse/menu_runner.h"
#include "browse/text_viewer.h"
#include "files/dir_reader.h"
#include "files/open_file.h"
#include "files/runner_notices.h"
#include "listing/file_dir.h"
#include "ui/menu.h"

LayerHooks::LayerHooks() {
  SetMenuRunner(RunMenuBrowserI);
  SetEntryReader(ReadEntriesI);
  SetReadAheadMaker(MakeEntryReadAhead);
  SetFileLineTool(MakeFileLineToolUTool);
  SetFileViewer(MViewFileI);
}

// Hooks are cleared in the reverse order of their installation.
LayerHooks::~LayerHooks() {
  SetFileViewer(nullptr);
  SetFileLineTool(nullptr);
  SetReadAheadMaker(nullptr);
  SetEntryReader(nullptr);
  SetMenuRunner(nullptr);
}
