/*
 * Checks the MIDI message builders and accessors, the offset-sorted MIDI queue, the byte chunk's
 * value and string serialisation and the time info defaults. Each test builds a structure, calls
 * its methods, then reads public fields such as mStatus, mFront, mBack and mBuf directly, so the
 * expected numbers pin down the in-memory layout as well as the results. The queue tests depend on
 * the order Add, then PopFront, then Advance.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "IKitStructs.h"

namespace {

TEST(IMidiMsgTest, BuildersAndAccessors) {
  IMidiMsg m;
  // Channel 2 goes into the low nibble of the status byte, 0xB0 | 2 = 0xB2, and 0.5 × 127 = 63.5
  // becomes 63.
  m.MakeControlChangeMsg(7, 0.5, 2);
  EXPECT_EQ(m.mStatus, 0xB2);
  EXPECT_EQ(m.mData1, 7);
  EXPECT_EQ(m.mData2, 63);  // truncated, not rounded
  EXPECT_EQ(m.StatusMsg(), IMidiMsg::kControlChange);
  EXPECT_EQ(m.ControlChangeIdx(), 7);
  EXPECT_DOUBLE_EQ(m.ControlChange(7), 63 / 127.0);
  // Asking for a controller other than the message's own index 7 gives -1.
  EXPECT_DOUBLE_EQ(m.ControlChange(8), -1.0);
  m.MakeControlChangeMsg(7, 1.0, 0);
  EXPECT_EQ(m.mData2, 127);

  for (int program : {0, 5, 64, 127}) {
    // Each program number is divided by 127 and must come back exactly, so the builder's
    // conversion must not lose a step to floating-point error.
    m.MakeProgramChangeMsg(program / 127.0, 0);
    EXPECT_EQ(m.mStatus, 0xC0);
    EXPECT_EQ(m.Program(), program);
  }

  m.MakeNoteOnMsg(60, 100, 12, 3);
  EXPECT_EQ(m.mStatus, 0x93);
  EXPECT_EQ(m.mOffset, 12);
  EXPECT_EQ(m.Channel(), 3);
  EXPECT_EQ(m.StatusMsg(), IMidiMsg::kNoteOn);
  EXPECT_EQ(m.NoteNumber(), 60);
  EXPECT_EQ(m.Velocity(), 100);
  // Program() answers -1 for a message that is not a program change.
  EXPECT_EQ(m.Program(), -1);

  m.MakePitchWheelMsg(0.0, 1);
  EXPECT_EQ(m.mStatus, 0xE1);
  EXPECT_DOUBLE_EQ(m.PitchWheel(), 0.0);
  m.MakePitchWheelMsg(1.0, 0);  // held at 16383
  // 16383 is fourteen set bits, so both 7-bit data bytes are 0x7F.
  EXPECT_EQ(m.mData1, 0x7F);
  EXPECT_EQ(m.mData2, 0x7F);

  // 0xF8 is a system message with no channel kind, so StatusMsg gives kNone and the note accessors
  // give -1.
  IMidiMsg clock(0, 0xF8);
  EXPECT_EQ(clock.StatusMsg(), IMidiMsg::kNone);
  EXPECT_EQ(clock.NoteNumber(), -1);
}

// Lists the pending offsets in the window from mFront up to but not including mBack.
std::vector<int> Offsets(const IMidiQueue& q) {
  std::vector<int> out;
  for (int i = q.mFront; i < q.mBack; ++i) out.push_back(q.mBuf[i].mOffset);
  return out;
}

TEST(IMidiQueueTest, KeepsOffsetOrderAndArrivalOrderAmongEquals) {
  IMidiQueue q;
  // Two messages share offset 5, and mData1 carries the arrival index k so their relative order
  // can be checked.
  const int offsets[] = {5, 3, 5, 0};
  for (int k = 0; k < 4; ++k) {
    IMidiMsg m(offsets[k], 0xB0, static_cast<uint8>(k));
    q.Add(&m);
  }
  EXPECT_EQ(Offsets(q), (std::vector<int>{0, 3, 5, 5}));
  EXPECT_EQ(q.mBuf[2].mData1, 0);  // the first 5
  EXPECT_EQ(q.mBuf[3].mData1, 2);  // the second 5

  // Draining: take every message up to sample 3, then advance past the block.
  std::vector<int> taken;
  while (!q.IsEmpty() && q.Front()->mOffset <= 3) {
    taken.push_back(q.Front()->mOffset);
    q.PopFront();
  }
  EXPECT_EQ(taken, (std::vector<int>{0, 3}));
  // The two remaining 5s less the block of 4 give 1 and 1, and Advance moves them back to index 0.
  q.Advance(4);
  EXPECT_EQ(q.mFront, 0);
  EXPECT_EQ(Offsets(q), (std::vector<int>{1, 1}));
}

TEST(IMidiQueueTest, CompactsBeforeGrowing) {
  // The second argument is the growth step, as the queue with 0 below shows. Adding 1024, popping
  // 10 and adding one more reuses the freed front: 1014 + 1 = 1015 pending, with the capacity
  // unchanged.
  IMidiQueue q(1024, 1024);
  IMidiMsg m(0, 0x90);
  for (int i = 0; i < 1024; ++i) q.Add(&m);
  for (int i = 0; i < 10; ++i) q.PopFront();
  m.mOffset = 1;
  q.Add(&m);
  EXPECT_EQ(q.Capacity(), 1024);  // compacted, not grown
  EXPECT_EQ(q.mFront, 0);
  EXPECT_EQ(q.PendingCount(), 1015);

  IMidiQueue full(1024, 1024);
  // Nothing has been popped, so the 1025th message can only fit by growing 1024 by one step of
  // 1024.
  for (int i = 0; i < 1025; ++i) full.Add(&m);
  EXPECT_EQ(full.Capacity(), 2048);
  EXPECT_EQ(full.PendingCount(), 1025);

  IMidiQueue fixed(2, 0);  // no growth step: the third message is dropped
  for (int i = 0; i < 3; ++i) fixed.Add(&m);
  EXPECT_EQ(fixed.PendingCount(), 2);
}

TEST(IMidiQueueTest, AdvanceTakesTheBlockOffWaitingMessages) {
  IMidiQueue q;
  IMidiMsg m(100, 0x90);
  q.Add(&m);
  q.Advance(64);
  EXPECT_EQ(q.mFront, 0);
  // 100 − 64 = 36.
  EXPECT_EQ(q.Front()->mOffset, 36);
}

TEST(ByteChunkTest, ValuesRoundTripAndShortReadsFail) {
  ByteChunk c;
  int i = -123456;
  double d = 3.25;
  c.AppendValue(&i);
  // AppendValue returns the new size: a 4-byte int plus an 8-byte double is 12.
  EXPECT_EQ(c.AppendValue(&d), 12);
  // Little-endian in-memory bytes.
  EXPECT_EQ(c.Data()[0], 0xC0);
  // -123456 is 0xFFFE1DC0, so its first byte is 0xC0 and its fourth is 0xFF.
  EXPECT_EQ(c.Data()[3], 0xFF);

  int ri = 0;
  double rd = 0;
  // ReadValue returns the position just after the value, so reads chain through pos.
  int pos = c.ReadValue(&ri, 0);
  pos = c.ReadValue(&rd, pos);
  EXPECT_EQ(pos, 12);
  EXPECT_EQ(ri, i);
  EXPECT_EQ(rd, d);

  rd = 7.0;
  // Only 4 bytes remain, so an 8-byte read fails with -1 and does not write to rd.
  EXPECT_EQ(c.ReadValue(&rd, c.Size() - 4), -1);
  EXPECT_EQ(rd, 7.0);  // left alone
  EXPECT_EQ(c.ReadValue(&rd, c.Size() - 8), c.Size());
  EXPECT_EQ(c.ReadValue(&rd, -1), -1);
  EXPECT_EQ(c.ReadValue(&rd, INT_MAX - 2), -1);  // no overflow of pos + size
}

TEST(ByteChunkTest, StringsAndOtherChunks) {
  ByteChunk c;
  c.AppendString("Multi");
  c.AppendString("");
  std::string s = "keep";
  // A string is stored as a 4-byte length followed by its bytes: 4 + 5 = 9 for "Multi", and the
  // empty string adds 4 more, giving 13.
  int pos = c.ReadString(s, 0);
  EXPECT_EQ(s, "Multi");
  EXPECT_EQ(pos, 9);
  s = "keep";
  EXPECT_EQ(c.ReadString(s, pos), 13);  // a length of 0 leaves the string alone
  EXPECT_EQ(s, "keep");

  ByteChunk all;
  all.AppendChunk(c);
  // Appending a chunk to itself must copy its 13 bytes once, giving 26.
  all.AppendChunk(all);
  EXPECT_EQ(all.Size(), 2 * c.Size());

  // An embedded zero ends the text.
  ByteChunk z;
  int len = 4;
  z.AppendValue(&len);
  // The stored length is 4, followed by the bytes 'a', 'b', 0 and 'c'.
  z.AppendBytes("ab\0c", 4);
  z.ReadString(s, 0);
  EXPECT_EQ(s, "ab");
}

TEST(ByteChunkTest, StringLengthFromTheDataIsChecked) {
  // The length comes from a saved state: a negative or huge one must fail cleanly.
  const int badLengths[] = {-1, INT_MIN, 5, INT_MAX};
  for (int len : badLengths) {
    ByteChunk c;
    c.AppendValue(&len);
    c.AppendBytes("abcd", 4);  // four bytes follow
    std::string s = "keep";
    EXPECT_EQ(c.ReadString(s, 0), -1) << len;
    EXPECT_EQ(s, "keep") << len;
  }
  ByteChunk shortChunk;
  // Two bytes cannot hold the 4-byte length prefix.
  shortChunk.AppendBytes("\x01\x00", 2);
  std::string s;
  EXPECT_EQ(shortChunk.ReadString(s, 0), -1);
}

TEST(ByteChunkTest, ResizeZeroFillsAndReturnsTheOldSize) {
  ByteChunk c;
  c.AppendBytes("\xff\xff", 2);
  // Resize returns the old size of 2 and zero-fills the new bytes 2 to 5.
  EXPECT_EQ(c.Resize(6), 2);
  EXPECT_EQ(c.Size(), 6);
  for (int i = 2; i < 6; ++i) EXPECT_EQ(c.Data()[i], 0) << i;
  c.Clear();
  EXPECT_EQ(c.Size(), 0);
}

TEST(ITimeInfoTest, Defaults) {
  ITimeInfo t;
  EXPECT_EQ(t.mTempo, 120.0);
  EXPECT_EQ(t.mSamplePos, -1.0);
  EXPECT_EQ(t.mTimeSigNumerator, 4);
  EXPECT_EQ(t.mTimeSigDenominator, 4);
  EXPECT_FALSE(t.mTransportRunning);
}

}  // namespace
