// The simulated device alone: the dumps it answers with, what it refuses, what it keeps.
#include "VirusDevice.h"

#include <gtest/gtest.h>

#include "SimTestSupport.h"

namespace {

using simtest::ChecksumsHold;
using simtest::Message;
using simtest::NameOf;
using simtest::Param;
using simtest::Readdressed;
using simtest::Request;
using virussim::VirusDevice;

// Device ID 3 throughout, so that an ID byte of 0 would show.
constexpr int kId = 3;

// A test fails here unless the device takes the request as its own, keeps it, and answers exactly
// once. Any other count returns an empty message, which the caller's size check then catches.
Message OnlyAnswer(VirusDevice& device, const Message& request) {
  VirusDevice::Outcome out = device.Receive(request);
  EXPECT_TRUE(out.addressed);
  EXPECT_FALSE(out.refused) << out.note;
  return out.answers.size() == 1 ? out.answers[0] : Message();
}

// Single requests (0x30) are answered with command 0x10, multi requests (0x31) with 0x11, and the
// global request with 0x12 and fixed bytes 01 66. Classic model 0 answers singles in 267 bytes,
// and models 5 and 6 in 524.
TEST(VirusDevice, AnswersEachRequestWithTheMatchingDumpOfItsModel) {
  struct Case {
    int model;
    Message request;
    size_t size;
    std::vector<unsigned char> commandBankProgram;
    size_t nameAt;
    std::string name;
  };
  // Bank 0 singles are named after their part, counted from 1: program 3 gives "Part 04". Other
  // banks are named by bank and program, for example "Bnk02-005". Multi 0 of bank 0 is "Multi
  // Edit".
  const Case cases[] = {
      {0, Request(kId, 0x30, 0, 3), 267, {0x10, 0x00, 0x03}, 249, "Part 04   "},
      {0, Request(kId, 0x30, 2, 5), 267, {0x10, 0x02, 0x05}, 249, "Bnk02-005 "},
      {5, Request(kId, 0x30, 0, 15), 524, {0x10, 0x00, 0x0F}, 249, "Part 16   "},
      {6, Request(kId, 0x30, 4, 127), 524, {0x10, 0x04, 0x7F}, 249, "Bnk04-127 "},
      {0, Request(kId, 0x31, 0, 0), 267, {0x11, 0x00, 0x00}, 13, "Multi Edit"},
      {5, Request(kId, 0x31, 1, 7), 267, {0x11, 0x01, 0x07}, 13, "Multi 007 "},
      {0, simtest::GlobalRequest(kId), 267, {0x12, 0x01, 0x66}, 0, ""},
  };
  for (const Case& c : cases) {
    // The trace names the case, since the loop checks many cases in one test.
    SCOPED_TRACE("model " + std::to_string(c.model) + ", request of command " + std::to_string(c.request[6]));
    VirusDevice device(c.model, kId);
    const Message dump = OnlyAnswer(device, c.request);
    ASSERT_EQ(dump.size(), c.size);
    EXPECT_EQ(Message(dump.begin(), dump.begin() + 6), (Message{0xF0, 0x00, 0x20, 0x33, 0x01, kId}));
    EXPECT_EQ(Message(dump.begin() + 6, dump.begin() + 9), c.commandBankProgram);
    EXPECT_EQ(dump.back(), 0xF7);
    EXPECT_TRUE(ChecksumsHold(dump));
    // Every byte between F0 and F7 must be below 0x80, as MIDI system-exclusive data requires.
    for (size_t i = 1; i + 1 < dump.size(); ++i) ASSERT_LT(dump[i], 0x80) << "byte " << i;
    if (!c.name.empty()) {
      EXPECT_EQ(NameOf(dump, c.nameAt), c.name);
    }
    if (c.size == 524) {
      EXPECT_EQ(dump[266], 0x00);  // the second half's first byte carries nothing
    }
    // Only the global request is 8 bytes long, so its size picks out that case.
    if (c.request.size() == 8) {
      EXPECT_EQ(dump[102], kId);  // the global data carries the device ID
    }
  }
}

// A message is ignored when its ID is not the device's, including 0x10 without omni, or when its
// maker byte differs (0x34 instead of 0x33). Ignored means the device neither takes it as
// addressed nor answers it.
TEST(VirusDevice, IgnoresOtherIdsUnlessOmniAndOtherMakers) {
  VirusDevice device(0, kId);
  for (const Message& m : {Request(kId + 1, 0x30, 0, 0), Request(0x10, 0x31, 0, 0),
                           Message{0xF0, 0x00, 0x20, 0x34, 0x01, kId, 0x30, 0x00, 0x00, 0xF7}}) {
    VirusDevice::Outcome out = device.Receive(m);
    EXPECT_FALSE(out.addressed);
    EXPECT_TRUE(out.answers.empty());
  }
  // With omni set, the device answers a request at any ID, here ID 9.
  EXPECT_EQ(device.Receive(Request(9, 0x30, 0, 0), /*omni*/ true).answers.size(), 1u);
}

// Each bad dump is built from a good one. Readdressed makes the checksums right, and only then is
// one byte spoiled.
TEST(VirusDevice, RefusesWhatTheDeviceWouldNotTakeAndKeepsNothingOfIt) {
  VirusDevice classic(0, kId);
  const Message good = classic.SingleDump(1, 0);
  Message badSum = Readdressed(good, kId, 0x10, 0, 0);
  badSum[265] ^= 0x01;
  Message highByte = Readdressed(good, kId, 0x10, 0, 0);
  highByte[100] = 0x80;
  VirusDevice ti(5, kId);
  Message tiBadSum2 = Readdressed(ti.SingleDump(1, 0), kId, 0x10, 0, 0);
  tiBadSum2[522] ^= 0x01;
  // The first 200 bytes of a dump, with the last byte made F7 so that only the length is wrong.
  Message shortDump(good.begin(), good.begin() + 200);
  shortDump.back() = 0xF7;

  struct Case {
    int model;
    Message message;
    std::string why;
  };
  // Each reason must appear in the device's note. The classic model refuses a TI single and page
  // 0x6E, which the TI model takes as its second half.
  const Case cases[] = {
      {6, Request(kId, 0x30, 0, 4), "no single"},  // four parts only
      {0, Request(kId, 0x31, 2, 0), "no multi"},
      {0, Readdressed(ti.SingleDump(1, 0), kId, 0x10, 0, 0), "TI single (524 bytes) on a classic model"},
      {0, badSum, "checksum"},
      {5, tiBadSum2, "at 522"},
      {0, highByte, "data byte 80 at 100"},
      {0, Request(kId, 0x20, 0, 0), "unknown command 20"},
      {0, shortDump, "of 200 bytes"},
      {0, Param(kId, 0x6E, 0, 1, 2), "page 6E on a classic model"},
      {0, Message{0xF0, 0x00, 0x20, 0x33, 0x01, kId, 0x30, 0x00, 0x00, 0x00}, "no F7 at the end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A fresh device for each case, so that nothing from an earlier case can hide a change.
    VirusDevice device(c.model, kId);
    const Message before = device.SingleDump(0, 0);
    VirusDevice::Outcome out = device.Receive(c.message);
    EXPECT_TRUE(out.addressed);
    EXPECT_TRUE(out.refused);
    EXPECT_NE(out.note.find(c.why), std::string::npos) << out.note;
    EXPECT_TRUE(out.answers.empty());
    // Every stored case addresses bank 0 program 0, so an unchanged single dump there shows that
    // nothing of the refused message was kept.
    EXPECT_EQ(device.SingleDump(0, 0), before);
  }
}

// The name field starts at byte 249 of a single and at byte 13 of a multi. Writing a name there
// makes a stored sound easy to tell apart from the factory one.
TEST(VirusDevice, KeepsSinglesAndMultisWhereTheirBankAndProgramSay) {
  VirusDevice classic(0, kId);
  Message single = classic.SingleDump(1, 0);
  std::copy_n("Stored One", 10, single.begin() + 249);
  const Message stored = Readdressed(single, kId, 0x10, 3, 9);
  EXPECT_FALSE(classic.Receive(stored).refused);
  // The stored dump comes back byte for byte, address and checksums included.
  EXPECT_EQ(classic.SingleDump(3, 9), stored);
  EXPECT_EQ(classic.SingleName(3, 8), "Bnk03-008 ");  // its neighbour keeps the factory sound
  const Message toPart = Readdressed(single, kId, 0x10, 0, 2);
  classic.Receive(toPart);
  // Bank 0 program 2 is part 2's single. A request there answers with exactly what was stored.
  EXPECT_EQ(OnlyAnswer(classic, Request(kId, 0x30, 0, 2)), toPart);

  // A TI model takes a classic single and answers in its own form, the first half as sent.
  VirusDevice ti(5, kId);
  // The TI device fills in its second half itself, copies bytes 9 through 264 from the classic
  // dump, and recomputes both checksums.
  ti.Receive(toPart);
  const Message answer = OnlyAnswer(ti, Request(kId, 0x30, 0, 2));
  ASSERT_EQ(answer.size(), 524u);
  EXPECT_TRUE(std::equal(toPart.begin() + 9, toPart.begin() + 265, answer.begin() + 9));
  EXPECT_TRUE(ChecksumsHold(answer));
  // A 524-byte TI dump is kept whole at any bank and program, here bank 1 program 127.
  const Message tiStored = Readdressed(answer, kId, 0x10, 1, 127);
  ti.Receive(tiStored);
  EXPECT_EQ(ti.SingleDump(1, 127), tiStored);

  Message multi = classic.MultiDump(1, 0);
  std::copy_n("My Multi  ", 10, multi.begin() + 13);
  const Message storedMulti = Readdressed(multi, kId, 0x11, 1, 20);
  classic.Receive(storedMulti);
  EXPECT_EQ(classic.MultiDump(1, 20), storedMulti);
  // The multi at bank 0 program 0 keeps its "Multi Edit" name until a multi addressed there
  // arrives.
  EXPECT_EQ(classic.MultiName(0, 0), "Multi Edit");
  classic.Receive(Readdressed(multi, kId, 0x11, 0, 0));
  EXPECT_EQ(classic.MultiName(0, 0), "My Multi  ");
}

// The editor tells the device a new ID with a global dump addressed to the old one, or with the
// device-ID message; the device then answers only at the new ID.
TEST(VirusDevice, TakesANewIdFromTheGlobalDumpAndTheIdMessage) {
  VirusDevice device(0, kId);
  // Byte 102 of the global dump is the device ID. Setting it to 7 and recomputing the checksum at
  // 265 gives a valid dump that moves the device to ID 7.
  Message global = device.GlobalDump();
  global[102] = 7;
  global[265] = simtest::Sum(global, 264);
  EXPECT_FALSE(device.Receive(global).refused);
  EXPECT_EQ(device.DeviceId(), 7);
  EXPECT_EQ(device.GlobalDump()[102], 7);
  // After the move, a request at the old ID 3 is no longer addressed to the device.
  EXPECT_FALSE(device.Receive(Request(kId, 0x35, 0, 0)).addressed);

  struct Case {
    int model;
    Message message;
    int id;
  };
  // Parameter 0x5D of page 0x73 on either model, or of page 0x72 on the classic model, sets the
  // ID. A value of 16 is out of range and leaves the ID as it was.
  const Case cases[] = {
      {0, Param(kId, 0x73, 0, 0x5D, 5), 5},
      {5, Param(kId, 0x73, 0, 0x5D, 6), 6},
      {0, Param(kId, 0x72, 0, 0x5D, 9), 9},
      {0, Param(kId, 0x73, 0, 0x5D, 16), kId},  // no such ID: kept
  };
  for (const Case& c : cases) {
    VirusDevice d(c.model, kId);
    d.Receive(c.message);
    EXPECT_EQ(d.DeviceId(), c.id) << "model " << c.model << " value " << int(c.message[9]);
  }
}

// A parameter change writes into the stored dumps at fixed offsets. Page 0x70 parameter N of part
// P lands at byte 9 + N of single (0, P), and page 0x72 parameter 39 lands at byte 153 + part of
// multi 0.
TEST(VirusDevice, ParameterAndChannelMessagesChangeWhatItAnswersWith) {
  VirusDevice device(0, kId);
  device.Receive(Param(kId, 0x70, 2, 0x28, 0x33));  // filter cutoff of part 2: wire byte 9 + 40
  EXPECT_EQ(device.SingleDump(0, 2)[49], 0x33);
  EXPECT_EQ(device.EditBufferValue(2, 0x70, 0x28), 0x33);
  device.Receive(Param(kId, 0x71, 0, 0x10, 0x39));  // the classic tempo
  EXPECT_EQ(device.MultiDump(0, 0)[24], 0x39);
  device.Receive(Param(kId, 0x72, 3, 39, 0x55));    // part 3's volume
  EXPECT_EQ(device.MultiDump(0, 0)[153 + 3], 0x55);
  // The byte kept for this parameter is 0x46, not the value 0 that was sent.
  device.Receive(Param(kId, 0x72, 4, 72, 0));       // part 4 disabled
  EXPECT_EQ(device.MultiDump(0, 0)[249 + 4], 0x46);
  // Parameter 0x7A of page 0x72 switches the device to multi mode.
  device.Receive(Param(kId, 0x72, 0, 0x7A, 2));
  EXPECT_TRUE(device.MultiMode());

  // The low nibble of a channel message's status picks the part: 0xB2 is part 2. The controller
  // number doubles as the page 0x70 parameter, so the same byte 49 changes.
  device.Receive({0xB2, 0x28, 0x11});  // channel 3 is part 2's
  EXPECT_EQ(device.SingleDump(0, 2)[49], 0x11);
  // The program change loads bank 3 program 5 into part 0 only. Part 1 keeps its factory sound.
  device.Receive({0xB0, 0x20, 0x02});  // bank select: bank 3 (bank byte = value + 1)
  device.Receive({0xC0, 0x05});
  EXPECT_EQ(device.SingleName(0, 0), "Bnk03-005 ");
  EXPECT_EQ(device.SingleName(0, 1), "Part 02   ");

  VirusDevice ti(5, kId);
  // Page 0x6E writes into the TI second half, which starts at wire byte 266. Both checksums are
  // then kept correct.
  ti.Receive(Param(kId, 0x6E, 1, 5, 0x22));  // the second half: wire 266 + 5
  EXPECT_EQ(ti.SingleDump(0, 1)[271], 0x22);
  EXPECT_TRUE(ChecksumsHold(ti.SingleDump(0, 1)));
}

}  // namespace
