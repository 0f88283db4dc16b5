/*
 * Checks the protocol helpers that build and recognise SysEx messages. They form requests,
 * parameter changes, tempo and mode messages, and single, multi and global dumps with their
 * checksums. They read and write names within the message's bounds, and re-address stored records.
 * They also answer per-model questions and classify incoming messages by length and command bytes.
 * Many cases feed out-of-range arguments and high bytes, and require every formed message to keep
 * its data bytes below 0x80.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "MIDIMessageSenderProtocol.h"

using namespace VirusProtocol;

namespace {

using Bytes = std::vector<unsigned char>;

// Every byte between F0 and the final F7 must be a data byte.
::testing::AssertionResult IsCleanSysEx(const Bytes& m) {
  // Checks the framing first, so the data loop can assume at least F0 and F7 are present.
  if (m.size() < 2 || m.front() != 0xF0 || m.back() != 0xF7)
    return ::testing::AssertionFailure() << "not framed F0 ... F7";
  for (size_t i = 1; i + 1 < m.size(); ++i)
    if (m[i] > 0x7F) return ::testing::AssertionFailure() << "byte " << i << " is " << int(m[i]);
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(ProtocolTest, RequestsAndShortMessagesHaveTheirExactBytes) {
  struct Case {
    const char* name;
    Bytes got;
    Bytes want;
  } cases[] = {
      {"single request, part 7", partRequest(5, 7), {0xF0, 0x00, 0x20, 0x33, 0x01, 0x05, 0x30, 0x00, 0x07, 0xF7}},
      {"single request, bank 3 slot 127", singleRequest(0, 3, 127),
       {0xF0, 0x00, 0x20, 0x33, 0x01, 0x00, 0x30, 0x03, 0x7F, 0xF7}},
      {"multi edit buffer / enquiry", multiEditBufferRequest(15),
       {0xF0, 0x00, 0x20, 0x33, 0x01, 0x0F, 0x31, 0x00, 0x00, 0xF7}},
      {"stored multi 9", multiRequest(2, kStoredMultiBank, 9), {0xF0, 0x00, 0x20, 0x33, 0x01, 0x02, 0x31, 0x01, 0x09, 0xF7}},
      {"global request", globalRequest(3), {0xF0, 0x00, 0x20, 0x33, 0x01, 0x03, 0x35, 0xF7}},
      {"parameter change", parameterChange(1, kPageA, 3, 0x28, 0x7F),
       {0xF0, 0x00, 0x20, 0x33, 0x01, 0x01, 0x70, 0x03, 0x28, 0x7F, 0xF7}},
      {"mode switch", modeSwitchMessage(0), {0xF0, 0x00, 0x20, 0x33, 0x01, 0x00, 0x72, 0x00, 0x7A, 0x02, 0xF7}},
      {"classic tempo 120 BPM", tempoMessage(4, 0, 120 - 63),
       {0xF0, 0x00, 0x20, 0x33, 0x01, 0x04, 0x71, 0x00, 0x10, 57, 0xF7}},
      {"TI tempo 120 BPM", tempoMessage(4, 5, 120 - 63), {0xF0, 0x00, 0x20, 0x33, 0x01, 0x04, 0x72, 0x00, 0x0F, 57, 0xF7}},
      {"program-change relay part 9", programChangeRelay(0, 9),
       {0xF0, 0x00, 0x20, 0x33, 0x01, 0x00, 0x72, 0x09, 0x4E, 0x00, 0xF7}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(ProtocolTest, TIStartupMessagesGoOutInTheirOrder) {
  const unsigned char tail[5][2] = {{0x63, 1}, {0x78, 0}, {0x5E, 1}, {0x5F, 0}, {0x40, 0}};
  // Five messages for device 6, checked in order against the table of address and value bytes.
  std::vector<Bytes> messages = tiStartupMessages(6);
  ASSERT_EQ(messages.size(), 5u);
  for (size_t i = 0; i < 5; ++i)
    EXPECT_EQ(messages[i], (Bytes{0xF0, 0x00, 0x20, 0x33, 0x01, 0x06, 0x73, 0x00, tail[i][0], tail[i][1], 0xF7})) << i;
  // Model 0 waits 500 ms before the push after a mode switch, and model 5 waits 600 ms.
  EXPECT_EQ(modeSwitchPauseBeforePushMs(0), 500);
  EXPECT_EQ(modeSwitchPauseBeforePushMs(5), 600);
}

TEST(ProtocolTest, ClassicSingleDumpLayoutAndChecksum) {
  unsigned char data[256];
  // Sum of i & 0x7F over 256 bytes is 2 × 8128 = 16256 = 127 × 128, so the data adds nothing. The
  // checksum is then just 2 + 0x10 + 0 + 3 = 21.
  for (int i = 0; i < 256; ++i) data[i] = static_cast<unsigned char>(i & 0x7F);  // sums to 0 mod 128
  Bytes d = singleDump(2, 0, 3, data);
  ASSERT_EQ(d.size(), 267u);
  EXPECT_EQ(Bytes(d.begin(), d.begin() + 9), (Bytes{0xF0, 0x00, 0x20, 0x33, 0x01, 0x02, 0x10, 0x00, 0x03}));
  EXPECT_EQ(d[9], 0);
  EXPECT_EQ(d[9 + 200], 200 & 0x7F);
  EXPECT_EQ(d[265], (2 + 0x10 + 0 + 3) % 128);
  EXPECT_EQ(d[266], 0xF7);
  EXPECT_EQ(calculateCheckSum(d), d[265]);
}

// The 512 data bytes are split by checksum 1 at 265. Data 0 lands at wire 9 and data 256 at wire
// 266. Checksum 1 = (1 + 16 + 0 + 2 + 127) % 128 = 18, and checksum 2 = (1 + 16 + 2 + 127 + 18 +
// 5) % 128 = 41.
TEST(ProtocolTest, TISingleDumpHasChecksumOneBeforeChecksumTwo) {
  unsigned char data[512] = {0};
  data[0] = 0x7F;    // wire 9
  data[256] = 0x05;  // wire 266
  Bytes d = singleDumpTI(1, 0, 2, data);
  ASSERT_EQ(d.size(), 524u);
  EXPECT_EQ(d[266], 0x05);
  const int c1 = (1 + 0x10 + 0 + 2 + 0x7F) % 128;  // over wire 5..264
  EXPECT_EQ(d[265], c1);
  EXPECT_EQ(d[522], (1 + 0x10 + 2 + 0x7F + c1 + 0x05) % 128);  // over 5..521, checksum 1 included
  EXPECT_EQ(d[523], 0xF7);
}

TEST(ProtocolTest, MultiAndGlobalDumps) {
  // A null data pointer gives a zero body, so the checksum is only the header: 0x11 + 1 + 12 = 30.
  Bytes m = multiDump(0, kStoredMultiBank, 12, nullptr);
  ASSERT_EQ(m.size(), 267u);
  EXPECT_EQ(Bytes(m.begin() + 5, m.begin() + 9), (Bytes{0x00, 0x11, 0x01, 0x0C}));
  EXPECT_EQ(m[265], (0x11 + 1 + 12) % 128);

  Bytes g = globalDump(0, nullptr);
  ASSERT_EQ(g.size(), 267u);
  // Built by body index: body 4 is the ID, 5..7 are 12 01 66, the checksum stands at body 264.
  EXPECT_EQ(g[wireIndex(4)], 0x00);
  EXPECT_EQ(Bytes(g.begin() + wireIndex(5), g.begin() + wireIndex(8)), (Bytes{0x12, 0x01, 0x66}));
  // With a null body the sum is 0x12 + 0x01 + 0x66 = 121.
  EXPECT_EQ(g[wireIndex(264)], (0x12 + 0x01 + 0x66) % 128);
  EXPECT_EQ(g.back(), 0xF7);
}

TEST(ProtocolTest, ChecksumIsTheSumModulo128) {
  unsigned char data[256] = {0};
  data[0] = 112;  // 0x10 + 112 = 128
  EXPECT_EQ(singleDump(0, 0, 0, data)[265], 0);

  // calculateCheckSum sums wire 5 to size - 3 of any message.
  EXPECT_EQ(calculateCheckSum({0xF0, 0, 0x20, 0x33, 1, 0x7F, 0x7F, 0x03, 0x00, 0xF7}), (0x7F + 0x7F + 3) % 128);
  EXPECT_EQ(calculateCheckSum({0xF0, 0xF7}), 0);
  EXPECT_EQ(calculateCheckSum({}), 0);
}

// A data byte of 0x80 or more ends a SysEx message early on the wire: none may leave the editor.
TEST(ProtocolTest, EveryFormedMessageKeepsItsDataBytesBelow0x80) {
  unsigned char hot[512];
  // Every data byte is 0x80 or more, so each dump below must bring its data into 7 bits.
  for (int i = 0; i < 512; ++i) hot[i] = static_cast<unsigned char>(0x80 + (i % 0x80));
  std::vector<Bytes> formed = {
      partRequest(-1, -1),            // program of an empty slot
      singleRequest(3, 300, 128),     // out-of-range bank and program
      multiRequest(200, 1, 255),
      parameterChange(0, 0x1F0, 16, 200, -5),
      tempoMessage(0, 0, 40 - 63),    // host tempo below 63 BPM
      tempoMessage(0, 5, 250 - 63),   // above 190 BPM
      singleDump(0, 0, 0, hot),
      singleDumpTI(0, 1, -1, hot),
      multiDump(0, 1, 128, hot),
      globalDump(-3, hot),
  };
  for (size_t i = 0; i < formed.size(); ++i) EXPECT_TRUE(IsCleanSysEx(formed[i])) << "message " << i;

  // An empty-slot program of -1 becomes 0. Tempo values clamp to 0 and 127.
  EXPECT_EQ(partRequest(0, -1)[8], 0);
  EXPECT_EQ(tempoMessage(0, 0, 40 - 63)[9], 0);
  EXPECT_EQ(tempoMessage(0, 0, 250 - 63)[9], 127);
  // A data byte of 0x80 becomes 0x7F, not 0 as masking would give.
  EXPECT_EQ(singleDump(0, 0, 0, hot)[9], 0x7F);
}

TEST(ProtocolTest, NameBytesOutside7BitsBecomeBlanks) {
  Bytes d = singleDump(0, 0, 0, nullptr);
  // The e-acute and any other byte outside 7 bits become blanks, and the name is cut to ten
  // characters.
  ASSERT_TRUE(writeName(d, kSingleNameIndex, "Caf\xE9 Bass!!!"));  // Latin-1 e-acute, too long
  EXPECT_EQ(readName(d.data(), int(d.size()), kSingleNameIndex), "Caf  Bass!");
  ASSERT_TRUE(writeName(d, kSingleNameIndex, "Pad"));
  // Shorter names are padded with blanks to ten characters.
  EXPECT_EQ(readName(d.data(), int(d.size()), kSingleNameIndex), "Pad       ");
  EXPECT_TRUE(writeChecksums(d));
  EXPECT_TRUE(IsCleanSysEx(d));

  Bytes shortMessage = parameterChange(0, 0x70, 0, 0, 0);
  // An 11-byte message has no room for a name at the multi name index, so nothing is written and
  // the read gives an empty string.
  EXPECT_FALSE(writeName(shortMessage, kMultiNameIndex, "Multi"));
  EXPECT_EQ(readName(shortMessage.data(), int(shortMessage.size()), kMultiNameIndex), "");
}

// A name index from outside (a layout table, a message) may be anything: the ten characters are
// read or written only where all of them lie inside the message.
TEST(ProtocolTest, NameIndexOutsideTheMessageReadsAndWritesNothing) {
  Bytes d = singleDump(0, 0, 0, nullptr);
  const Bytes before = d;
  const int size = int(d.size());
  // Covers negative indices, indices where the ten characters would run past the end, and values
  // near INT_MAX whose index + 10 would overflow an int.
  for (int index : {-1, -10, INT_MIN, size - kNameLength + 1, size, INT_MAX - 5, INT_MAX}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(readName(d.data(), size, index), "");
    EXPECT_FALSE(writeName(d, index, "Wild"));
  }
  EXPECT_EQ(d, before);
  // A negative size reads nothing, even at index 0.
  EXPECT_EQ(readName(d.data(), -5, 0), "");
  EXPECT_EQ(readName(d.data(), INT_MIN, 0), "");
  EXPECT_TRUE(writeName(d, size - kNameLength, "Last"));  // the last index whose ten characters fit
  EXPECT_EQ(readName(d.data(), size, size - kNameLength), "Last      ");
}

// A record from a bank file carries ID 0 and may carry stray bytes; sending it re-addresses it.
TEST(ProtocolTest, ReaddressedRecordCarriesCurrentIdDestinationAndFreshChecksums) {
  Bytes record = singleDumpTI(0, 0, 0, nullptr);
  record[100] = 0x90;  // corrupt byte from a file
  record[400] = 0xFF;
  // The stored record has ID 0 and two high bytes. Re-addressing sets ID, command, bank and
  // program, brings the data below 0x80 and takes both checksums again.
  ASSERT_TRUE(readdressDump(record, 7, kCmdSingleDump, 2, 45));
  EXPECT_TRUE(IsCleanSysEx(record));
  EXPECT_EQ(record[5], 7);
  EXPECT_EQ(record[6], 0x10);
  EXPECT_EQ(record[7], 2);
  EXPECT_EQ(record[8], 45);
  EXPECT_EQ(record[265], checksumOver(record.data(), 524, 5, 264));
  EXPECT_EQ(record[522], checksumOver(record.data(), 524, 5, 521));

  // A 267-byte record gets only the checksum at 265.
  Bytes classic = multiDump(0, 1, 3, nullptr);
  ASSERT_TRUE(readdressDump(classic, 1, kCmdMultiDump, 0, 0));
  EXPECT_EQ(Bytes(classic.begin() + 5, classic.begin() + 9), (Bytes{0x01, 0x11, 0x00, 0x00}));
  // Only the new ID 1 and command 0x11 are non-zero, so the sum is 18.
  EXPECT_EQ(classic[265], (1 + 0x11) % 128);

  Bytes tooShort = partRequest(0, 0);
  // A 10-byte request is too short to be a dump, so it is refused and left unchanged.
  EXPECT_FALSE(readdressDump(tooShort, 7, kCmdSingleDump, 2, 45));
  EXPECT_EQ(tooShort, partRequest(0, 0));
}

TEST(ProtocolTest, ModelRules) {
  struct Case {
    int model;
    bool ti;
    int dumpSize;
    int parts;
  } cases[] = {{0, false, 267, 16}, {4, false, 267, 16}, {5, true, 524, 16}, {6, true, 524, 4}, {7, true, 524, 16}};
  for (const Case& c : cases) {
    EXPECT_EQ(isTIModel(c.model), c.ti) << c.model;
    EXPECT_EQ(usesTIPages(c.model), c.ti) << c.model;
    EXPECT_EQ(arrangementRequestsGlobal(c.model), !c.ti) << c.model;
    EXPECT_EQ(singleDumpSize(c.model), c.dumpSize) << c.model;
    EXPECT_EQ(partCount(c.model), c.parts) << c.model;
  }
  EXPECT_EQ(bankByteFromSetting(0.0), 1);
  EXPECT_EQ(bankByteFromSetting(2.9), 3);
  // Large settings clamp at 127.
  EXPECT_EQ(bankByteFromSetting(500.0), 127);
  // The classic model takes its bank from the first setting and the TI model from the second, 1.0
  // giving 2 and 3.0 giving 4.
  EXPECT_EQ(storedSingleBankByte(4, 1.0, 3.0), 2);
  EXPECT_EQ(storedSingleBankByte(5, 1.0, 3.0), 4);
}

TEST(ProtocolTest, DeviceIdRules) {
  // The global dump announcing a new ID goes to the old one; everything else to the current one.
  EXPECT_EQ(globalDumpDeviceId(9, 2, true), 2);
  EXPECT_EQ(globalDumpDeviceId(9, 2, false), 9);
  EXPECT_EQ(globalDump(globalDumpDeviceId(9, 2, true), nullptr)[5], 2);

  Bytes dump = multiDump(11, 0, 0, nullptr);
  EXPECT_EQ(deviceIdOf(dump.data(), int(dump.size())), 11);
  EXPECT_TRUE(dumpChangesDeviceId(dump.data(), int(dump.size()), 0));
  EXPECT_FALSE(dumpChangesDeviceId(dump.data(), int(dump.size()), 11));
  // Five bytes are too short to reach the ID at byte 5, so -1 is returned.
  EXPECT_EQ(deviceIdOf(dump.data(), 5), -1);
  EXPECT_FALSE(dumpChangesDeviceId(nullptr, 0, 0));
}

TEST(ProtocolTest, IncomingDumpsAreToldApartByLengthAndCommandBytes) {
  Bytes single = singleDump(0, 0, 4, nullptr);
  Bytes singleTI = singleDumpTI(0, 0, 4, nullptr);
  // Bank byte 1 marks a stored single, which is not an edit-buffer dump.
  Bytes storedSingle = singleDump(0, 1, 4, nullptr);  // bank other than 0: not for the editor
  Bytes multi = multiDump(0, 0, 0, nullptr);
  Bytes global = globalDump(0, nullptr);
  global[8] = 0x00;  // any index 8 is accepted
  global[1] = 0x55;  // manufacturer bytes are not looked at

  auto sz = [](const Bytes& b) { return int(b.size()); };
  EXPECT_TRUE(isEditBufferSingleDump(single.data(), sz(single)));
  EXPECT_TRUE(isEditBufferSingleDump(singleTI.data(), sz(singleTI)));
  EXPECT_FALSE(isEditBufferSingleDump(storedSingle.data(), sz(storedSingle)));
  EXPECT_FALSE(isEditBufferSingleDump(multi.data(), sz(multi)));
  EXPECT_TRUE(isEditBufferMultiDump(multi.data(), sz(multi)));
  EXPECT_FALSE(isEditBufferMultiDump(single.data(), sz(single)));
  EXPECT_TRUE(isGlobalDump(global.data(), sz(global)));
  EXPECT_FALSE(isGlobalDump(multi.data(), sz(multi)));
  // Sizes that match no form, and a null pointer, are safe and match nothing.
  EXPECT_FALSE(isEditBufferSingleDump(single.data(), 266));
  EXPECT_FALSE(isGlobalDump(nullptr, 267));

  // Any message of 100 bytes or more counts as a dump.
  EXPECT_TRUE(isDump(100));
  EXPECT_FALSE(isDump(99));
  EXPECT_TRUE(completesSingleCapture(267));
  EXPECT_TRUE(completesSingleCapture(524));
  EXPECT_FALSE(completesSingleCapture(11));
  EXPECT_TRUE(completesMultiCapture(267));
  // A capture of singles ends on either dump size. A capture of multis ends only on 267 bytes.
  EXPECT_FALSE(completesMultiCapture(524));
}

TEST(ProtocolTest, IncomingParameterChangesAndFixedMessages) {
  ParameterChange pc;
  // Only the page, part, parameter and value at 6..9 are read, and the message must be 11 bytes
  // long.
  const unsigned char odd[11] = {0xF0, 0x41, 0x10, 0x00, 0x7F, 0x00, 0x72, 0x00, 0x7B, 0x03, 0xF7};
  ASSERT_TRUE(parseParameterChange(odd, 11, pc));  // bytes 1 to 4 do not matter
  EXPECT_EQ(pc.page, 0x72);
  EXPECT_EQ(pc.part, 0);
  EXPECT_EQ(pc.param, 0x7B);
  EXPECT_EQ(pc.value, 3);
  // On the classic model (0), page 0x72 parameter 0x7B is the part select. On the TI model (5) it
  // is parameter 0x1D instead.
  EXPECT_TRUE(isPartSelect(pc, 0));   // classic 72 00 7B 03 selects part index 3
  EXPECT_FALSE(isPartSelect(pc, 5));
  EXPECT_FALSE(parseParameterChange(odd, 10, pc));

  Bytes tiSelect = parameterChange(0, 0x72, 0, 0x1D, 2);
  ASSERT_TRUE(parseParameterChange(tiSelect.data(), 11, pc));
  EXPECT_TRUE(isPartSelect(pc, 5));
  EXPECT_FALSE(isPartSelect(pc, 4));

  Bytes programChanged = parameterChange(0, 0x72, 6, 0x21, 42);
  ASSERT_TRUE(parseParameterChange(programChanged.data(), 11, pc));
  EXPECT_TRUE(isProgramChangeNotification(pc));
  EXPECT_EQ(pc.part, 6);
  EXPECT_EQ(pc.value, 42);

  // On the TI model, status values 0 and 1 of page 0x73, part 0x40, parameter 0x10 are ignored and
  // 2 is not. The classic model ignores none of them.
  for (int value : {0, 1, 2}) {
    Bytes status = parameterChange(0, 0x73, 0x40, 0x10, value);
    ASSERT_TRUE(parseParameterChange(status.data(), 11, pc));
    EXPECT_EQ(isIgnoredTIStatus(pc, 5), value < 2) << value;
    EXPECT_FALSE(isIgnoredTIStatus(pc, 0)) << value;
  }
}
