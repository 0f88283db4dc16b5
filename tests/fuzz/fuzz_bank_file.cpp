// The bank-file readers: any bytes, read as a bank file's content, then written back in one of the
// file forms the librarian writes.
#include "BankFixtures.h"
#include "FuzzSupport.h"
#include "PatchLibrarian.h"

namespace {

fuzzsupport::Seeds BankSeeds() {
  using fixtures::Bytes;
  std::vector<Bytes> classic = fixtures::singles(6, false), ti = fixtures::singles(4, true);
  std::vector<Bytes> multis;
  for (int i = 0; i < 3; ++i) multis.push_back(fixtures::multi("Multi" + std::to_string(i), i, i));
  Bytes damaged = fixtures::sysexBank(classic);
  damaged.resize(damaged.size() - 100);
  damaged.insert(damaged.begin() + 300, {0xF0, 0x00, 0x20, 0x33, 0x01});
  return {fuzzsupport::AsString(fixtures::classicSmf(classic)), fuzzsupport::AsString(fixtures::tiSmf(ti)),
          fuzzsupport::AsString(fixtures::sysexBank(ti)), fuzzsupport::AsString(fixtures::classicSmf(multis)),
          fuzzsupport::AsString(fixtures::sysexBank(multis)), fuzzsupport::AsString(damaged)};
}

}  // namespace

RAVAZED_FUZZ_SEEDS(BankSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteChunk chunk;
  chunk.mBytes.assign(data, data + size);
  PatchFile bank;
  PatchLibrarian lib;
  lib.loadFromChunk(&chunk, chunk.Size(), &bank, 0);
  for (const LibrarianPatch& record : bank.mPatches) {
    if (record.mMessages.empty()) fuzzsupport::Finding("a record without a message");
    const size_t n = record.mMessages[0].mBytes.size();
    if (n != kClassicSingleSize && n != kTISingleSize) fuzzsupport::Finding("a record of a size no device sends");
  }
  if (bank.mPatches.empty()) return 0;
  lib.fillUncompletedBankFiles(&bank, bank.mIsTIBank == 0);
  // One of the eight file forms per input, chosen by the input's last byte.
  const uint8_t form = data[size - 1];
  lib.buildBankImage(bank.mPatches, form & 1, form & 2, form & 4, 0x78);
  return 0;
}
