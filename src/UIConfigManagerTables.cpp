/*
 * Fills and measures the control tables: set gives a (part, page) its 128-entry block on first
 * use, lookup and forEach reach that block through the directory, and count tallies filled entries
 * via forEach.
 */
#include "UIConfigManagerTables.h"

SysExControlTable::SysExControlTable() { mDirectory.fill(0); }

bool SysExControlTable::set(int part, int page, int param, IControl* control) {
  if (!Inside(part, page, param)) return false;
  uint16_t& block = mDirectory[part * kPages + page];
  if (!block) {
    if (!control) return true;  // clearing an entry that was never filled
    auto fresh = std::make_unique<Block>();
    fresh->fill(nullptr);
    mBlocks.push_back(std::move(fresh));
    // Stores the position plus one so that 0 still means no block; at most 16 * 128 = 2048 blocks,
    // which fits in uint16_t.
    block = static_cast<uint16_t>(mBlocks.size());
  }
  (*mBlocks[block - 1])[param] = control;
  return true;
}

size_t SysExControlTable::bytes() const {
  return sizeof(*this) + mBlocks.capacity() * sizeof(mBlocks[0]) + mBlocks.size() * sizeof(Block);
}

size_t SysExControlTable::count() const {
  size_t n = 0;
  forEach([&n](int, int, int, IControl*) { ++n; });
  return n;
}

size_t CCControlTable::count() const {
  size_t n = 0;
  forEach([&n](int, int, IControl*) { ++n; });
  return n;
}
