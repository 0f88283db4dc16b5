#pragma once
// The control lookup tables: where an incoming device message finds the control that shows it.
// Eight SysEx tables are indexed [part 0..15][page 0..127][parameter number 0..127], twelve CC
// tables [row 0..16][controller 0..127], where row is the MIDI channel 1..16 (row 0 takes top-level
// controls that name no channel and is never read). Each entry is a control or none.
//
// The configuration manager fills the tables while the panel is built (a later registration
// replaces an entry); afterwards they are frozen and read without a lock from the MIDI input thread
// and the main thread. A lookup allocates nothing and takes no lock; it takes any ints and gives
// none for an address outside the table (a device part byte of 0x40, a part above 15, a page or
// parameter of 128 or more, a negative number).
//
// Note the order: the plug-in's accessors take (page, part, parameter); these tables take
// (part, page, parameter).
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class IControl;

// A SysEx table kept sparsely: a block of 128 entries exists only for a (part, page) that holds a
// control, so the table costs 4 KB plus 1 KB per page in use instead of 2 MB.
class SysExControlTable {
 public:
  static constexpr int kParts = 16;
  static constexpr int kPages = 128;
  static constexpr int kParams = 128;

  SysExControlTable();

  // The control at [part][page][param], or none (also for any address outside the table).
  IControl* lookup(int part, int page, int param) const {
    if (!Inside(part, page, param)) return nullptr;
    const uint16_t block = mDirectory[part * kPages + page];
    return block ? (*mBlocks[block - 1])[param] : nullptr;
  }
  // Enters control at [part][page][param], replacing what was there. False (nothing entered) for
  // an address outside the table. Build time only (main thread, before any reader exists).
  bool set(int part, int page, int param, IControl* control);

  static bool Inside(int part, int page, int param) {
    return part >= 0 && part < kParts && page >= 0 && page < kPages && param >= 0 && param < kParams;
  }
  // Bytes the table takes, its blocks included.
  size_t bytes() const;
  // Number of entries that hold a control.
  size_t count() const;
  // Calls f(part, page, param, control) for every entry that holds a control, in address order.
  template <typename F>
  void forEach(F f) const {
    for (int d = 0; d < kParts * kPages; ++d) {
      if (!mDirectory[d]) continue;
      const Block& b = *mBlocks[mDirectory[d] - 1];
      for (int p = 0; p < kParams; ++p)
        if (b[p]) f(d / kPages, d % kPages, p, b[p]);
    }
  }

 private:
  using Block = std::array<IControl*, kParams>;
  // 0: no block for that (part, page); else the block's position in mBlocks + 1.
  std::array<uint16_t, kParts * kPages> mDirectory;
  std::vector<std::unique_ptr<Block>> mBlocks;
};

// A CC table, dense: 17 x 128 entries.
class CCControlTable {
 public:
  static constexpr int kRows = 17;
  static constexpr int kControllers = 128;

  CCControlTable() { mEntries.fill(nullptr); }

  // The control at [row][cc], or none (also for any address outside the table).
  IControl* lookup(int row, int cc) const { return Inside(row, cc) ? mEntries[row * kControllers + cc] : nullptr; }
  // Enters control at [row][cc], replacing what was there. False (nothing entered) outside the
  // table. Build time only.
  bool set(int row, int cc, IControl* control) {
    if (!Inside(row, cc)) return false;
    mEntries[row * kControllers + cc] = control;
    return true;
  }

  static bool Inside(int row, int cc) { return row >= 0 && row < kRows && cc >= 0 && cc < kControllers; }
  size_t bytes() const { return sizeof(*this); }
  size_t count() const;
  // Calls f(row, cc, control) for every entry that holds a control, in address order.
  template <typename F>
  void forEach(F f) const {
    for (int i = 0; i < kRows * kControllers; ++i)
      if (mEntries[i]) f(i / kControllers, i % kControllers, mEntries[i]);
  }

 private:
  std::array<IControl*, kRows * kControllers> mEntries;
};
