#pragma once

#include "core/ref.h"

class List;
class MenuTool;
class Pane;

// Runs a menu as a boxed list browser in the menu style, fitted to its entries:
// the menu runner the program installs (SetMenuRunner).
int RunMenuBrowserI(Pane* opener, NonnullRef<MenuTool> tool, List* entries, List* title);
