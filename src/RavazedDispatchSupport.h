#pragma once
// Small helpers shared by the parameter-change dispatch, the control actions and the MIDI routing.
#include <cmath>
#include <limits>

#include "UIConfigManagerInitParams.h"

// The index of a parameter symbol of the registry ("kFilter1Reso"), for the editor core's own code:
// the first index of a per-part block, -1 for a name the registry lacks. Callers keep the result
// (function-local statics), so each name is looked up once.
inline int RavazedSymbol(const char* name) {
  const ParamSymbolRow* row = FindParamSymbolRow(name);
  return row ? row->index : -1;
}

// True when idx is a member p (0 to 15) of the block that starts at first; p receives the member.
inline bool InPartBlock(int idx, int first, int* part = nullptr) {
  if (first < 0 || idx < first || idx >= first + 16) return false;
  if (part) *part = idx - first;
  return true;
}

// A parameter value truncated toward zero to an int; not-a-number gives 0 and values beyond the
// int range stop at its ends.
inline int TruncatedInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}
