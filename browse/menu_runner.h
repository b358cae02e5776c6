#pragma once

class List;
class MenuTool;
class Pane;

// Runs a menu as a boxed list browser in the menu style, fitted to its entries:
// the menu runner the program installs (SetMenuRunner). The entries and the title are
// looked at, the tool is taken over.
int RunMenuBrowserI(Pane* opener, MenuTool* tool, List* entries, List* title);
