#pragma once
// The library's menu classes: the bank menus' base and its bindings table, the bank browser engine
// with its folder mirror, and the four bank browsers. Include this header for any of them.
#include "BankPopupMenu.h"
#include "IPopupMenuControlMultiLower.h"
#include "IPopupMenuControlMultiUpper.h"
#include "IPopupMenuControlPatchLower.h"
#include "IPopupMenuControlPatchUpper.h"
