// The dump codecs inside the editor object on the fixture panel: a decoded dump reaches its
// parameters, name and displays; the part push sends it back to the synth's port; the randomizer
// uses the editor's table.
#include <gtest/gtest.h>

#include "DumpTestSupport.h"
#include "EditorTestSupport.h"
#include "IControl.h"
#include "MIDIMessageManager.h"
#include "RavazedTotalRecall.h"

namespace {

using dumptest::Sym;
using editortest::EditorEnvironment;

TEST(DumpEditor, ASingleDumpReachesTheEditorsPanelAndGoesBackToTheSynth) {
  EditorEnvironment env;
  auto plug = env.Make();
  EditorEnvironment::OpenPorts(*plug, editortest::kSynthIn, editortest::kSynthOut);
  plug->mVirusModel = 5;
  plug->mEditedPart = 3;
  plug->GetParam(Sym("kDeviceID"))->mValue = 0;
  // Raw bytes have no control on the panel: the start-up gave them the range 0..127.
  EXPECT_EQ(plug->GetParam(Sym("kMDB0") + 3)->mMax, 127);

  const dumptest::Bytes dump =
      dumptest::SingleDumpOf(true, 3, {{9, 87}, {101, 5}, {260, 2}, {261, 21}, {195, 33}}, "Editor Pad");
  ISysEx msg(0, dump.data(), int(dump.size()));
  plug->mMidiManager->sysexPartPatchParse(&msg);
  EXPECT_TRUE(plug->mMidiManager->mReplyComplete);
  EXPECT_EQ(plug->GetParam(Sym("kMDB0") + 3)->mValue, 87);
  EXPECT_EQ(plug->GetParam(Sym("kTIosDefine") + 3)->mValue, 5);
  EXPECT_EQ(plug->mPatchManager->getName(4), "Editor Pad");
  EXPECT_EQ(plug->mPatchNameDisplay->GetTextForPlug(), "Editor Pad");
  EXPECT_EQ(plug->mCategory1Display->GetTextForPlug(), "Category 2");
  EXPECT_EQ(plug->mCategory2Display->GetTextForPlug(), "Category 21");

  plug->mMidiManager->mSender->sendTIPartToDevice(3, false, true);
  const auto sent = env.midi.Received(editortest::kSynthIn);
  ASSERT_EQ(sent.size(), 1u);
  const dumptest::Bytes& back = sent[0];
  ASSERT_EQ(back.size(), 524u);
  EXPECT_EQ(back[8], 3);
  EXPECT_EQ(back[9], 87);
  EXPECT_EQ(back[101], 5);
  EXPECT_EQ(back[195], 33);
  EXPECT_EQ(std::string(back.begin() + 249, back.begin() + 259), "Editor Pad");
  EXPECT_EQ(back[522], VirusProtocol::checksumOver(back.data(), 524, 5, 521));
  EXPECT_EQ(env.clock.SleptMs(), uint64_t(plug->getTimerValue()));
}

TEST(DumpEditor, TheRandomizerFillsTheEditorsTable) {
  EditorEnvironment env;
  auto plug = env.Make();
  plug->mMidiManager->mRandomSeed = [] { return 7u; };
  plug->mMidiManager->randomGenerator();
  ASSERT_EQ(plug->mRandomTable.size(), 524u);
  const std::vector<int> table = plug->mRandomTable;
  plug->GetParam(Sym("kCopyDelay"))->mValue = 2;
  plug->mVirusModel = 3;
  EXPECT_TRUE(plug->mMidiManager->randomizePatchSettings(2));
  EXPECT_FALSE(plug->mMidiManager->randomizePatchSettings(1));
  plug->mMidiManager->randomGenerator();
  EXPECT_EQ(plug->mRandomTable, table);
}

}  // namespace
