/*
 * Tests the TEA block and text routines and the encryption tool built on them. Block tests decrypt
 * and re-encrypt fixed blocks in place. Text tests round-trip encryptText through decryptBuffer
 * and check the zero padding. Key tests cover parseKey and configuredKey, which reads the
 * kKeySetting environment value. Tool tests launch the tool with std::system, capture its standard
 * error in a file inside a temporary folder, and check the exit status, the message and that no
 * output file is left when the tool refuses.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "ScopedEnv.h"
#include "TempDir.h"
#include "tea.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A file that cannot be opened yields an empty string, because nothing is streamed from its
// buffer.
std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// Passes the whole string with a long length, the form decryptBuffer takes.
std::string Decrypt(const std::string& data, const unsigned int* key) {
  std::string text;
  Tea::decryptBuffer(data.data(), long(data.size()), key, text);
  return text;
}

const unsigned int kZeroKey[4] = {0, 0, 0, 0};

}  // namespace

TEST(Tea, KnownBlocksWithTheZeroKey) {
  struct Case {
    Bytes cipher, plain;
  } cases[] = {
      {{0x41, 0xEA, 0x3A, 0x0A, 0x94, 0xBA, 0xA9, 0x40}, {0, 0, 0, 0, 0, 0, 0, 0}},
      {{0x6A, 0x2F, 0x9C, 0xF3, 0xFC, 0xCF, 0x3C, 0x55}, {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  // Both directions are checked on one 8-byte buffer: decrypting must give the plain bytes, and
  // encrypting those must restore the cipher.
  for (const Case& c : cases) {
    Bytes block = c.cipher;
    Tea::simpledecrypt(block.data(), kZeroKey);
    EXPECT_EQ(block, c.plain);
    Tea::simpleencrypt(block.data(), kZeroKey);
    EXPECT_EQ(block, c.cipher);
  }
}

TEST(Tea, EncryptedTextIsPaddedWithAtLeastOneZeroByte) {
  unsigned int key[4] = {0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210};
  struct Case {
    size_t plain, file;
  } cases[] = {{0, 8}, {1, 8}, {7, 8}, {8, 16}, {13, 16}, {16, 24}};
  for (const Case& c : cases) {
    const std::string plain(c.plain, 'x');
    const Bytes file = Tea::encryptText(plain, key);
    ASSERT_EQ(file.size(), c.file) << c.plain;
    const std::string text = Decrypt(std::string(file.begin(), file.end()), key);
    EXPECT_EQ(text.substr(0, c.plain), plain);
    // Everything after the text must be zero, so a reader can stop at the first zero byte.
    EXPECT_EQ(text.find_first_not_of('\0', c.plain), std::string::npos) << "padding must be zero bytes";
  }
}

TEST(Tea, ShortLastBlockIsCompletedInACopy) {
  // Exactly 13 bytes on the heap: a read past them shows under the address sanitizer.
  const Bytes file = Tea::encryptText("<a>bcdefghi</a>", kZeroKey);  // 15 bytes -> 16
  // One whole block plus a 5-byte tail; the result still has 16 bytes, so decryptBuffer must
  // complete the tail without reading past byte 13.
  std::unique_ptr<char[]> data(new char[13]);
  std::memcpy(data.get(), file.data(), 13);
  std::string text;
  Tea::decryptBuffer(data.get(), 13, kZeroKey, text);
  EXPECT_EQ(text.size(), 16u);
  EXPECT_EQ(text.substr(0, 8), "<a>bcdef");  // whole blocks decrypt as they were

  std::string none;
  // A zero or negative length must leave the result empty.
  Tea::decryptBuffer(data.get(), 0, kZeroKey, none);
  Tea::decryptBuffer(data.get(), -5, kZeroKey, none);
  EXPECT_TRUE(none.empty());
}

TEST(Tea, KeyTextMustBe32HexDigits) {
  struct Case {
    const char* text;
    bool ok;
    unsigned int key[4];
  } cases[] = {
      {"0123456789abcdefFEDCBA9876543210", true, {0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210}},
      {"00000000000000000000000000000000", true, {0, 0, 0, 0}},
      {"0123456789abcdefFEDCBA987654321", false, {}},    // 31 digits
      {"0123456789abcdefFEDCBA98765432100", false, {}},  // 33
      {"0123456789abcdefFEDCBA987654321g", false, {}},
      {" 123456789abcdefFEDCBA9876543210", false, {}},
      {"", false, {}},
  };
  // The words are preset to 7 so a refused text can be seen to leave them unchanged; the first
  // case mixes lower and upper case digits, and both must be accepted.
  for (const Case& c : cases) {
    unsigned int key[4] = {7, 7, 7, 7};
    EXPECT_EQ(Tea::parseKey(c.text, key), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(std::vector<unsigned int>(key, key + 4), std::vector<unsigned int>(c.key, c.key + 4)) << c.text;
    } else {
      EXPECT_EQ(key[0], 7u) << "a refused key leaves the words alone";
    }
  }
}

TEST(Tea, TheSettingReplacesTheBuiltInKeyAndAMalformedOneIsLoggedWithoutItsText) {
  unsigned int builtIn[4], key[4];
  Tea::defaultKey(builtIn);
  {
    // With the setting unset, the built-in key is used and nothing is logged.
    testsupport::ScopedEnv unset(Tea::kKeySetting, nullptr);
    testsupport::LogCapture log;
    Tea::configuredKey(key);
    EXPECT_EQ(std::memcmp(key, builtIn, sizeof key), 0);
    EXPECT_TRUE(log.lines.empty());
  }
  {
    // Each group of eight hex digits becomes one word, so the last group 000000ff gives 255.
    testsupport::ScopedEnv set(Tea::kKeySetting, "000000010000000200000003000000ff");
    Tea::configuredKey(key);
    EXPECT_EQ(std::vector<unsigned int>(key, key + 4), (std::vector<unsigned int>{1, 2, 3, 255}));
  }
  {
    // A malformed setting falls back to the built-in key and logs exactly one line that names the
    // setting but never its value.
    testsupport::ScopedEnv bad(Tea::kKeySetting, "secret-but-broken");
    testsupport::LogCapture log;
    Tea::configuredKey(key);
    EXPECT_EQ(std::memcmp(key, builtIn, sizeof key), 0);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.Contains("RAVAZED_TEA_KEY"));
    EXPECT_FALSE(log.Contains("secret"));
  }
}

TEST(Tea, TheBuildEncryptsItsFixtureWithTheBuiltInKey) {
  testsupport::ScopedEnv unset(Tea::kKeySetting, nullptr);
  unsigned int key[4];
  Tea::configuredKey(key);
  const std::string xml = ReadAll(RAVAZED_FIXTURE_XML);
  const std::string tea = ReadAll(RAVAZED_FIXTURE_TEA);
  ASSERT_FALSE(xml.empty());
  // The fixture pair must match: the .tea size follows the padding rule above.
  EXPECT_EQ(tea.size(), (xml.size() / 8 + 1) * 8);
  // c_str stops at the first padding zero, so the comparison is against the text alone.
  EXPECT_EQ(Decrypt(tea, key).c_str(), xml);
}

// ---- The tool ----

namespace {

struct ToolRun {
  int status;
  std::string err;
};

ToolRun RunTool(const std::string& args, const std::filesystem::path& dir) {
  const std::string errFile = (dir / "stderr.txt").string();
  // Single quotes keep paths with spaces whole for the shell; standard error goes to a file so the
  // test can read it.
  const std::string command = std::string("'") + RAVAZED_ENCRYPT_TOOL + "' " + args + " 2>'" + errFile + "'";
  const int raw = std::system(command.c_str());
  // A run that does not end through a normal exit is reported as status -1.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadAll(errFile)};
}

}  // namespace

TEST(EncryptTool, RoundTripWithTheGivenKey) {
  testsupport::TempDir dir("ravazed-encrypt");
  const auto in = dir.path() / "in.xml", out = dir.path() / "out.tea";
  const std::string xml = "<uiconfig><layer name=\"root\"/></uiconfig>\n";
  WriteAll(in, xml);
  const char* hex = "0123456789abcdef0123456789abcdef";
  const ToolRun run = RunTool("'" + in.string() + "' '" + out.string() + "' --key " + hex, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  unsigned int key[4];
  ASSERT_TRUE(Tea::parseKey(hex, key));
  const std::string file = ReadAll(out);
  EXPECT_EQ(file.size() % 8, 0u);
  EXPECT_EQ(Decrypt(file, key).c_str(), xml);
  // The tool must leave no temporary file next to its output once it succeeds.
  EXPECT_FALSE(std::filesystem::exists(out.string() + ".tmp"));
}

TEST(EncryptTool, WithoutAKeyArgumentTheSettingIsUsed) {
  testsupport::TempDir dir("ravazed-encrypt");
  const auto in = dir.path() / "in.xml", out = dir.path() / "out.tea";
  WriteAll(in, "<sysexlist/>");
  const char* hex = "ffffffff00000000ffffffff00000000";
  testsupport::ScopedEnv set(Tea::kKeySetting, hex);
  // Without --key, the tool reads kKeySetting from the environment it inherits from this process.
  ASSERT_EQ(RunTool("'" + in.string() + "' '" + out.string() + "'", dir.path()).status, 0);
  unsigned int key[4];
  Tea::parseKey(hex, key);
  EXPECT_EQ(Decrypt(ReadAll(out), key).c_str(), std::string("<sysexlist/>"));
}

TEST(EncryptTool, RefusesTextWithAZeroByteAndABadKeyWithoutShowingIt) {
  testsupport::TempDir dir("ravazed-encrypt");
  const auto in = dir.path() / "in.xml", out = dir.path() / "out.tea";
  // A zero byte inside the text could not be told apart from the padding zeros, so the tool must
  // exit 1, say so, and write nothing.
  WriteAll(in, std::string("<a>\0</a>", 8));
  ToolRun run = RunTool("'" + in.string() + "' '" + out.string() + "'", dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("zero byte"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(out));

  WriteAll(in, "<a/>");
  // A bad key exits 2, and the message must not repeat the key text.
  run = RunTool("'" + in.string() + "' '" + out.string() + "' --key 12345nothex", dir.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err.find("12345nothex"), std::string::npos) << "the key is never shown";
  EXPECT_FALSE(std::filesystem::exists(out));

  // An input that is no file is refused with its name, and nothing is written.
  for (const std::filesystem::path& bad : {dir.path() / "missing.xml", dir.path()}) {
    SCOPED_TRACE(bad.string());
    // Both a missing path and a folder must exit 1 with "cannot read <name>: " followed by a
    // reason.
    run = RunTool("'" + bad.string() + "' '" + out.string() + "'", dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot read " + bad.string() + ": "), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  // A folder given as the key file counts as a key error, exit 2, with its own message.
  run = RunTool("'" + in.string() + "' '" + out.string() + "' --key-file '" + dir.path().string() + "'", dir.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("it is a folder"), std::string::npos) << run.err;
}
