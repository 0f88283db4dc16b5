/*
 * Holds the core of a plug-in object: its parameter table and the values it keeps in chunks,
 * preset slots, host float buffers routed through double scratch buffers, a GUI object reached
 * through installable hooks, host identification and the object's own MIDI ports. initialize
 * creates the parameters and channel slots that every later call indexes. A block is processed by
 * attaching the host buffers; ProcessBuffers then runs ProcessDoubleReplacing on the scratch
 * buffers and converts the results back to float. Ports come from a process-wide list per kind and
 * are opened by name, and sends share mMidiOutLife with the code that replaces or closes the
 * output port.
 */
#include "IKitBase.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "PlatformLog.h"

namespace {

// A function-local static, so that the GUI library's static initialiser may install the hooks
// whatever the order of initialisation.
IKitGraphicsHooks& GraphicsHooks() {
  static IKitGraphicsHooks hooks;
  return hooks;
}

// Copies at most size - 1 characters and always terminates, so size must be at least 1; a null
// text becomes empty. A 40-byte field given a 60-character name keeps its first 39 characters.
void CopyName(char* field, size_t size, const char* text) {
  if (!text) text = "";
  size_t n = strnlen(text, size - 1);
  std::memcpy(field, text, n);
  field[n] = '\0';
}

// Values below mMin become mMin and values above mMax become mMax. A not-a-number fails the first
// test, and std::min then returns mMax because NaN < mMax is false.
double ClampToRange(const IParam* p, double v) { return v < p->mMin ? p->mMin : std::min(p->mMax, v); }

// The host table: the first substring found in the lower-case bundle identifier wins.
struct HostEntry {
  const char* substring;
  EHost host;
};
// Order matters because the search stops at the first hit: a name containing both "cubase" and
// "live" identifies Cubase. The entries are lower case to match the lowered name.
const HostEntry kHosts[] = {
    {"cubase", kHostCubase},         {"reaper", kHostReaper},
    {"nuendo", kHostNuendo},         {"cakewalk", kHostSonar},
    {"samplitude", kHostSamplitude}, {"fruity", kHostFL},
    {"live", kHostAbletonLive},      {"melodyne", kHostMelodyne},
    {"vstmanlib", kHostVSTScanner},  {"aulab", kHostAULab},
    {"garageband", kHostGarageBand}, {"forte", kHostForte},
    {"chainer", kHostChainer},       {"audition", kHostAudition},
    {"orion", kHostOrion},           {"sawstudio", kHostSAWStudio},
    {"logic", kHostLogic},           {"digital", kHostDigitalPerformer},
    {"audiomulch", kHostAudioMulch}, {"presonus", kHostStudioOne},
    {"vst3plugintesthost", kHostVST3TestHost},
    {"protools", kHostProTools},     {"ardour", kHostArdour},
    {"standalone", kHostStandalone},
};

// What differs between the output and the input port.
struct PortKind {
  const char* what;        // for log lines
  const char* clientName;  // the client given to the MIDI library
  const char* portName;    // the name of the port we open
};
const PortKind kOutKind = {"output", "RtMidi Output Client", "RtMidi Output"};
const PortKind kInKind = {"input", "RtMidi Input Client", "RtMidi Input"};
// Handed to CreateIn together with the input client name.
const unsigned kInQueueLimit = 100;

// A name handed back from a display text may have been cut to the 55 characters a display text
// holds; it then stands for the list entry that starts with it.
bool PortNameMatches(const std::string& entry, const char* name) {
  // Exact equality is tried first. Otherwise name counts as cut only when its length is exactly
  // kTextSize - 1 and it is a strict prefix of entry; a shorter name never matches a longer entry.
  if (entry == name) return true;
  size_t len = std::strlen(name);
  return len == DisplayTextEntry::kTextSize - 1 && entry.size() > len && entry.compare(0, len, name) == 0;
}

template <class Port>
void FillPortList(Port& port, std::vector<std::string>& names) {
  // Entry 0 is always the reset entry, so system port i appears at list position i + 1, which are
  // the positions the menus use.
  unsigned n = port.GetPortCount();
  names.push_back(IKitBase::kResetMidiDeviceName);
  for (unsigned i = 0; i < n; ++i) names.push_back(port.GetPortName(i));
}

// The null pointer only selects the overload by port type; it is never read.
std::unique_ptr<platform::MidiOutPort> CreatePort(platform::MidiOutPort*) {
  return platform::GetMidiBackend().CreateOut(kOutKind.clientName);
}
std::unique_ptr<platform::MidiInPort> CreatePort(platform::MidiInPort*) {
  return platform::GetMidiBackend().CreateIn(kInKind.clientName, kInQueueLimit);
}

// The system's ports of one kind as every plug-in object of the process lists them: read through a
// client of their own on the first request for the backend in force, and again on every request for
// a fresh list (a port menu opening, a saved state naming a port). Two objects opening at once on
// different threads read once.
struct SharedPortList {
  std::mutex lock;
  bool read = false;  // names was read from the backend of generation backend
  unsigned backend = 0;
  std::vector<std::string> names;
  bool failed = false;  // that read failed, with the MIDI library's message failure
  std::string failure;
};

// Function-local statics, one per port kind, shared by every object of the process.
SharedPortList& SharedOutList() {
  static SharedPortList list;
  return list;
}
SharedPortList& SharedInList() {
  static SharedPortList list;
  return list;
}

// "Reset MIDI Device", then the system's ports. When the MIDI library fails, the list stays as far
// as it was built, led by "Reset MIDI Device", and the library's message is kept.
template <class Port>
void ReadPortList(SharedPortList& list) {
  std::vector<std::string>& names = list.names;
  names.clear();
  list.failed = false;
  list.failure.clear();
  try {
    // A null lister leaves the list empty and not marked failed.
    std::unique_ptr<Port> lister = CreatePort(static_cast<Port*>(nullptr));
    if (lister) FillPortList(*lister, names);
  } catch (const std::exception& e) {
    list.failed = true;
    list.failure = e.what();
    // Keeps the reset entry even when the library threw before it was added, so a failed list
    // still has a position 0.
    if (names.empty()) names.push_back(IKitBase::kResetMidiDeviceName);
  }
}

// A copy of the shared list for one plug-in object, read first when asked afresh or when it was not
// read from the backend in force. A failed list is logged for every object that takes it, so that
// each object's log says why its menus hold no port. *whole is false for a failed list.
template <class Port>
std::vector<std::string> SystemPortList(const PortKind& kind, SharedPortList& shared, bool afresh, bool* whole) {
  // The lock is held through the read, so a second object asking meanwhile waits and then finds
  // the list already read.
  std::lock_guard<std::mutex> lock(shared.lock);
  const unsigned backend = platform::MidiBackendGeneration();
  // A change of MIDI backend generation forces a read even when no fresh list was asked for, so no
  // object keeps names from a backend that is no longer in force.
  if (afresh || !shared.read || shared.backend != backend) {
    ReadPortList<Port>(shared);
    shared.read = true;
    shared.backend = backend;
  }
  *whole = !shared.failed;
  if (shared.failed) platform::Log("MIDI %s ports could not be listed: %s", kind.what, shared.failure.c_str());
  // Returned by value, so each object keeps its own copy, untouched by later rereads made for
  // other objects.
  return shared.names;
}

// Opens the port whose cached list entry is name. The cached positions stay those of the menus,
// but the port is found by name in the list of the object's own client as it is now, so that a port
// list that changed since it was cached still opens the named port and no other. The port object
// (the object's own client) is made by make on the first open.
template <class Port, class Make>
int OpenPortByName(const PortKind& kind, Port* port, Make make, const std::vector<std::string>& cached,
                   bool listed, int& selected, int& index, const char* name) {
  try {
    // Any open port is closed first, whatever is asked for; selected then takes the requested
    // index.
    if (selected > 0 && port) port->ClosePort();
    selected = index;
    // Index 0 is the reset entry: choosing it, or having no cached list, leaves the port closed.
    if (index == 0 || cached.empty()) {
      if (port) port->ClosePort();
      return 0;
    }
    if (!listed || !name) {  // the ports could not be listed: nothing is opened
      index = 0;
      return 0;
    }

    // The menu position is found in the cached list by name, so a cut name from a display text
    // still resolves to its full entry.
    int p = -1;
    for (size_t i = 0; i < cached.size(); ++i) {
      if (PortNameMatches(cached[i], name)) {
        p = static_cast<int>(i);
        break;
      }
    }
    // index is written back with the found position, or 0 when nothing matched, so the caller's
    // menu shows what is actually selected.
    index = std::max(p, 0);
    if (p < 0) {
      platform::Log("MIDI %s port \"%s\" is not in the port list; nothing opened", kind.what, name);
      return 0;
    }
    // A name matching the reset entry opens nothing.
    if (p == 0) return 0;

    // make stores the new port in the object's member; port here is only the local pointer used
    // for this call.
    if (!port) port = make();
    if (!port) {
      index = 0;
      return 0;
    }
    const std::string& wanted = cached[static_cast<size_t>(p)];
    const unsigned n = port->GetPortCount();
    int number = -1;
    // The live list is searched with the full cached name, and its position there may differ from
    // the cached one. A port cached at position 3 that is now the second system port opens as
    // number 1, and the call still returns 3.
    for (unsigned i = 0; i < n && number < 0; ++i) {
      if (port->GetPortName(i) == wanted) number = static_cast<int>(i);
    }
    if (number < 0) {
      platform::Log("MIDI %s port \"%s\" is no longer present; nothing opened", kind.what, wanted.c_str());
      index = 0;
      return 0;
    }
    port->OpenPort(static_cast<unsigned>(number), kind.portName);
    return p;
  } catch (const std::exception& e) {
    platform::Log("MIDI %s port \"%s\" could not be opened: %s", kind.what, name ? name : "", e.what());
    index = 0;
    return 0;
  }
}

template <class Port>
void ClosePortObject(const PortKind& kind, std::unique_ptr<Port>& port) {
  try {
    if (port) port->ClosePort();
  } catch (const std::exception& e) {
    platform::Log("MIDI %s port could not be closed: %s", kind.what, e.what());
  }
  // The port object is dropped even when closing threw.
  port.reset();
}

}  // namespace

const char* const IKitBase::kResetMidiDeviceName = "Reset MIDI Device";

// ---- The plug lock ----

void IKitMutex::Enter() {
  // A recursive lock. The owner is kept atomically so that another thread may read it without
  // holding the mutex, and a re-entry by the owning thread only counts depth.
  if (mOwner.load() == std::this_thread::get_id()) {
    ++mDepth;
    return;
  }
  mMutex.lock();
  mOwner.store(std::this_thread::get_id());
  mDepth = 0;
}

void IKitMutex::Leave() {
  // Each Enter must be matched by one Leave, and the outermost Leave unlocks. Enter, Enter, Leave,
  // Leave moves the depth 0, 1, 0; the second Leave then sees 0, clears the owner and unlocks.
  if (mDepth-- == 0) {
    // The post-decrement left -1, so the depth is put back to 0.
    mDepth = 0;
    mOwner.store(std::thread::id());
    mMutex.unlock();
  }
}

IPreset::IPreset() { std::strcpy(mName, "empty"); }

// ---- Construction ----

IKitBase::IKitBase(int nParams, const char* channelIOStr, int nPresets, const char* effectName,
                   const char* productName, const char* mfrName, int version, int uniqueID, int mfrID,
                   int latency, bool doesMidi, bool doesChunks, bool isInstrument, EAPI api)
    : mUniqueID(uniqueID),
      mMfrID(mfrID),
      mVersion(version),
      mPluginApi(api),
      mSavesStateChunk(doesChunks),
      mIsInstrument(isInstrument),
      mLatency(latency) {
  // Only the identity fields are set here; the names stay empty until initialize copies them in.
  mEffectName[0] = mProductName[0] = mMfrName[0] = '\0';
}

// Parameters and presets are heap objects owned through raw pointers and deleted here; the GUI
// object goes first, through the destroy hook.
IKitBase::~IKitBase() {
  DeleteGraphics();
  for (IParam* p : mParams) delete p;
  mParams.clear();
  for (IPreset* p : mPresets) delete p;
  mPresets.clear();
  mInputChannels.clear();
  mOutputChannels.clear();
  mChannelConfigs.clear();
  mInputBusLabels.clear();
  mOutputBusLabels.clear();
  CloseMidiPorts();
}

void IKitBase::CloseMidiPorts() {
  {
    // A job may be sending on its own thread: the object goes only between two sends.
    std::unique_lock<std::shared_mutex> life(mMidiOutLife);
    ClosePortObject(kOutKind, mMidiOut);
  }
  // The input port is closed without mMidiOutLife, which guards only the output port that sends
  // use.
  ClosePortObject(kInKind, mMidiIn);
}

void IKitBase::SetGraphicsHooks(const IKitGraphicsHooks& hooks) { GraphicsHooks() = hooks; }

// Without a destroy hook the GUI object is left alive but forgotten. mGraphics is cleared either
// way, so no later call uses it.
void IKitBase::DeleteGraphics() {
  if (!mGraphics) return;
  if (GraphicsHooks().destroy) {
    GraphicsHooks().destroy(mGraphics);
  } else {
    platform::Log("plug-in: no GUI library hooks installed; the GUI object is not deleted");
  }
  mGraphics = nullptr;
}

void IKitBase::initialize(int nHostVisible, int nParams, const char* channelIOStr, int nPresets,
                          const char* effectName, const char* productName, const char* mfrName, int version,
                          int uniqueID, int mfrID, int latency, bool doesMidi, bool doesChunks,
                          bool isInstrument) {
  // Parameters from index nHostVisible on are the non-automated ones. With 10 parameters and 8
  // host-visible, indices 8 and 9 are non-automated and the count is 2.
  mNonAutomatedCount = nParams - nHostVisible;
  mFileDialogDir.clear();

  mParams.reserve(mParams.size() + static_cast<size_t>(std::max(nParams, 0)));
  for (int i = 0; i < nParams; ++i) mParams.push_back(new IParam());
  for (int i = 0; i < nPresets; ++i) mPresets.push_back(new IPreset());

  CopyName(mEffectName, sizeof(mEffectName), effectName);
  CopyName(mProductName, sizeof(mProductName), productName);
  CopyName(mMfrName, sizeof(mMfrName), mfrName);

  int maxIn = 0, maxOut = 0;
  const char* s = channelIOStr;
  // The text is a space-separated list of in-out pairs. "1-1 2-2" gives configs {1,1} and {2,2},
  // with two input and two output channels. Parsing stops at the first pair sscanf cannot read and
  // keeps the pairs before it.
  while (s && *s) {
    ChannelConfig cfg{0, 0};
    if (std::sscanf(s, "%d-%d", &cfg.mNIn, &cfg.mNOut) != 2) break;
    mChannelConfigs.push_back(cfg);
    maxIn = std::max(maxIn, cfg.mNIn);
    maxOut = std::max(maxOut, cfg.mNOut);
    const char* blank = std::strchr(s, ' ');
    if (!blank) break;
    s = blank + 1;
  }

  // One channel is made per input and per output of the widest config. Each channel keeps the
  // address of its slot in mInputData or mOutputData, so those vectors must not be resized after
  // this, or the addresses dangle.
  mInputData.assign(static_cast<size_t>(maxIn), nullptr);
  mOutputData.assign(static_cast<size_t>(maxOut), nullptr);
  mInputChannels.assign(static_cast<size_t>(maxIn), InChannel());
  mOutputChannels.assign(static_cast<size_t>(maxOut), OutChannel());
  for (int i = 0; i < maxIn; ++i) mInputChannels[i].mSrc = &mInputData[i];
  for (int i = 0; i < maxOut; ++i) mOutputChannels[i].mDest = &mOutputData[i];
}

// ---- Identity ----

int IKitBase::VersionToDecimal(int packed) {
  // The version is packed with the major number in bits 16-31, the minor in bits 8-15 and the
  // revision in bits 0-7. 0x00010203 gives 1*10000 + 2*100 + 3 = 10203.
  int major = (packed >> 16) & 0xFFFF, minor = (packed >> 8) & 0xFF, rev = packed & 0xFF;
  return major * 10000 + minor * 100 + rev;
}

void IKitBase::VersionToString(int packed, char* out, int outSize) {
  int major = (packed >> 16) & 0xFFFF, minor = (packed >> 8) & 0xFF, rev = packed & 0xFF;
  // Trailing zero parts are left out: 0x00010203 gives v1.2.3, 0x00010200 gives v1.2 and
  // 0x00010000 gives v1, but 0x00010003 still gives v1.0.3.
  if (rev) std::snprintf(out, static_cast<size_t>(outSize), "v%d.%d.%d", major, minor, rev);
  else if (minor) std::snprintf(out, static_cast<size_t>(outSize), "v%d.%d", major, minor);
  else std::snprintf(out, static_cast<size_t>(outSize), "v%d", major);
}

int IKitBase::GetEffectVersion(bool decimal) const { return decimal ? VersionToDecimal(mVersion) : mVersion; }

// out must hold at least 16 bytes.
void IKitBase::GetEffectVersionStr(char* out) const { VersionToString(mVersion, out, 16); }

EHost IKitBase::IdentifyHost(const char* name) {
  if (!name) return kHostUnknown;
  char lower[256];
  // At most 255 characters are lowered and searched, so a match beyond them is not found.
  size_t n = strnlen(name, sizeof(lower) - 1);
  for (size_t i = 0; i < n; ++i) lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
  lower[n] = '\0';
  for (const HostEntry& e : kHosts) {
    if (std::strstr(lower, e.substring)) return e.host;
  }
  return kHostUnknown;
}

void IKitBase::SetHost(const char* name, int version) {
  mHost = IdentifyHost(name);
  mHostVersion = version;
}

// ---- Base forms of the virtual slots ----

void IKitBase::Reset() { IKitMutexLock lock(mMutex); }
// The base forms of these slots only take and release the plug lock.
void IKitBase::OnParamChange(int) { IKitMutexLock lock(mMutex); }
void IKitBase::OnParamChange2(int) { IKitMutexLock lock(mMutex); }
void IKitBase::OnActivate(bool) { IKitMutexLock lock(mMutex); }

void IKitBase::ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames) {
  // Copies each input to the output of the same index for the channels both sides have, and writes
  // silence to the other outputs. An output that already points at its input is left alone, and
  // memmove allows overlapping buffers. Null output arrays or buffers are skipped, and a null
  // input gives silence.
  int nIn = NInChannels(), nOut = NOutChannels();
  int both = std::min(nIn, nOut);
  for (int i = 0; i < nOut; ++i) {
    if (!outputs || !outputs[i]) continue;
    if (i < both && inputs && inputs[i]) {
      if (inputs[i] != outputs[i]) std::memmove(outputs[i], inputs[i], sizeof(double) * static_cast<size_t>(nFrames));
    } else {
      std::fill(outputs[i], outputs[i] + nFrames, 0.0);
    }
  }
}

// The same as the double form, for float buffers.
void IKitBase::ProcessSingleReplacing(float** inputs, float** outputs, int nFrames) {
  int nIn = NInChannels(), nOut = NOutChannels();
  int both = std::min(nIn, nOut);
  for (int i = 0; i < nOut; ++i) {
    if (!outputs || !outputs[i]) continue;
    if (i < both && inputs && inputs[i]) {
      if (inputs[i] != outputs[i]) std::memmove(outputs[i], inputs[i], sizeof(float) * static_cast<size_t>(nFrames));
    } else {
      std::fill(outputs[i], outputs[i] + nFrames, 0.0f);
    }
  }
}

bool IKitBase::MidiNoteName(int, char* out) {
  // There are no note names: the text is emptied when one is given, and false is returned.
  if (out) out[0] = '\0';
  return false;
}

bool IKitBase::CompareState(const uint8* data, int pos) {
  // Only automated parameters are compared. pos counts doubles, not bytes, so data must hold pos +
  // n doubles. The values are compared as floats, with a tolerance of 0.00001.
  int n = NParams() - mNonAutomatedCount;
  for (int i = 0; i < n; ++i) {
    double stored;
    std::memcpy(&stored, data + sizeof(double) * static_cast<size_t>(pos + i), sizeof(double));
    if (std::fabs(static_cast<float>(mParams[i]->mValue) - static_cast<float>(stored)) > 0.00001f) return false;
  }
  return true;
}

// ---- The two change paths ----

void IKitBase::SetParameterFromGUI(int idx, double normalized) {
  IKitMutexLock lock(mMutex);
  IParam* param = mParams[idx];
  double before = param->mValue;
  param->SetNormalized(normalized);
  // The host hears of every call, even one that leaves the value unchanged.
  InformHostOfParamChange(idx, normalized);
  // A not-a-number on either side compares unequal.
  if (param->mValue != before || param->mType == IParam::kTypeText) OnParamChange(idx);
}

void IKitBase::SetParameterFromGUI2(int idx, double normalized) {
  IKitMutexLock lock(mMutex);
  IParam* param = mParams[idx];
  double before = param->mValue;
  param->SetNormalized(normalized);
  InformHostOfParamChange(idx, normalized);
  // Works as SetParameterFromGUI does, but notifies through OnParamChange2.
  if (param->mValue != before || param->mType == IParam::kTypeText) OnParamChange2(idx);
}

void IKitBase::OnParamReset() {
  // Calls OnParamChange for every automated parameter, then Reset.
  int n = NParams() - mNonAutomatedCount;
  for (int i = 0; i < n; ++i) OnParamChange(i);
  Reset();
}

// ---- GUI ----

void IKitBase::AttachGraphics(IGraphics* graphics) {
  if (!graphics) return;
  IKitMutexLock lock(mMutex);
  // The bulk hook is used when installed; otherwise each parameter's normalized value goes through
  // the single hook.
  if (GraphicsHooks().setAllParametersFromPlug) {
    GraphicsHooks().setAllParametersFromPlug(graphics, this);
  } else if (GraphicsHooks().setParameterFromPlug) {
    for (int i = 0; i < NParams(); ++i) {
      GraphicsHooks().setParameterFromPlug(graphics, i, mParams[i]->GetNormalized(), true);
    }
  }
  if (GraphicsHooks().prepDraw) GraphicsHooks().prepDraw(graphics);
  // A different GUI attached earlier is destroyed only after the new one has been filled and
  // prepared.
  if (mGraphics && mGraphics != graphics) DeleteGraphics();
  mGraphics = graphics;
}

void IKitBase::RedrawParamControls() {
  // Sends each parameter's stored mValue with false, where AttachGraphics sends the normalized
  // value with true.
  if (!mGraphics || !GraphicsHooks().setParameterFromPlug) return;
  for (int i = 0; i < NParams(); ++i) {
    GraphicsHooks().setParameterFromPlug(mGraphics, i, mParams[i]->mValue, false);
  }
}

// ---- Parameter values in a chunk ----

bool IKitBase::SerializeRange(ByteChunk* chunk, int first, int n) {
  IKitMutexLock lock(mMutex);
  n = std::min(n, NParams() - first);  // never past the table
  for (int j = 0; j < n; ++j) {
    double v = mParams[first + j]->mValue;
    // Stops at the first append that reports nothing written, leaving the values before it in the
    // chunk.
    if (chunk->AppendValue(&v) <= 0) return false;
  }
  return true;
}

int IKitBase::UnserializeRange(ByteChunk* chunk, int pos, int first, int n) {
  IKitMutexLock lock(mMutex);
  n = std::min(n, NParams() - first);
  // Reads until n values are read or a read fails. A failed read sets that parameter to zero
  // clamped into its range and makes pos negative, which ends the loop and is returned; the
  // parameters after it keep their values.
  for (int j = 0; j < n && pos >= 0; ++j) {
    double v = 0.0;
    int next = chunk->ReadValue(&v, pos);
    if (next < 0) v = 0.0;
    pos = next;
    IParam* p = mParams[first + j];
    p->mValue = ClampToRange(p, v);
  }
  return pos;
}

bool IKitBase::SerializeParams(ByteChunk* chunk) {
  // The automated parameters are those below NParams() - mNonAutomatedCount, written from index 0.
  return SerializeRange(chunk, 0, NParams() - mNonAutomatedCount);
}

bool IKitBase::SerializeNonAutomatedParams(ByteChunk* chunk, int n) {
  // The non-automated parameters start right after the automated ones; n of them are written, cut
  // at the end of the table.
  if (n <= 0) return true;
  return SerializeRange(chunk, NParams() - mNonAutomatedCount, n);
}

int IKitBase::UnserializeParams(ByteChunk* chunk, int pos) {
  // A negative position from an earlier read is passed through unchanged, so chained reads keep
  // the first failure.
  if (pos < 0) return pos;
  return UnserializeRange(chunk, pos, 0, NParams() - mNonAutomatedCount);
}

int IKitBase::UnserializeNonAutomatedParams(ByteChunk* chunk, int pos, int n) {
  if (pos < 0 || n <= 0) return pos;
  return UnserializeRange(chunk, pos, NParams() - mNonAutomatedCount, n);
}

// ---- Audio channels ----

bool IKitBase::LegalIO(int nIn, int nOut) const {
  for (const ChannelConfig& c : mChannelConfigs) {
    // A negative count matches any config: LegalIO(-1, 2) is true when any config has two outputs.
    if ((nIn < 0 || nIn == c.mNIn) && (nOut < 0 || nOut == c.mNOut)) return true;
  }
  return false;
}

void IKitBase::SetInputChannelConnections(int first, int n, bool connected) {
  // The range is clipped to the channels that exist. A disconnected input reads from its scratch
  // buffer instead of a host buffer.
  int end = std::min(first + n, NInChannels());
  for (int i = std::max(first, 0); i < end; ++i) {
    InChannel& c = mInputChannels[i];
    c.mConnected = connected;
    if (!connected) *c.mSrc = c.mScratchBuf.data();
  }
}

void IKitBase::SetOutputChannelConnections(int first, int n, bool connected) {
  int end = std::min(first + n, NOutChannels());
  for (int i = std::max(first, 0); i < end; ++i) {
    OutChannel& c = mOutputChannels[i];
    c.mConnected = connected;
    if (!connected) *c.mDest = c.mScratchBuf.data();
  }
}

void IKitBase::AttachInputBuffers(int first, int n, float** host, int nFrames) {
  int end = std::min(first + n, NInChannels());
  for (int i = std::max(first, 0); i < end; ++i) {
    InChannel& c = mInputChannels[i];
    if (!c.mConnected) continue;
    // host advances only for connected channels, so it must hold one buffer per connected channel,
    // in order. Each sample is widened into the scratch buffer, which grows when the block is
    // longer; a null host buffer gives silence.
    const float* src = *host++;
    if (static_cast<int>(c.mScratchBuf.size()) < nFrames) c.mScratchBuf.resize(static_cast<size_t>(nFrames), 0.0);
    for (int s = 0; s < nFrames; ++s) c.mScratchBuf[s] = src ? src[s] : 0.0;
    *c.mSrc = c.mScratchBuf.data();
  }
}

void IKitBase::AttachOutputBuffers(int first, int n, float** host) {
  int end = std::min(first + n, NOutChannels());
  for (int i = std::max(first, 0); i < end; ++i) {
    OutChannel& c = mOutputChannels[i];
    if (!c.mConnected) continue;
    *c.mDest = c.mScratchBuf.data();
    // The host float buffer is remembered for ConvertOutputs, while the plug-in writes doubles
    // into the scratch buffer.
    c.mFDest = *host++;
  }
}

namespace {
void ConvertOutputs(std::vector<IKitBase::OutChannel>& outs, int nFrames) {
  for (IKitBase::OutChannel& c : outs) {
    // Skips disconnected channels and channels with no float destination; the others get the
    // scratch samples narrowed to float.
    if (!c.mConnected || !c.mFDest || !*c.mDest) continue;
    const double* src = *c.mDest;
    for (int s = 0; s < nFrames; ++s) c.mFDest[s] = static_cast<float>(src[s]);
  }
}

// The scratch buffers hold mBlockSize samples; a longer block from the host makes them grow.
void FitScratch(std::vector<double>& buf, double** slot, int nFrames) {
  if (static_cast<int>(buf.size()) < nFrames) {
    // Growing may move the buffer, so a slot that pointed at it is pointed at the new storage.
    bool pointedHere = *slot == buf.data();
    buf.resize(static_cast<size_t>(nFrames), 0.0);
    if (pointedHere) *slot = buf.data();
  }
}
}  // namespace

void IKitBase::ProcessBuffers(float, int nFrames) {
  for (OutChannel& c : mOutputChannels) FitScratch(c.mScratchBuf, c.mDest, nFrames);
  for (InChannel& c : mInputChannels) FitScratch(c.mScratchBuf, c.mSrc, nFrames);
  // Outputs and inputs are fitted first, so processing never runs past the end of a scratch
  // buffer.
  ProcessDoubleReplacing(mInputData.data(), mOutputData.data(), nFrames);
  ConvertOutputs(mOutputChannels, nFrames);
}

void IKitBase::PassThroughBuffers(float, int nFrames) {
  for (OutChannel& c : mOutputChannels) FitScratch(c.mScratchBuf, c.mDest, nFrames);
  for (InChannel& c : mInputChannels) FitScratch(c.mScratchBuf, c.mSrc, nFrames);
  // The qualified call runs the base copy even when a subclass overrides ProcessDoubleReplacing.
  IKitBase::ProcessDoubleReplacing(mInputData.data(), mOutputData.data(), nFrames);
  ConvertOutputs(mOutputChannels, nFrames);
}

void IKitBase::SetBlockSize(int blockSize) {
  // Each scratch buffer is replaced by blockSize zeros, and a negative size gives empty buffers.
  // Slots that pointed at the old storage follow it to the new one.
  if (blockSize == mBlockSize) return;
  size_t n = static_cast<size_t>(std::max(blockSize, 0));
  for (InChannel& c : mInputChannels) {
    bool pointedHere = *c.mSrc == c.mScratchBuf.data();
    c.mScratchBuf.assign(n, 0.0);
    if (pointedHere) *c.mSrc = c.mScratchBuf.data();
  }
  for (OutChannel& c : mOutputChannels) {
    bool pointedHere = *c.mDest == c.mScratchBuf.data();
    c.mScratchBuf.assign(n, 0.0);
    if (pointedHere) *c.mDest = c.mScratchBuf.data();
  }
  mBlockSize = blockSize;
}

namespace {
void SetLabelAt(std::vector<std::string>& labels, int idx, const char* text) {
  size_t i = static_cast<size_t>(idx);
  // Replaces the label at idx when there is one; otherwise the label is appended, so setting index
  // 1 in an empty list puts it at position 0.
  if (i < labels.size()) labels.erase(labels.begin() + idx);
  labels.insert(labels.begin() + static_cast<std::ptrdiff_t>(std::min(i, labels.size())), text ? text : "");
}
}  // namespace

void IKitBase::SetInputBusLabel(int idx, const char* label) {
  // Only input buses 0 and 1 take labels.
  if (idx == 0 || idx == 1) SetLabelAt(mInputBusLabels, idx, label);
}

void IKitBase::SetOutputBusLabel(int idx, const char* label) {
  if (idx >= 0) SetLabelAt(mOutputBusLabels, idx, label);
}

// ---- Presets ----

void IKitBase::MakeDefaultPreset(const char* name, int nPresets) {
  // Each round takes the first uninitialized slot, names it and stores the current state in it, so
  // all rounds store the same name and state. It ends early once no slot is free.
  for (int k = 0; k < nPresets; ++k) {
    IPreset* preset = nullptr;
    for (IPreset* p : mPresets) {
      if (!p->mInitialized) {
        preset = p;
        break;
      }
    }
    if (!preset) return;
    preset->mInitialized = true;
    CopyName(preset->mName, sizeof(preset->mName), name ? name : "Empty");
    SerializeState(&preset->mChunk);
  }
}

void IKitBase::PruneUninitializedPresets() {
  // i is not advanced after an erase, because the next preset has moved into position i.
  for (size_t i = 0; i < mPresets.size();) {
    if (!mPresets[i]->mInitialized) {
      delete mPresets[i];
      mPresets.erase(mPresets.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

const char* IKitBase::GetPresetName(int idx) const {
  // An index out of range gives an empty name rather than failing.
  if (idx < 0 || idx >= NPresets()) return "";
  return mPresets[idx]->mName;
}

bool IKitBase::RestorePreset(int idx) {
  if (idx < 0 || idx >= NPresets()) return false;
  IPreset* preset = mPresets[idx];
  if (preset->mInitialized) {
    // A stored preset that fails to load returns false and leaves the current preset index
    // unchanged.
    if (UnserializeState(&preset->mChunk, 0) < 1) return false;
  } else {
    // An empty slot is not loaded; it becomes a user preset holding the current state.
    preset->mInitialized = true;
    // The number is one above the count of names that already contain "user preset", and this
    // slot's own name counts too if it contains it. With "user preset 1" and "user preset 2"
    // present, the slot becomes "user preset 3".
    int n = 1;
    for (IPreset* p : mPresets) {
      if (std::strstr(p->mName, "user preset")) ++n;
    }
    std::snprintf(preset->mName, sizeof(preset->mName), "user preset %d", n);
    if (!SerializeState(&preset->mChunk)) return false;
  }
  mCurrentPresetIndex = idx;
  PresetsChangedByHost();
  RedrawParamControls();
  return true;
}

bool IKitBase::RestorePreset(const char* name) {
  if (!name || !name[0]) return false;
  for (int i = 0; i < NPresets(); ++i) {
    // The first exact match wins.
    if (std::strcmp(mPresets[i]->mName, name) == 0) return RestorePreset(i);
  }
  return false;
}

// ---- Own MIDI ports ----

std::vector<std::string>& IKitBase::getExternalMIDIOutNames() {
  // The list is read only while the object's list is empty, and reading it resets the selection to
  // the reset entry.
  if (mMidiOutPortNames.empty()) {
    mSelectedMidiOut = 0;
    mMidiOutPortNames = SystemPortList<platform::MidiOutPort>(kOutKind, SharedOutList(), false, &mMidiOutListed);
  }
  return mMidiOutPortNames;
}

std::vector<std::string>& IKitBase::getExternalMIDIInNames() {
  if (mMidiInPortNames.empty()) {
    mSelectedMidiIn = 0;
    mMidiInPortNames = SystemPortList<platform::MidiInPort>(kInKind, SharedInList(), false, &mMidiInListed);
  }
  return mMidiInPortNames;
}

std::vector<std::string>& IKitBase::refreshExternalMIDIOutNames() {
  // Always reads anew, but keeps the selection unless the list was empty.
  if (mMidiOutPortNames.empty()) mSelectedMidiOut = 0;
  mMidiOutPortNames = SystemPortList<platform::MidiOutPort>(kOutKind, SharedOutList(), true, &mMidiOutListed);
  return mMidiOutPortNames;
}

std::vector<std::string>& IKitBase::refreshExternalMIDIInNames() {
  if (mMidiInPortNames.empty()) mSelectedMidiIn = 0;
  mMidiInPortNames = SystemPortList<platform::MidiInPort>(kInKind, SharedInList(), true, &mMidiInListed);
  return mMidiInPortNames;
}

int IKitBase::setExternalMIDIOut(int& index, const char* name) {
  // The new port is created outside the lock and installed under an exclusive lock, so a send
  // holding the shared lock never sees it half replaced.
  const auto make = [this]() -> platform::MidiOutPort* {
    std::unique_ptr<platform::MidiOutPort> out = CreatePort(static_cast<platform::MidiOutPort*>(nullptr));
    // A job may be sending on its own thread: the object appears between two of its sends.
    std::unique_lock<std::shared_mutex> life(mMidiOutLife);
    mMidiOut = std::move(out);
    return mMidiOut.get();
  };
  return OpenPortByName(kOutKind, mMidiOut.get(), make, mMidiOutPortNames, mMidiOutListed, mSelectedMidiOut, index,
                        name);
}

int IKitBase::setExternalMIDIIn(int& index, const char* name) {
  const auto make = [this]() -> platform::MidiInPort* {
    std::unique_ptr<platform::MidiInPort> in = CreatePort(static_cast<platform::MidiInPort*>(nullptr));
    if (in) {
      // this is the user data that the MIDI library passes back to MIDICallback.
      in->SetCallback(&IKitBase::MIDICallback, this);
      // SysEx passes; timing messages and active sensing are dropped.
      in->IgnoreTypes(false, true, true);
    }
    mMidiIn = std::move(in);
    return mMidiIn.get();
  };
  return OpenPortByName(kInKind, mMidiIn.get(), make, mMidiInPortNames, mMidiInListed, mSelectedMidiIn, index, name);
}

void IKitBase::MIDICallback(double timeStamp, std::vector<unsigned char>* message, void* userData) {
  processMIDIInput(timeStamp, message, userData);
}

void IKitBase::processMIDIInput(double, std::vector<unsigned char>* message, void* userData) {
  if (!userData || !message || message->empty()) return;
  IKitBase* plug = static_cast<IKitBase*>(userData);
  const std::vector<unsigned char>& m = *message;
  // Up to three bytes make a short message, with missing data bytes set to 0: [0xC0, 5] becomes
  // status 0xC0 with data 5 and 0. Longer messages go to ProcessSysEx as a copied byte array. Both
  // use offset 0.
  if (m.size() <= 3) {
    IMidiMsg msg(0, m[0], m.size() > 1 ? m[1] : 0, m.size() > 2 ? m[2] : 0);
    plug->ProcessMidiMsg(&msg, true);
  } else {
    std::vector<uint8> copy(m.begin(), m.end());
    ISysEx sysex(0, copy.data(), static_cast<int>(copy.size()));
    plug->ProcessSysEx(&sysex, true);
  }
}

// ---- Sends ----

bool IKitBase::SendBytesToPort(const std::vector<unsigned char>& bytes) {
  // The shared lock lets sends run together, while replacing or closing the output port waits for
  // them. The result is false when no port is open or the library throws.
  std::shared_lock<std::shared_mutex> life(mMidiOutLife);
  if (!mMidiOut) return false;
  try {
    mMidiOut->SendMessage(bytes);
    return true;
  } catch (const std::exception& e) {
    platform::Log("MIDI output: a message of %zu bytes could not be sent: %s", bytes.size(), e.what());
    return false;
  }
}

bool IKitBase::SendMidiMsgToPort(const IMidiMsg* msg) {
  if (!msg) return false;
  IMidiMsg::EStatusMsg kind = msg->StatusMsg();
  // These two kinds carry one data byte; every other status is sent with two.
  if (kind == IMidiMsg::kProgramChange || kind == IMidiMsg::kChannelAftertouch) {
    return SendBytesToPort({msg->mStatus, msg->mData1});
  }
  return SendBytesToPort({msg->mStatus, msg->mData1, msg->mData2});
}

bool IKitBase::SendMidiSysexToPort(const uint8* data, int len) {
  if (!data || len <= 0) return false;
  std::vector<unsigned char> bytes;
  // Data that already starts with 0xF0 is sent as it is; other data is framed, so {0x7E, 0x00}
  // goes out as F0 7E 00 F7.
  if (data[0] == 0xF0) {
    bytes.assign(data, data + len);
  } else {
    bytes.reserve(static_cast<size_t>(len) + 2);
    bytes.push_back(0xF0);
    bytes.insert(bytes.end(), data, data + len);
    bytes.push_back(0xF7);
  }
  return SendBytesToPort(bytes);
}

bool IKitBase::SendMidiSysex2ToPort(const std::vector<uint8>& bytes) {
  // Sent unchanged; an empty message is refused.
  if (bytes.empty()) return false;
  return SendBytesToPort(bytes);
}

bool IKitBase::SendPatchSysexToPort(const uint8* data, int len) {
  if (!data || len <= 0) return false;
  // Sent as given, with no framing added.
  return SendBytesToPort(std::vector<unsigned char>(data, data + len));
}
