#pragma once
// The editor's state in the host project (the total-recall chunk) and the patch manager that holds
// the parts of it that are not parameter values: a state snapshot and 19 stored names.
//
// Total-recall chunk, in this order (numbers in the machine's byte order, doubles 8 bytes):
//   header word 00 00 00 01 | part (double, kQuickTab) | model (double, kVirusModel)
//   full form only: patch manager block | input port, output port (normalised selector values)
//                   | bank selection, patch selection (normalised)
//   the plain values of parameters 0 to 9772 (doubles)
// Patch manager block:
//   00 00 00 01 | 00 00 00 01 | snapshot length N (big-endian) | N snapshot bytes
//   | 17 name fields (multi, parts 1-16; at most 10 characters) | input and output port name
//   fields (at most 32 characters). A field is a 32-bit length L and L bytes.
// The snapshot is itself a chunk in the short form (no block, no selections).
#include <mutex>
#include <string>
#include <vector>

#include "IKitStructs.h"

class Ravazed;

// The header word the writer puts down: the 32-bit integer 0x01000000, bytes 00 00 00 01. The
// reader skips header words whatever they hold (stored projects may hold other values there).
constexpr int kTotalRecallHeaderWord = 0x01000000;
// Entries of Patch::mNames.
constexpr int kNameMulti = 0;           // the multi's name
constexpr int kNameFirstPart = 1;       // parts 1 to 16 are entries 1 to 16
constexpr int kNameMidiIn = 17;         // the MIDI input port
constexpr int kNameMidiOut = 18;        // the MIDI output port
constexpr int kNumStoredNames = 19;
constexpr int kPatchNameLength = 10;    // names 0 to 16 as stored and as restored
constexpr int kPortNameLength = 32;     // names 17 and 18 as stored

class Patch {
 public:
  // Empty snapshot, 19 names "- INIT -".
  Patch();

  // Guarded by mLock (the dump decoders write names on the MIDI input and transfer threads while
  // the host saves on its own thread): use the accessors below from other threads.
  ByteChunk mData;                  // the state snapshot (short form)
  std::vector<std::string> mNames;  // 19 entries, see kName*

  // Any thread. Entry i, or "" for an i outside 0..18.
  std::string getName(int i) const;
  // Any thread. Nothing for an i outside 0..18.
  void setName(int i, const std::string& text);
  std::vector<std::string> getNames() const;
  ByteChunk getData() const;

 protected:
  mutable std::mutex mLock;  // guards mData and mNames
};

// The parsed form of a patch manager block.
struct PatchManagerBlock {
  std::vector<uint8> snapshot;
  std::vector<std::string> names;  // 19 entries; 0 to 16 exactly 10 characters (zero-padded)
};

class PatchManager : public Patch {
 public:
  Ravazed* mPlug = nullptr;  // set by the plug-in's constructor

  // mData := the short-form chunk of the current state. Once, at start-up.
  void init();
  // Appends the patch manager block, built in a buffer of its own and appended in one piece.
  void saveAllToChunk(ByteChunk* chunk);
  // Reads a block at pos; returns the position after it. A damaged or short block (a length that
  // is negative or asks for more bytes than are left, a block that ends early) changes nothing and
  // gives -1. The two header words are skipped, whatever they hold.
  int loadAllFromChunk(ByteChunk* chunk, int pos);
  // Appends text as a string field: at most maxLen characters, cut at an embedded zero byte.
  static void putStringToChunk(ByteChunk* chunk, const std::string& text, int maxLen);

  // Reads a block at pos into out without changing anything; the position after it, or -1 for a
  // damaged or short block (out then holds nothing usable).
  static int parseBlock(const ByteChunk& chunk, int pos, PatchManagerBlock* out);
  // Takes a parsed block as the current snapshot and names.
  void applyBlock(PatchManagerBlock&& block);
};
