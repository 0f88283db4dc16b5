// Loading the two descriptions: decryption, the SysEx value list with its reading rules, the value
// lists, and what happens with a missing, damaged or foreign file.
#include <gtest/gtest.h>

#include <tinyxml2.h>

#include "PanelTestSupport.h"
#include "ScopedEnv.h"

using paneltest::PanelFixture;

namespace {

// The SysEx value list as text: one entry per line, plain lists in [], multi lists in {} of [].
std::string Summary(const std::vector<SysExContainer>& entries) {
  // Each entry becomes one line. Every plain list is in brackets with its values joined by |,
  // every multi list is in braces around its groups, and " multi" ends the line when the entry is
  // flagged so. An entry with values {a} and groups {b, c} and {d} reads "[a]{[b|c][d]} multi".
  std::string s;
  for (const SysExContainer& c : entries) {
    for (const Values& v : c.values) {
      s += "[";
      // The separator goes before every value but the first, so a one-value list has none.
      for (size_t i = 0; i < v.size(); ++i) s += (i ? "|" : "") + v[i];
      s += "]";
    }
    for (const auto& groups : c.multiValues) {
      s += "{";
      for (const Values& g : groups) {
        s += "[";
        for (size_t i = 0; i < g.size(); ++i) s += (i ? "|" : "") + g[i];
        s += "]";
      }
      s += "}";
    }
    s += c.isMulti ? " multi\n" : "\n";
  }
  return s;
}

}  // namespace

// A value with no text reads as a single space. Siblings count from the first sysex or values
// element onward, whatever their tag. An empty sysex still takes its place as an empty line. A
// values element with no children makes an empty multi list.
TEST(SysExDescription, ReadingRules) {
  struct Case {
    const char* what;
    const char* xml;
    const char* entries;
  } cases[] = {
      {"a value without text is a blank", "<sysexlist><sysex><values><value>00 20</value><value/></values></sysex></sysexlist>",
       "[00 20| ]\n"},
      {"plain and multi lists", "<sysexlist><sysex><values><value>a</value></values><values>"
       "<multivalue><value>b</value><value>c</value></multivalue><multivalue><value>d</value></multivalue>"
       "</values></sysex></sysexlist>",
       "[a]{[b|c][d]} multi\n"},
      {"any sibling after the first sysex or values counts; elements before do not",
       "<sysexlist><other><values><value>x</value></values></other><sysex><values><value>a</value></values>"
       "<extra><value>b</value></extra></sysex><entry><values><value>c</value><item>d</item></values></entry>"
       "</sysexlist>",
       "[a][b]\n[c|d]\n"},
      {"entries are numbered by position", "<sysexlist><sysex/><sysex/><sysex><values><value>third</value></values></sysex></sysexlist>",
       "\n\n[third]\n"},
      {"a values with neither kind of child is an empty multi list",
       "<sysexlist><sysex><values/></sysex></sysexlist>", "{} multi\n"},
      {"whitespace is kept", "<sysexlist><sysex><values><value> 00  7F </value></values></sysex></sysexlist>",
       "[ 00  7F ]\n"},
  };
  for (const Case& c : cases) {
    // A fresh fixture per case, so no entries carry over from one case to the next.
    PanelFixture f;
    f.WriteDescriptions("", c.xml);
    f.manager->readSysexValues();
    EXPECT_EQ(Summary(f.manager->mSysExValues), c.entries) << c.what;
  }
}

TEST(SysExDescription, AMultivalueWithoutTextIsLoggedAndReadAsABlank) {
  PanelFixture f;
  f.WriteDescriptions("", "<sysexlist><sysex><values><multivalue><value/><value>x</value></multivalue></values>"
                          "</sysex></sysexlist>");
  testsupport::LogCapture log;
  f.manager->readSysexValues();
  EXPECT_EQ(Summary(f.manager->mSysExValues), "{[ |x]} multi\n");
  // The blank multivalue reads as a single space, like a plain value, and also leaves a log line
  // naming multivalue.
  EXPECT_TRUE(log.Contains("multivalue"));
}

TEST(SysExDescription, LogLinesFrameTheReading) {
  PanelFixture f;
  f.WriteDescriptions("", "<sysexlist/>");
  f.manager->readSysexValues();
  // Even an empty list gives exactly these two lines, one at the start and one at the end.
  EXPECT_EQ(f.Log(), (std::vector<std::string>{"CONFIG READER: Started to read SysEx Data...",
                                               "CONFIG READER: Completed reading SysEx data!"}));
}

TEST(Descriptions, BytesAfterTheFirstZeroByteNeverReachTheParser) {
  PanelFixture f;
  // The configured key is read so the test encrypts with the same key the reader decrypts with.
  unsigned int key[4];
  Tea::configuredKey(key);
  // A plain text with a zero byte and garbage after it, encrypted block by block.
  std::string plain = std::string("<sysexlist><sysex><values><value>ok</value></values></sysex></sysexlist>") +
                      std::string(1, '\0') + "<<garbage";
  // Pads with 'x' to a multiple of 8, the block size of the encryption: 81 bytes would become 88.
  plain.resize((plain.size() + 7) / 8 * 8, 'x');
  // Each 8-byte block is encrypted in place, the zero byte included.
  for (size_t at = 0; at < plain.size(); at += 8)
    Tea::simpleencrypt(reinterpret_cast<unsigned char*>(&plain[at]), key);
  std::ofstream(f.dir.path() / "sysex.tea", std::ios::binary) << plain;
  f.manager->readSysexValues();
  // The reader stops at the zero byte, so the garbage after it never reaches the XML parser.
  EXPECT_EQ(Summary(f.manager->mSysExValues), "[ok]\n");
}

TEST(Descriptions, DecryptRoundsUpToWholeBlocks) {
  UIConfigManager m;
  const unsigned int zero[4] = {0, 0, 0, 0};
  const std::vector<unsigned char> file = Tea::encryptText("<uiconfig/>", zero);
  std::string text;
  // A length of 13 is rounded up to two 8-byte blocks, so 16 bytes come out. A length of 0 gives
  // no text at all.
  m.decrypt(reinterpret_cast<const char*>(file.data()), 13, text);
  EXPECT_EQ(text.size(), 16u);
  text.clear();
  m.decrypt(reinterpret_cast<const char*>(file.data()), 0, text);
  EXPECT_TRUE(text.empty());
}

TEST(Descriptions, UnreadableFilesGiveOneClearLineAndNoEntries) {
  // A file that is not there gives its own line. The four other kinds of damage all produce the
  // same shared line.
  enum Damage { kMissing, kWrongKey, kTruncated, kForeignRoot, kNotXml };
  struct Case {
    const char* what;
    Damage damage;
    const char* line;
  } cases[] = {
      {"missing", kMissing, "resources/sysex.tea is missing"},
      {"wrong key", kWrongKey, "resources/sysex.tea cannot be read (wrong key or damaged file)"},
      {"truncated", kTruncated, "resources/sysex.tea cannot be read (wrong key or damaged file)"},
      {"another root", kForeignRoot, "resources/sysex.tea cannot be read (wrong key or damaged file)"},
      {"not XML", kNotXml, "resources/sysex.tea cannot be read (wrong key or damaged file)"},
  };
  const std::string good = "<sysexlist><sysex><values><value>00 20 33 01 00 70 00 05 00</value></values></sysex>"
                           "</sysexlist>";
  for (const Case& c : cases) {
    PanelFixture f;
    switch (c.damage) {
      case kMissing:
        break;
      case kWrongKey: {
        // The key setting holds only inside this scope. The file is written with this key and read
        // later with the configured one.
        testsupport::ScopedEnv other(Tea::kKeySetting, "00112233445566778899aabbccddeeff");
        f.WriteDescriptions("", good);
        break;
      }
      case kTruncated: {
        f.WriteDescriptions("", good);
        // 21 bytes is not a whole number of 8-byte blocks.
        std::filesystem::resize_file(f.dir.path() / "sysex.tea", 21);
        break;
      }
      case kForeignRoot:
        // This file decrypts and parses, but its root is not a sysex list.
        f.WriteDescriptions("", "<uiconfig><sysex/></uiconfig>");
        break;
      case kNotXml:
        f.WriteDescriptions("", "just text, no document");
        break;
    }
    testsupport::LogCapture log;
    f.manager->readSysexValues();
    EXPECT_TRUE(f.manager->mSysExValues.empty()) << c.what;
    // Exactly one reader line each time, whatever the damage.
    EXPECT_EQ(log.Count("CONFIG READER"), 1) << c.what;
    EXPECT_TRUE(log.Contains(c.line)) << c.what << ": " << (log.lines.empty() ? "" : log.lines[0]);
  }
}

TEST(ValueLists, ListsByNameInDocumentOrder) {
  PanelFixture f;
  // tinyxml2 keeps whitespace in this mode. The document goes straight to the reader, with no file
  // and no decryption.
  tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
  doc.Parse("<uiconfig><valueLists>"
            "<list name=\"waves\"><value>saw</value><comment>skipped</comment><value>pulse</value></list>"
            "<other name=\"skipped\"><value>x</value></other>"
            "<list name=\"modes\"><value>a</value></list>"
            "<list name=\"modes\"><value>b</value><value>c</value></list>"
            "<list name=\"holes\"><value/><value>z</value></list>"
            "<list><value>nameless</value></list>"
            "</valueLists></uiconfig>");
  testsupport::LogCapture log;
  f.manager->readReasources(&doc);
  // Only list elements are read, and within them only value elements. A later list with the same
  // name replaces the earlier one. A value without text reads here as an empty string, not the
  // blank the SysEx list uses. A list without a name is stored under the empty name.
  EXPECT_EQ(f.manager->valueList("waves"), (std::vector<std::string>{"saw", "pulse"}));
  EXPECT_EQ(f.manager->valueList("modes"), (std::vector<std::string>{"b", "c"})) << "a later list replaces";
  EXPECT_EQ(f.manager->valueList("holes"), (std::vector<std::string>{"", "z"}));
  EXPECT_EQ(f.manager->valueList(""), (std::vector<std::string>{"nameless"}));
  EXPECT_TRUE(f.manager->valueList("skipped").empty());
  EXPECT_TRUE(f.manager->valueList("absent").empty());
  // valueList must not create an entry for a name it does not find.
  EXPECT_EQ(f.manager->mValueLists.count("absent"), 0u) << "a lookup never inserts";
  EXPECT_EQ(log.lines.size(), 2u);  // the value without text, the list without a name
}
