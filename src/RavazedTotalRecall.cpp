// The total-recall chunk: the patch manager's block, the writer and the checked reader of the
// editor's state in the host project, and what a restore does (ports, values, names, push).
#include "RavazedTotalRecall.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "IControl.h"
#include "MIDIMessageManager.h"
#include "MIDIMessageSenderProtocol.h"
#include "Ravazed.h"
#include "TabSwitchFunctions.h"
#include "UIConfigManager.h"
#include "Clock.h"

using namespace RavazedParam;

namespace {

constexpr int kNumFilterFlags = 7;

// Reads fields one after the other and stops at the first damaged or missing one; every later
// read then fails too, and `why` says what was wrong.
class ChunkReader {
 public:
  ChunkReader(const ByteChunk& chunk, int pos) : mChunk(chunk), mPos(pos) {
    if (pos < 0 || pos > chunk.Size()) Fail("the position lies outside the chunk");
  }
  bool ok() const { return mPos >= 0; }
  int pos() const { return mPos; }
  const std::string& why() const { return mWhy; }

  // Stored projects may hold any value in a header word: the word is skipped, whatever it holds.
  bool HeaderWord(const char* what) {
    int word = 0;
    return Read(&word, 4, what);
  }
  bool Number(double* out, const char* what) {
    if (!Read(out, 8, what)) return false;
    if (!std::isfinite(*out)) return Fail(std::string(what) + " is not a finite number");
    return true;
  }
  bool BigEndianLength(int* out, const char* what) {
    uint8 b[4] = {0, 0, 0, 0};
    if (!Read(b, 4, what)) return false;
    const uint32_t n = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
    if (n > static_cast<uint32_t>(Left())) return TooLong(what, std::to_string(n));
    *out = static_cast<int>(n);
    return true;
  }
  bool Bytes(std::vector<uint8>* out, int n, const char* what) {
    if (!ok()) return false;
    if (n < 0) return Fail(std::string(what) + " has a negative length (" + std::to_string(n) + ")");
    if (n > Left()) return TooLong(what, std::to_string(n));
    const uint8* at = mChunk.Data() + mPos;
    out->assign(at, at + n);
    mPos += n;
    return true;
  }
  // A 32-bit length L and L bytes; the text ends at the first zero byte among them.
  bool StringField(std::string* out, const char* what) {
    int length = 0;
    if (!Read(&length, 4, what)) return false;
    std::vector<uint8> bytes;
    if (!Bytes(&bytes, length, what)) return false;
    const auto zero = std::find(bytes.begin(), bytes.end(), uint8(0));
    out->assign(bytes.begin(), zero);
    return true;
  }

 private:
  int Left() const { return mChunk.Size() - mPos; }
  bool Read(void* out, int n, const char* what) {
    if (!ok()) return false;
    const int next = mChunk.ReadBytes(out, n, mPos);
    if (next < 0) return Fail(std::string("the chunk ends before ") + what);
    mPos = next;
    return true;
  }
  // A length that asks for more bytes than the chunk has left. Said as it is: a huge length is a
  // damaged length, not a chunk that ended early.
  bool TooLong(const char* what, const std::string& length) {
    return Fail(std::string("the length of ") + what + " (" + length + " bytes) is more than the " +
                std::to_string(Left()) + " bytes left in the chunk");
  }
  bool Fail(const std::string& why) {
    if (ok()) mWhy = why;
    mPos = -1;
    return false;
  }

  const ByteChunk& mChunk;
  int mPos;
  std::string mWhy;
};

int ParseBlock(ChunkReader& r, PatchManagerBlock* out) {
  r.HeaderWord("the first header word of the name block");
  r.HeaderWord("the second header word of the name block");
  int n = 0;
  if (r.BigEndianLength(&n, "the snapshot")) r.Bytes(&out->snapshot, n, "the snapshot");
  out->names.assign(kNumStoredNames, std::string());
  for (int i = 0; i < kNumStoredNames && r.ok(); ++i) {
    std::string& name = out->names[static_cast<size_t>(i)];
    if (!r.StringField(&name, i < kNameMidiIn ? "a patch name" : "a port name")) break;
    // The multi and part names always come back exactly ten characters long.
    if (i < kNameMidiIn) name.resize(kPatchNameLength, '\0');
  }
  return r.pos();
}

// The parsed form of a whole total-recall chunk.
struct TotalRecall {
  double part = 0.0;
  double model = 0.0;
  PatchManagerBlock block;
  double inputPort = 0.0, outputPort = 0.0;
  double bankSelection = 0.0, patchSelection = 0.0;
  std::vector<double> values;
};

int ParseTotalRecall(const ByteChunk& chunk, int pos, bool full, TotalRecall* out, std::string* why) {
  ChunkReader r(chunk, pos);
  r.HeaderWord("the header word");
  r.Number(&out->part, "the part");
  r.Number(&out->model, "the model");
  if (full) {
    ParseBlock(r, &out->block);
    r.Number(&out->inputPort, "the input port selection");
    r.Number(&out->outputPort, "the output port selection");
    r.Number(&out->bankSelection, "the bank selection");
    r.Number(&out->patchSelection, "the patch selection");
  }
  out->values.assign(kNumSavedParams, 0.0);
  for (int i = 0; i < kNumSavedParams && r.ok(); ++i) r.Number(&out->values[static_cast<size_t>(i)], "a parameter value");
  *why = r.why();
  return r.pos();
}

double Clamped(const IParam* p, double v) { return v < p->mMin ? p->mMin : std::min(v, p->mMax); }

// The reader refuses a number that is not finite, so the writer never writes one: a value that is
// not a number (nothing should hold one) is saved as the fallback.
double Saveable(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Patch and patch manager

Patch::Patch() : mNames(kNumStoredNames, "- INIT -") {}

std::string Patch::getName(int i) const {
  std::lock_guard<std::mutex> lock(mLock);
  return (i >= 0 && i < kNumStoredNames) ? mNames[static_cast<size_t>(i)] : std::string();
}

void Patch::setName(int i, const std::string& text) {
  std::lock_guard<std::mutex> lock(mLock);
  if (i >= 0 && i < kNumStoredNames) mNames[static_cast<size_t>(i)] = text;
}

std::vector<std::string> Patch::getNames() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mNames;
}

ByteChunk Patch::getData() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mData;
}

void PatchManager::init() {
  if (!mPlug) return;
  ByteChunk snapshot;
  mPlug->SerializeState2(&snapshot, false);
  std::lock_guard<std::mutex> lock(mLock);
  mData = std::move(snapshot);
}

void PatchManager::putStringToChunk(ByteChunk* chunk, const std::string& text, int maxLen) {
  std::string field = text.substr(0, static_cast<size_t>(std::max(maxLen, 0)));
  field.resize(std::strlen(field.c_str()));  // cut at an embedded zero byte
  const int length = static_cast<int>(field.size());
  chunk->AppendValue(&length);
  if (length > 0) chunk->AppendBytes(field.data(), length);
}

void PatchManager::saveAllToChunk(ByteChunk* chunk) {
  ByteChunk snapshot;
  std::vector<std::string> names;
  {
    std::lock_guard<std::mutex> lock(mLock);
    snapshot = mData;
    names = mNames;
  }
  ByteChunk block;
  const int header = kTotalRecallHeaderWord;
  block.AppendValue(&header);
  block.AppendValue(&header);
  const uint32_t n = static_cast<uint32_t>(snapshot.Size());
  const uint8 length[4] = {uint8(n >> 24), uint8(n >> 16), uint8(n >> 8), uint8(n)};
  block.AppendBytes(length, 4);
  if (n > 0) block.AppendBytes(snapshot.Data(), snapshot.Size());
  for (int i = 0; i < kNumStoredNames; ++i) {
    putStringToChunk(&block, names[static_cast<size_t>(i)], i < kNameMidiIn ? kPatchNameLength : kPortNameLength);
  }
  chunk->AppendChunk(block);
}

int PatchManager::parseBlock(const ByteChunk& chunk, int pos, PatchManagerBlock* out) {
  ChunkReader r(chunk, pos);
  return ParseBlock(r, out);
}

void PatchManager::applyBlock(PatchManagerBlock&& block) {
  std::lock_guard<std::mutex> lock(mLock);
  mData.Clear();
  if (!block.snapshot.empty()) mData.AppendBytes(block.snapshot.data(), static_cast<int>(block.snapshot.size()));
  mNames = std::move(block.names);
  mNames.resize(kNumStoredNames);
}

int PatchManager::loadAllFromChunk(ByteChunk* chunk, int pos) {
  if (!chunk) return -1;
  PatchManagerBlock block;
  const int end = parseBlock(*chunk, pos, &block);
  if (end >= 0) applyBlock(std::move(block));
  return end;
}

// ---------------------------------------------------------------------------------------------
// Writing

bool Ravazed::SerializeState(ByteChunk* chunk) { return SerializeState2(chunk, true); }

int Ravazed::UnserializeState(ByteChunk* chunk, int pos) { return UnserializeState2(chunk, pos, true); }

std::string Ravazed::selectorText(int paramIdx) const {
  const IParam* p = GetParam(paramIdx);
  return p->GetDisplayText(p->Int());
}

bool Ravazed::SerializeState2(ByteChunk* chunk, bool full) {
  if (!chunk) return false;
  IKitMutexLock lock(mMutex);
  const int header = kTotalRecallHeaderWord;
  chunk->AppendValue(&header);
  const double part = Saveable(GetParam(kQuickTab)->mValue, 0.0);
  const double model = Saveable(GetParam(kVirusModel)->mValue, 0.0);
  chunk->AppendValue(&part);
  chunk->AppendValue(&model);
  SerializeParams(chunk);  // no host-visible parameters: nothing
  if (full) {
    const int ports[2][2] = {{kDeviceInSelection, kNameMidiIn}, {kDeviceOutSelection, kNameMidiOut}};
    for (const auto& port : ports) {
      const std::string name = selectorText(port[0]);
      mPatchManager->setName(port[1], name.empty() ? "Set Name" : name);
      setLibrarianViewDirty();
    }
    mPatchManager->saveAllToChunk(chunk);
    for (int idx : {kDeviceInSelection, kDeviceOutSelection, kBankSelection, kPatchSelection}) {
      const double normalized = Saveable(GetParam(idx)->GetNormalized(), 0.0);
      chunk->AppendValue(&normalized);
    }
  }
  writeParameterValues(chunk);
  return true;
}

void Ravazed::writeParameterValues(ByteChunk* chunk) {
  const bool kept = mUnrestoredValues.size() == static_cast<size_t>(kNumSavedParams) &&
                    mValuesAtRestore.size() == mUnrestoredValues.size();
  for (int i = 0; i < kNumSavedParams; ++i) {
    const IParam* p = GetParam(i);
    double v = Saveable(p->mValue, Clamped(p, p->mDefault));
    // A value that was not restored (the project was opened away from the synth) and that nobody
    // changed since goes back into the project as it came.
    if (kept && v == mValuesAtRestore[static_cast<size_t>(i)]) v = mUnrestoredValues[static_cast<size_t>(i)];
    chunk->AppendValue(&v);
  }
}

// ---------------------------------------------------------------------------------------------
// Reading

int Ravazed::findStoredPort(const std::vector<std::string>& list, const std::string& name) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == name) return static_cast<int>(i);
  // A name of exactly 32 characters may have been cut when it was saved.
  if (name.size() == static_cast<size_t>(kPortNameLength)) {
    for (size_t i = 1; i < list.size(); ++i)
      if (list[i].compare(0, name.size(), name) == 0) return static_cast<int>(i);
  }
  return 0;
}

int Ravazed::UnserializeState2(ByteChunk* chunk, int pos, bool full) {
  TotalRecall state;
  std::string why = "there is no chunk";
  const int end = chunk ? ParseTotalRecall(*chunk, pos, full, &state, &why) : -1;
  if (end < 0) {
    logLine("PROJECT RECALL: the saved state is damaged and was not restored: " + why);
    SetStateRefusal(why);  // the host wrapper's log line names it
    return -1;
  }

  IKitMutexLock lock(mMutex);
  IParam* partParam = GetParam(kQuickTab);
  partParam->mValue = Clamped(partParam, state.part);
  mEditedPart = partParam->Int();
  IParam* modelParam = GetParam(kVirusModel);
  modelParam->mValue = Clamped(modelParam, state.model);
  mVirusModel = modelParam->Int();
  // A part the model lacks (a TI Snow's parts 5 to 16, as an older editor could save them) opens as
  // part 1.
  if (mEditedPart >= VirusProtocol::partCount(mVirusModel)) {
    partParam->mValue = Clamped(partParam, 0.0);
    mEditedPart = partParam->Int();
  }
  const bool outputChosenBefore = GetParam(kDeviceOutSelection)->Int() > 0;

  std::string modelText;
  if (mUIConfig) {
    const std::vector<std::string>& models = mUIConfig->valueList("virusModel");
    if (mVirusModel >= 0 && mVirusModel < static_cast<int>(models.size())) modelText = models[mVirusModel];
  }
  displayModel(modelText);
  logLine("PROJECT RECALL: hardware model " + modelText);

  if (full) {
    mPatchManager->applyBlock(std::move(state.block));
    struct PortRow {
      int nameIdx, paramIdx;
      const char* stored;
      const char* checked;
      bool output;
    };
    const PortRow rows[2] = {
        {kNameMidiIn, kDeviceInSelection, "PROJECT RECALL: MIDI In device stored ",
         "PROJECT RECALL: MIDI In device after checking devices ", false},
        {kNameMidiOut, kDeviceOutSelection, "PROJECT RECALL: MIDI Out device stored ",
         "PROJECT RECALL: MIDI Out device after checking devices ", true},
    };
    for (const PortRow& row : rows) {
      const std::string stored = mPatchManager->getName(row.nameIdx);
      logLine(row.stored + stored);
      // The ports are read afresh, and the selector's texts made again from them, so that the stored
      // port is found among the ports as they are now and its position is the menu's.
      UIConfigManager::refreshMIDIDeviceSelection(this, row.paramIdx, !row.output);
      std::vector<std::string>& list = row.output ? getExternalMIDIOutNames() : getExternalMIDIInNames();
      const int found = findStoredPort(list, stored);
      const std::string name = found > 0 ? list[static_cast<size_t>(found)] : stored;
      int& index = row.output ? mMidiOutPortIndex : mMidiInPortIndex;
      index = 1;
      if (row.output) {
        setExternalMIDIOut(index, name.c_str());
      } else {
        setExternalMIDIIn(index, name.c_str());
      }
      IParam* p = GetParam(row.paramIdx);
      p->mValue = Clamped(p, index);
      if (IControl* selector = row.output ? mMidiOutSelector : mMidiInSelector) selector->SetValueFromPlug(p->GetNormalized());
    }
    for (const PortRow& row : rows) logLine(row.checked + selectorText(row.paramIdx));
    GetParam(kBankSelection)->SetNormalized(state.bankSelection);
    GetParam(kPatchSelection)->SetNormalized(state.patchSelection);
  }

  // The values are restored when an output port was chosen before or is chosen now; from here on
  // the flag says whether a port is really open, so nothing below goes to a port that is not.
  const bool restoreValues = outputChosenBefore || GetParam(kDeviceOutSelection)->Int() > 0;
  mMidiOutputReady = mMidiOut && mMidiOut->IsPortOpen();
  if (!restoreValues) {
    mUnrestoredValues = std::move(state.values);
    mValuesAtRestore.resize(static_cast<size_t>(kNumSavedParams));
    for (int i = 0; i < kNumSavedParams; ++i) mValuesAtRestore[static_cast<size_t>(i)] = GetParam(i)->mValue;
    TabSwitchFunctions::showModel(this, mVirusModel);
    return end;
  }
  mUnrestoredValues.clear();
  mValuesAtRestore.clear();

  for (int i = 0; i < kNumSavedParams; ++i) {
    IParam* p = GetParam(i);
    p->mValue = Clamped(p, state.values[static_cast<size_t>(i)]);
  }
  mDeviceId = GetParam(kDeviceID)->Int();
  logLine("PROJECT RECALL: hardware DeviceID " + std::to_string(mDeviceId.load()));

  for (int k = 0; k < kNumFilterFlags; ++k) {
    mDawFilterBlocked[static_cast<size_t>(k)] = GetParam(kMIDIFilterDAWCCPassThrough + k)->mValue != 1.0;
    mHwFilterBlocked[static_cast<size_t>(k)] = GetParam(kMIDIFilterHWCCPassThrough + k)->mValue != 1.0;
  }
  mLedsFollowInput = GetParam(kMIDIFilterTrackIncomingMIDI)->mValue == 1.0;
  mMidiQueueMode = GetParam(kMIDIFilterToDAWBuffer)->mValue == 1.0;
  mSendClockStartStop = GetParam(kSendMIDIClockPointer)->mValue == 1.0;
  mSendClockTicks = GetParam(kSendMIDIClockInfo)->mValue == 1.0;

  const std::vector<std::string> names = mPatchManager->getNames();
  GetParam(kMultiName)->SetDisplayText(0, names[kNameMulti].c_str());
  logLine("PROJECT RECALL: Multi name " + std::string(names[kNameMulti].c_str()));
  for (int p = 0; p < 16; ++p) {
    const std::string& name = names[static_cast<size_t>(kNameFirstPart + p)];
    GetParam(kPatchName + p)->SetDisplayText(0, name.c_str());
    logLine("PROJECT RECALL: Part " + std::to_string(p) + " name " + std::string(name.c_str()));
  }
  mStateRecalled = true;

  // Push the arrangement to the device.
  if (mVirusModel < VirusProtocol::kFirstTIModel) {
    setParameterFromPlug(kLibSyncTimer, 1);
    if (mMidiOutputReady && mMidiManager) mMidiManager->sendArrangementToDevice(this, false);
  } else {
    setParameterFromPlug(kLibSyncTimer, 3);
    if (mMidiOutputReady) {
      const VirusProtocol::SysExBytes message = VirusProtocol::parameterChange(mDeviceId, 0x73, 0x00, 0x40, 0x00);
      SendMidiSysex(message.data(), static_cast<int>(message.size()));
      Sleep(50);
      if (mMidiOutputReady && mMidiManager) {
        mMidiManager->startJob(JobThread::kTransfer, MIDIMessageSender::kJobTIArrangementPush,
                               [this](MIDIMessageSender& r) {
                                 mArrangementPushActive = true;
                                 mMidiManager->mReplyComplete = false;
                                 r.mToLibrarian = false;
                               });
      }
    }
  }

  mQueueDelay = 2 * GetParam(kAdjustDAWOffset)->Int() + GetBlockSize();
  logLine("PROJECT RECALL: MIDI In device after nonautomated params " + selectorText(kDeviceInSelection));
  logLine("PROJECT RECALL: MIDI Out device after nonautomated params " + selectorText(kDeviceOutSelection));
  mNoDeviceThru = GetParam(kMIDIDestination)->mValue != 2.0;
  mLastTempoValue = GetParam(kGlobalTempo)->Int();
  // The page on screen shows the restored model, part and modes.
  TabSwitchFunctions::showModel(this, mVirusModel);
  return end;
}
