// Category banks share the bytes of the singles they gather, and the records of a bank file share the
// file's block. What the lower pane shows of a category bank is what the scan found: a record from
// the device, a rename, a paste, a store or a write of a single that the bank shares changes that
// single alone, and the category bank keeps its names and bytes until the next rescan.
#include <functional>

#include "LibrarianTestSupport.h"

namespace {

using namespace librariantest;
using editortest::EditorEnvironment;

constexpr int kSlot = 5;  // the upper record that every action changes

class CategorySharing : public LibrarianFixture {
 protected:
  // The upper bank's singles are Leads, the other bank's Bass: Leads 1 gathers the upper bank.
  std::map<std::string, Bytes> banks() const override {
    return {{"Upper.syx", fixtures::sysexBank(fixtures::singles(128, false, "Up", 1))},
            {"Other.syx", fixtures::sysexBank(fixtures::singles(128, true, "Ot", 2))}};
  }
  void SetUp() override {
    LibrarianFixture::SetUp();
    ASSERT_EQ(indexOf(lib->mCategoryFiles, "Leads 1"), 0);
    lib->mSelectedUpperBank = indexOf(lib->mSinglesFiles, "Upper.syx");
    plug->mCategoryMode = true;
    lib->mSelectedLowerBank = 0;
    plug->updatePatchLibrarianView(2);
  }

  // Everything a user sees of the banks or sends from them: the names in the lower grid, and the
  // names and bytes of every record of every bank.
  struct Seen {
    std::vector<std::string> lowerCells;
    std::vector<std::vector<std::pair<std::string, Bytes>>> singles, categories;
  };
  Seen seen() const {
    Seen s;
    for (ITextControl* cell : view->mLowerCells) s.lowerCells.push_back(cell->GetTextForPlug());
    auto records = [](const std::vector<PatchFile*>& list) {
      std::vector<std::vector<std::pair<std::string, Bytes>>> out;
      for (const PatchFile* bank : list) {
        out.emplace_back();
        for (const LibrarianPatch& r : bank->mPatches)
          out.back().emplace_back(r.mName, r.mMessages.empty() ? Bytes() : Bytes(r.mMessages[0].mBytes.begin(),
                                                                                  r.mMessages[0].mBytes.end()));
      }
      return out;
    };
    s.singles = records(lib->mSinglesFiles);
    s.categories = records(lib->mCategoryFiles);
    return s;
  }
};

// The bytes of a classic single with another name, its checksum made anew, as a rename leaves them.
Bytes renamed(Bytes m, const std::string& name) {
  for (size_t i = 0; i < 10; ++i) m[249 + i] = static_cast<uint8_t>(i < name.size() ? name[i] : ' ');
  m[265] = fixtures::sum7(m, 5, 264);
  return m;
}

TEST_F(CategorySharing, AChangedSingleLeavesItsCategoryBankAndEveryOtherRecordAsTheScanFoundThem) {
  using Record = std::pair<std::string, Bytes>;
  const Bytes fromDevice = fixtures::single("Device", 3, 0, false, 0, 77);
  struct Case {
    const char* what;
    std::function<void()> act;
    std::function<Record(const Record& before, const Seen&)> expected;  // the upper record after it
  } cases[] = {
      {"a record from the device",
       [&] {
         lib->mSelectedUpperSlot = kSlot;
         plug->SetLibrarianRequestActive(true);
         Bytes copy = fromDevice;
         ISysEx sysex(0, copy.data(), static_cast<int>(copy.size()));
         plug->ProcessSysEx(&sysex, true);
       },
       [&](const Record&, const Seen&) { return Record("Device    ", fromDevice); }},
      {"a rename",
       [this] {
         view->mHighlightedUpperSlot = kSlot;
         IParam* entry = plug->GetParam(RavazedParam::kPatchRename);
         entry->SetDisplayText(entry->Int(), "Renamed");
         plug->mRenameDone = false;
         plug->OnParamChange(RavazedParam::kPatchRename);
       },
       [](const Record& before, const Seen&) { return Record("Renamed   ", renamed(before.second, "Renamed")); }},
      {"a paste of a category record",
       [this] {
         rightClickCell(true, 9, {0});       // Copy record 9 of Leads 1
         rightClickCell(false, kSlot, {0});  // Paste
       },
       [](const Record&, const Seen& seen) { return seen.categories[0][9]; }},
      {"a store to the device",
       [this] {
         plug->mMidiManager->mJobHookReplacesJob = false;
         ASSERT_GT(EditorEnvironment::OpenPorts(*plug, editortest::kSynthIn, editortest::kSynthOut), 0);
         env.midi.ClearReceived(editortest::kSynthIn);
         view->mHighlightedUpperSlot = kSlot;
         lib->mSelectedUpperSlot = kSlot;
         plug->SendSingleProgramFromLibrarian(true, 0);
         ASSERT_TRUE(waitForTransferIdle());
         ASSERT_EQ(env.midi.Received(editortest::kSynthIn).size(), 1u) << "the store sent the record";
       },
       [](const Record& before, const Seen&) { return before; }},
      {"a write into the record's bytes",  // no editor action writes in place today; a future one may
       [this] { lib->mSinglesFiles[static_cast<size_t>(lib->mSelectedUpperBank)]->mPatches[kSlot].mMessages[0].mBytes[10] = 0x33; },
       [](const Record& before, const Seen&) {
         Record r = before;
         r.second[10] = 0x33;
         return r;
       }},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!first) {  // each case on the banks as the files hold them
      TearDown();
      SetUp();
    }
    first = false;
    const Seen before = seen();
    const size_t upper = static_cast<size_t>(lib->mSelectedUpperBank);
    ASSERT_EQ(before.lowerCells[kSlot], "Up005     ");
    ASSERT_EQ(before.singles[upper][kSlot], before.categories[0][kSlot]) << "Leads 1 gathers the upper bank";
    c.act();
    if (HasFatalFailure()) return;

    const Seen after = seen();
    Seen expected = before;
    expected.singles[upper][kSlot] = c.expected(before.singles[upper][kSlot], before);
    EXPECT_EQ(after.lowerCells, before.lowerCells);
    EXPECT_EQ(after.categories, before.categories) << "the category banks hold what the scan found";
    EXPECT_EQ(after.singles, expected.singles) << "only the upper record changed";
  }
}

}  // namespace
