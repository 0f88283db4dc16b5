#pragma once
// The value types that carry MIDI and saved state through the framework: one short MIDI message,
// one SysEx message, the sample-ordered MIDI queue, the growable byte chunk of every saved state
// and the host transport snapshot. None of them takes a lock.
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

typedef uint8_t uint8;

// One short MIDI message.
struct IMidiMsg {
  // The kind of a message: the upper four bits of a channel status byte (0x80 to 0xEF).
  enum EStatusMsg {
    kNone = 0,
    kNoteOff = 8,
    kNoteOn = 9,
    kPolyAftertouch = 10,
    kControlChange = 11,
    kProgramChange = 12,
    kChannelAftertouch = 13,
    kPitchWheel = 14
  };

  // A controller number. Plain numbers 0 to 127 are passed everywhere; the names are conveniences.
  enum EControlChangeMsg {
    kModWheel = 1,
    kBreathController = 2,
    kChannelVolume = 7,
    kPan = 10,
    kBankSelectLSB = 32,
    kSustainOnOff = 64,
    kAllSoundOff = 120,
    kAllNotesOff = 123
  };

  int mOffset;   // sample offset within the current block
  uint8 mStatus;
  uint8 mData1;
  uint8 mData2;

  IMidiMsg(int offset = 0, uint8 status = 0, uint8 data1 = 0, uint8 data2 = 0)
      : mOffset(offset), mStatus(status), mData1(data1), mData2(data2) {}

  // Builders. The channel (0-15) is or-ed into the status byte as it is.
  void MakeNoteOnMsg(int note, int velocity, int offset, int channel = 0);
  void MakeNoteOffMsg(int note, int offset, int channel = 0, int velocity = 0);
  // value is normalised 0..1; data 2 = value x 127, truncated.
  void MakeControlChangeMsg(int cc, double value, int channel = 0);
  // value is program / 127.0; data 1 = value x 127, truncated.
  void MakeProgramChangeMsg(double value, int channel = 0);
  // value is -1..1.
  void MakePitchWheelMsg(double value, int channel = 0);
  void Clear();

  int Channel() const { return mStatus & 0x0F; }
  EStatusMsg StatusMsg() const;
  int ControlChangeIdx() const { return mData1; }
  int NoteNumber() const;
  int Velocity() const;
  int Program() const;
  double PitchWheel() const;
  // data 2 / 127 when this is a control change of controller cc, else -1.
  double ControlChange(int cc) const;
};

// One system-exclusive message. The bytes belong to whoever made the record and live only until
// the call that receives it returns; a receiver that keeps them copies them.
struct ISysEx {
  int mOffset;
  int mSize;
  const uint8* mData;

  ISysEx(int offset = 0, const uint8* data = nullptr, int size = 0)
      : mOffset(offset), mSize(size), mData(data) {}

  void Clear() {
    mOffset = 0;
    mSize = 0;
    mData = nullptr;
  }
};

// Messages waiting for their sample offset, sorted by offset; among equal offsets, in the order
// they were added. The render thread takes from the front and calls Advance after every block.
class IMidiQueue {
 public:
  explicit IMidiQueue(int size = 1024, int grow = 1024);
  ~IMidiQueue();
  IMidiQueue(const IMidiQueue&) = delete;
  IMidiQueue& operator=(const IMidiQueue&) = delete;

  // Inserts a copy in offset order. A message is dropped when the queue is full and can neither
  // compact nor grow.
  void Add(const IMidiMsg* msg);
  bool IsEmpty() const { return mFront == mBack; }
  int PendingCount() const { return mBack - mFront; }
  int Capacity() const { return mSize; }
  IMidiMsg* Front() const { return &mBuf[mFront]; }
  void PopFront() { ++mFront; }
  // After a block: moves the waiting messages to the start and takes nFrames off their offsets.
  void Advance(int nFrames);
  void Clear() { mFront = mBack = 0; }

  IMidiMsg* mBuf;
  int mSize;   // capacity in messages
  int mGrow;   // growth step in messages
  int mFront;  // first message not yet taken
  int mBack;   // one after the last message

 private:
  void Compact();
};

// Growable byte buffer with typed append and read. Values go in as their in-memory bytes
// (little-endian: int 4 bytes, double 8 bytes); a string as an int length and its bytes without a
// terminator. Every read takes a position and returns the next one, or -1 when the bytes are not
// there (then nothing is changed).
class ByteChunk {
 public:
  template <class T>
  int AppendValue(const T* value) {
    static_assert(std::is_trivially_copyable<T>::value, "plain values only");
    return AppendBytes(value, static_cast<int>(sizeof(T)));
  }
  int AppendBytes(const void* data, int n);
  int AppendString(const char* s);
  int AppendString(const std::string& s) { return AppendString(s.c_str()); }
  int AppendChunk(const ByteChunk* other);
  int AppendChunk(const ByteChunk& other) { return AppendChunk(&other); }

  template <class T>
  int ReadValue(T* value, int pos) const {
    static_assert(std::is_trivially_copyable<T>::value, "plain values only");
    return ReadBytes(value, static_cast<int>(sizeof(T)), pos);
  }
  int ReadBytes(void* data, int n, int pos) const;
  // Reads an int length L and L bytes. A length that is negative or runs past the end fails with
  // -1 and leaves s alone; L = 0 leaves s alone and returns pos + 4.
  int ReadString(std::string& s, int pos) const;
  int ReadString(std::string* s, int pos) const { return ReadString(*s, pos); }

  int Size() const { return static_cast<int>(mBytes.size()); }
  uint8* Data() { return mBytes.data(); }
  const uint8* Data() const { return mBytes.data(); }
  // New size n (bytes added at the end are zero); returns the old size.
  int Resize(int n);
  void Clear() { mBytes.clear(); }

  std::vector<uint8> mBytes;
};

// A snapshot of the host transport.
struct ITimeInfo {
  double mTempo = 120.0;
  double mSamplePos = -1.0;
  double mBeatPos = -1.0;
  double mBarStartBeat = -1.0;
  double mCycleStartBeat = -1.0;
  double mCycleEndBeat = -1.0;
  int mTimeSigNumerator = 4;
  int mTimeSigDenominator = 4;
  bool mTransportRunning = false;
  bool mCycling = false;
};
