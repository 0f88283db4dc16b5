// Shared message bytes: copies and slices share one block until they are written, and a write
// never reaches another message.
#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <vector>

#include "InlineVector.h"
#include "PatchLibrarian.h"
#include "SysexBytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes counting(size_t n, uint8_t first = 0) {
  Bytes b(n);
  std::iota(b.begin(), b.end(), first);
  return b;
}

// A block of 30 counting bytes, as the file reader makes one, and three slices of ten.
struct Sliced {
  SysexBytes block;
  SysexBytes a, b, c;
  explicit Sliced(SysexBytes::Arena* arena = nullptr) {
    uint8_t* bytes = nullptr;
    block = arena ? arena->newBlock(30, &bytes) : SysexBytes::newBlock(30, &bytes);
    std::iota(bytes, bytes + 30, uint8_t{0});
    a = block.slice(0, 10);
    b = block.slice(10, 10);
    c = block.slice(20, 10);
  }
};

}  // namespace

TEST(SysexBytes, ACopySharesUntilEitherIsWritten) {
  SysexBytes original(counting(8));
  SysexBytes copy = original;
  EXPECT_TRUE(copy.sharesBytesWith(original));
  copy[3] = 0x7F;
  EXPECT_FALSE(copy.sharesBytesWith(original));
  EXPECT_EQ(original, counting(8));
  EXPECT_EQ(copy[3], 0x7F);

  // The same the other way round, and through every kind of write.
  SysexBytes again = original;
  original.resize(4);
  EXPECT_EQ(again, counting(8));
  EXPECT_EQ(original, counting(4));
  SysexBytes appended = again;
  appended.push_back(0xF7);
  appended.insert(appended.end(), original.begin(), original.end());
  EXPECT_EQ(appended.size(), 13u);
  EXPECT_EQ(again, counting(8));
}

TEST(SysexBytes, SlicesOfOneBlockAreWrittenAlone) {
  for (bool fromArena : {false, true}) {
    SCOPED_TRACE(fromArena ? "arena" : "block");
    auto arena = std::make_unique<SysexBytes::Arena>();
    Sliced s(fromArena ? arena.get() : nullptr);
    arena.reset();  // the slices keep their area
    s.block = SysexBytes();
    EXPECT_TRUE(s.a.sharesBytesWith(s.b));
    EXPECT_EQ(s.b, counting(10, 10));

    SysexBytes shared = s.b;
    s.b[0] = 0xF0;
    s.b.back() = 0xF7;
    EXPECT_EQ(s.a, counting(10, 0));
    EXPECT_EQ(s.c, counting(10, 20));
    EXPECT_EQ(shared, counting(10, 10)) << "a copy taken before the write keeps the bytes it had";
    EXPECT_EQ(s.b[0], 0xF0);
    EXPECT_EQ(s.b[9], 0xF7);

    // Read whole, a slice is its ten bytes only.
    EXPECT_EQ(Bytes(s.c.begin(), s.c.end()), counting(10, 20));
    EXPECT_EQ(s.a, counting(10, 0));
  }
}

TEST(SysexBytes, SlicesOutsideTheBytesAreEmpty) {
  const SysexBytes bytes(counting(10));
  EXPECT_TRUE(bytes.slice(8, 3).empty());
  EXPECT_TRUE(bytes.slice(11, 0).empty());
  EXPECT_TRUE(SysexBytes().slice(0, 1).empty());
  EXPECT_EQ(bytes.slice(8, 2), (Bytes{8, 9}));
  uint8_t* none = nullptr;
  EXPECT_TRUE(SysexBytes::newBlock(0, &none).empty());
  EXPECT_EQ(none, nullptr);
}

TEST(SysexBytes, ARecordKeepsOneMessageInlineAndMoreOnTheHeap) {
  LibrarianPatch record;
  for (int i = 0; i < 3; ++i) record.mMessages.push_back({counting(4, static_cast<uint8_t>(10 * i))});
  LibrarianPatch copy = record;
  record.mMessages.clear();
  ASSERT_EQ(copy.mMessages.size(), 3u);
  EXPECT_EQ(copy.mMessages[2].mBytes, counting(4, 20));
  const std::vector<PatchSysexMessage> asVector = copy.mMessages;
  ASSERT_EQ(asVector.size(), 3u);
  LibrarianPatch moved = std::move(copy);
  moved.mMessages.assign(1, PatchSysexMessage{counting(2)});
  ASSERT_EQ(moved.mMessages.size(), 1u);
  EXPECT_EQ(moved.mMessages.front().mBytes, counting(2));
  EXPECT_THROW(moved.mMessages.at(1), std::out_of_range);
}
