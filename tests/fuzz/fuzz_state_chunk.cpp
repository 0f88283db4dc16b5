// ByteChunk reads at any position and the state restore of a plug-in from a chunk of any bytes: no
// read leaves the chunk, and every restored value stays inside its parameter's range.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "FuzzSupport.h"
#include "IKitBase.h"

namespace {

// Parameters of every kind the restore clamps: a switch, a menu and bounded doubles.
class StatePlug : public IKitBase {
 public:
  StatePlug()
      : IKitBase(kN, "2-2", 0, "State", "", "Maker", 0x1050E, IKitFourCC("sTat"), IKitFourCC("Mkr1"), 128, true,
                 true, true, kAPIAU) {
    initialize(kN - 1, kN, "2-2", 0, "State", "", "Maker", 0x1050E, IKitFourCC("sTat"), IKitFourCC("Mkr1"), 128,
               true, true, true);
    GetParam(0)->InitBool("Power", false);
    GetParam(1)->InitEnum("Mode", 0, 3);
    GetParam(2)->InitDouble("Cutoff", 0.5, 0.0, 1.0, 0.01);
    GetParam(3)->InitDouble("Transpose", 0, -48, 48, 1.0);
    GetParam(4)->InitDouble("Hidden", 0.0, -100.0, 100.0, 1.0);
  }
  static constexpr int kN = 5;
};

fuzzsupport::Seeds StateSeeds() {
  StatePlug plug;
  for (int i = 0; i < StatePlug::kN; ++i) plug.GetParam(i)->mValue = plug.GetParam(i)->mMax;
  ByteChunk chunk;
  plug.SerializeState(&chunk);
  chunk.AppendString("Preset name");
  fuzzsupport::Seeds seeds;
  for (int pos : {0, 40, 1000}) {
    std::string seed(4, '\0');
    std::memcpy(&seed[0], &pos, 4);
    seeds.push_back(seed + std::string(chunk.mBytes.begin(), chunk.mBytes.end()));
  }
  return seeds;
}

}  // namespace

RAVAZED_FUZZ_SEEDS(StateSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  int pos = 0;
  std::memcpy(&pos, data, 4);
  ByteChunk chunk;
  chunk.mBytes.assign(data + 4, data + size);

  std::string text;
  double d = 0;
  int32_t i = 0;
  std::vector<char> bytes(size);  // room for any read that stays inside the chunk
  for (int at : {pos, pos & 0xFF, 0}) {
    const int wanted = pos & 0xFFFF;
    const int next[] = {chunk.ReadString(text, at), chunk.ReadValue(&d, at), chunk.ReadValue(&i, at),
                        chunk.ReadBytes(bytes.data(), std::min(wanted, chunk.Size()), at)};
    for (int n : next)
      if (n > chunk.Size()) fuzzsupport::Finding("a read ended past the chunk");
  }

  static StatePlug plug;
  plug.UnserializeState(&chunk, pos & 0xFF);
  for (int p = 0; p < StatePlug::kN; ++p) {
    const IParam* param = plug.GetParam(p);
    if (!(param->mValue >= param->mMin && param->mValue <= param->mMax))
      fuzzsupport::Finding("a restored value outside its parameter's range");
  }
  return 0;
}
