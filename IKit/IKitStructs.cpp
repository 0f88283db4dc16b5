/*
 * Builds and reads MIDI messages, keeps a queue of them ordered by sample offset, and appends to
 * and reads from a ByteChunk byte buffer. Each queue query returns -1, or 0.0 for pitch wheel,
 * when the status kind does not match. The queue holds messages between mFront and mBack of a
 * malloc'd buffer; Add keeps them sorted by offset, and Advance moves every waiting offset back by
 * one block. ByteChunk reads return the position just after what they read, or -1 when the data
 * would run past the end.
 */
#include "IKitStructs.h"

#include <algorithm>
#include <cstdlib>

// ---- IMidiMsg ----

void IMidiMsg::MakeNoteOnMsg(int note, int velocity, int offset, int channel) {
  // The kind is the high nibble and the channel the low one: channel 2 gives 0x92.
  mStatus = static_cast<uint8>(0x90 | channel);
  mData1 = static_cast<uint8>(note);
  mData2 = static_cast<uint8>(velocity);
  mOffset = offset;
}

void IMidiMsg::MakeNoteOffMsg(int note, int offset, int channel, int velocity) {
  mStatus = static_cast<uint8>(0x80 | channel);
  mData1 = static_cast<uint8>(note);
  mData2 = static_cast<uint8>(velocity);
  mOffset = offset;
}

void IMidiMsg::MakeControlChangeMsg(int cc, double value, int channel) {
  mOffset = 0;
  mStatus = static_cast<uint8>(0xB0 | channel);
  mData1 = static_cast<uint8>(cc);
  // value is normalized and truncated: 1.0 gives 127, 0.5 gives 63.
  mData2 = static_cast<uint8>(static_cast<int>(value * 127.0));
}

void IMidiMsg::MakeProgramChangeMsg(double value, int channel) {
  mOffset = 0;
  mStatus = static_cast<uint8>(0xC0 | channel);
  mData1 = static_cast<uint8>(static_cast<int>(value * 127.0));
}

void IMidiMsg::MakePitchWheelMsg(double value, int channel) {
  mOffset = 0;
  mStatus = static_cast<uint8>(0xE0 | channel);
  // -1..1 maps onto 14 bits centred on 8192: 0.5 gives w 4096, p 12288, data 1 of 0 and data 2 of
  // 96.
  int w = static_cast<int>(value * 8192.0);
  if (w < -8192) {
    mData1 = 0;
    mData2 = 0;
    return;
  }
  int p = std::min(w + 8192, 16383);
  mData1 = static_cast<uint8>(p & 0x7F);
  mData2 = static_cast<uint8>(p >> 7);
}

void IMidiMsg::Clear() {
  mOffset = 0;
  mStatus = mData1 = mData2 = 0;
}

IMidiMsg::EStatusMsg IMidiMsg::StatusMsg() const {
  // Below 0x80 is a data byte and from 0xF0 up a system message; both give kNone.
  if (mStatus >= 0x80 && mStatus < 0xF0) return static_cast<EStatusMsg>(mStatus >> 4);
  return kNone;
}

int IMidiMsg::NoteNumber() const {
  switch (StatusMsg()) {
    case kNoteOff:
    case kNoteOn:
    case kPolyAftertouch:
      return mData1;
    default:
      return -1;
  }
}

int IMidiMsg::Velocity() const {
  EStatusMsg s = StatusMsg();
  return (s == kNoteOff || s == kNoteOn) ? mData2 : -1;
}

int IMidiMsg::Program() const { return StatusMsg() == kProgramChange ? mData1 : -1; }

double IMidiMsg::PitchWheel() const {
  if (StatusMsg() != kPitchWheel) return 0.0;
  // Data 1 holds the low 7 bits and data 2 the high 7; 8192 gives 0.0.
  return (mData1 + mData2 * 128 - 8192) / 8192.0;
}

double IMidiMsg::ControlChange(int cc) const {
  if (StatusMsg() == kControlChange && mData1 == cc) return mData2 / 127.0;
  return -1.0;
}

// ---- IMidiQueue ----

IMidiQueue::IMidiQueue(int size, int grow) : mBuf(nullptr), mSize(0), mGrow(grow), mFront(0), mBack(0) {
  if (size > 0) {
    // On failure mSize stays 0, and Add can still grow the buffer when grow is positive.
    mBuf = static_cast<IMidiMsg*>(std::malloc(sizeof(IMidiMsg) * static_cast<size_t>(size)));
    if (mBuf) mSize = size;
  }
}

IMidiQueue::~IMidiQueue() { std::free(mBuf); }

void IMidiQueue::Compact() {
  if (mFront > 0) {
    int n = mBack - mFront;
    if (n > 0) std::memmove(mBuf, mBuf + mFront, sizeof(IMidiMsg) * static_cast<size_t>(n));
    mBack = n;
    mFront = 0;
  }
}

void IMidiQueue::Add(const IMidiMsg* msg) {
  if (mBack >= mSize) {
    if (mFront > 0) {
      Compact();
    } else {
      if (mGrow <= 0) return;
      // Rounds up to the next multiple of mGrow above mSize: 100 with 32 gives 128. A failed grow
      // drops the message.
      int newSize = (mSize / mGrow + 1) * mGrow;
      void* grown = std::realloc(mBuf, sizeof(IMidiMsg) * static_cast<size_t>(newSize));
      if (!grown) return;
      mBuf = static_cast<IMidiMsg*>(grown);
      mSize = newSize;
    }
  }

  // An equal offset goes after the waiting ones: with offsets 0, 5, 9, a new 5 lands at index 2
  // and 9 moves up.
  if (!IsEmpty() && msg->mOffset < mBuf[mBack - 1].mOffset) {
    // Find the nearest waiting message, going back, whose offset is not above the new one.
    int i = mBack - 1;
    while (i >= mFront && mBuf[i].mOffset > msg->mOffset) --i;
    int at = i + 1;
    std::memmove(mBuf + at + 1, mBuf + at, sizeof(IMidiMsg) * static_cast<size_t>(mBack - at));
    mBuf[at] = *msg;
  } else {
    mBuf[mBack] = *msg;
  }
  ++mBack;
}

void IMidiQueue::Advance(int nFrames) {
  // Offsets become relative to the next block.
  Compact();
  for (int i = mFront; i < mBack; ++i) mBuf[i].mOffset -= nFrames;
}

// ---- ByteChunk ----

int ByteChunk::AppendBytes(const void* data, int n) {
  if (n > 0 && data) {
    const uint8* p = static_cast<const uint8*>(data);
    mBytes.insert(mBytes.end(), p, p + n);
  }
  return Size();
}

int ByteChunk::AppendString(const char* s) {
  if (!s) s = "";
  int len = static_cast<int>(std::strlen(s));
  // A null string is written as an empty one, with a length prefix and no terminator.
  AppendValue(&len);
  return AppendBytes(s, len);
}

int ByteChunk::AppendChunk(const ByteChunk* other) {
  if (other && other != this) {
    mBytes.insert(mBytes.end(), other->mBytes.begin(), other->mBytes.end());
  } else if (other == this) {
    // A copy is taken first because a vector's insert may not read from the vector itself.
    std::vector<uint8> copy(mBytes);
    mBytes.insert(mBytes.end(), copy.begin(), copy.end());
  }
  return Size();
}

int ByteChunk::ReadBytes(void* data, int n, int pos) const {
  if (pos < 0 || n < 0) return -1;
  // A 64-bit sum, so pos + n cannot overflow.
  int64_t end = static_cast<int64_t>(pos) + n;
  if (end > static_cast<int64_t>(mBytes.size())) return -1;
  if (n > 0) std::memcpy(data, mBytes.data() + pos, static_cast<size_t>(n));
  return static_cast<int>(end);
}

int ByteChunk::ReadString(std::string& s, int pos) const {
  int len = 0;
  pos = ReadValue(&len, pos);
  if (pos < 0) return -1;
  // The length comes from the data: a negative one or one that runs past the end is refused.
  if (len < 0) return -1;
  int64_t end = static_cast<int64_t>(pos) + len;
  if (end > static_cast<int64_t>(mBytes.size())) return -1;
  if (len > 0) {
    const char* p = reinterpret_cast<const char*>(mBytes.data() + pos);
    // The text stops at the first zero byte, yet pos still moves past all len bytes; with len 0, s
    // keeps its old contents.
    s.assign(p, strnlen(p, static_cast<size_t>(len)));
  }
  return static_cast<int>(end);
}

int ByteChunk::Resize(int n) {
  int old = Size();
  // A negative n empties the chunk; new bytes are zero.
  mBytes.resize(n > 0 ? static_cast<size_t>(n) : 0, 0);
  return old;
}
