#include "ControlAction.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace {

// The template blocks of the counting lists made in this process: the same template in every
// editor, and in the part copies that name the same part, is one block. Kept for the life of the
// process (a panel's worth of templates). Blocks in here are never written.
class TemplateBlocks {
 public:
  using Block = std::shared_ptr<std::vector<uint8_t>>;
  // The block holding raw (when given) and then base, whose numbers are bytes.
  static Block Shared(const SysExTemplate* raw, const SysExTemplate& base) {
    static TemplateBlocks blocks;
    size_t hash = 14695981039346656037ull;  // FNV-1a over the bytes
    const auto mix = [&hash](const SysExTemplate& m) {
      for (int b : m) hash = (hash ^ uint8_t(b)) * 1099511628211ull;
    };
    if (raw) mix(*raw);
    mix(base);
    const auto holds = [&](const std::vector<uint8_t>& bytes) {
      const size_t offset = raw ? raw->size() : 0;
      if (bytes.size() != offset + base.size()) return false;
      if (raw && !std::equal(raw->begin(), raw->end(), bytes.begin(), [](int a, uint8_t b) { return a == b; }))
        return false;
      return std::equal(base.begin(), base.end(), bytes.begin() + std::ptrdiff_t(offset),
                        [](int a, uint8_t b) { return a == b; });
    };
    std::lock_guard<std::mutex> lock(blocks.mLock);  // guards mBlocks
    const auto range = blocks.mBlocks.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it)
      if (holds(*it->second)) return it->second;
    auto made = std::make_shared<std::vector<uint8_t>>();
    made->reserve((raw ? raw->size() : 0) + base.size());
    if (raw) made->insert(made->end(), raw->begin(), raw->end());
    made->insert(made->end(), base.begin(), base.end());
    return blocks.mBlocks.emplace(hash, std::move(made))->second;
  }

 private:
  std::mutex mLock;
  std::unordered_multimap<size_t, Block> mBlocks;  // by a hash of their bytes; guarded by mLock
};

}  // namespace

SysExMessageList SysExMessageList::counting(const SysExTemplate& base, size_t changingIndex, int first, size_t count,
                                            const SysExTemplate* raw) {
  SysExMessageList list;
  if (count == 0 || count >= kNoRule || first < 0 || base.empty() || base.size() >= kNoRule ||
      changingIndex >= base.size() || (raw && raw->size() != base.size()))
    return list;
  const auto outsideByte = [](int b) { return b < 0 || b > 255; };
  if (std::any_of(base.begin(), base.end(), outsideByte) || (raw && std::any_of(raw->begin(), raw->end(), outsideByte)))
    return list;
  list.mBytes = TemplateBlocks::Shared(raw, base);
  list.mLength = uint32_t(base.size());
  list.mCount = uint32_t(count);
  list.mChanging = uint32_t(changingIndex);
  list.mFirst = first;
  list.mRaw = raw != nullptr;
  return list;
}

SysExTemplate SysExMessageList::message(size_t v) const {
  if (v >= mCount) return {};
  if (mChanging == kNoRule) {
    const uint8_t* bytes = mBytes->data() + v * mLength;
    return SysExTemplate(bytes, bytes + mLength);
  }
  if (mRaw && v == 0) return SysExTemplate(mBytes->data(), mBytes->data() + mLength);
  const uint8_t* base = mBytes->data() + (mRaw ? mLength : 0);
  SysExTemplate m(base, base + mLength);
  const long long counted = static_cast<long long>(v) - (mRaw ? 1 : 0);
  m[mChanging] = static_cast<int>((mFirst + counted) % 128);  // 128 wraps to 0, and so on
  return m;
}

bool SysExMessageList::operator==(const SysExMessageList& o) const {
  if (mCount != o.mCount || mLength != o.mLength) return false;
  if (mBytes == o.mBytes && mChanging == o.mChanging && mFirst == o.mFirst && mRaw == o.mRaw) return true;
  for (size_t v = 0; v < mCount; ++v)
    if (message(v) != o.message(v)) return false;
  return true;
}

bool SysExMessageList::append(const SysExTemplate& message) {
  if (message.empty() || message.size() >= kNoRule || mCount + 1 >= kNoRule ||
      (mLength != 0 && message.size() != mLength))
    return false;
  for (int b : message)
    if (b < 0 || b > 255) return false;
  std::vector<uint8_t>& bytes = writable();
  mLength = uint32_t(message.size());
  bytes.insert(bytes.end(), message.begin(), message.end());
  ++mCount;
  return true;
}

std::vector<uint8_t>& SysExMessageList::writable() {
  if (mChanging != kNoRule) {
    // The rule's messages written out, as a list built message by message.
    auto own = std::make_shared<std::vector<uint8_t>>();
    own->reserve(mCount * mLength);
    for (size_t v = 0; v < mCount; ++v) {
      const SysExTemplate m = message(v);
      own->insert(own->end(), m.begin(), m.end());
    }
    mBytes = std::move(own);
    mChanging = kNoRule;
  } else if (!mBytes) {
    mBytes = std::make_shared<std::vector<uint8_t>>();
  } else if (mBytes.use_count() > 1) {
    auto own = std::make_shared<std::vector<uint8_t>>();
    own->reserve(mBytes->capacity());
    own->assign(mBytes->begin(), mBytes->end());
    mBytes = std::move(own);
  }
  return *mBytes;
}
