#include "ControlAction.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

namespace {

// The template blocks of the counting lists made in this process: the same template in every
// editor, and in the part copies that name the same part, is one block. Kept for the life of the
// process (a panel's worth of templates). Blocks in here are never written.
class TemplateBlocks {
 public:
  using Block = std::shared_ptr<std::vector<uint8_t>>;
  static Block Shared(std::vector<uint8_t>&& bytes) {
    static TemplateBlocks blocks;
    std::lock_guard<std::mutex> lock(blocks.mLock);  // guards mBlocks
    auto made = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
    return *blocks.mBlocks.insert(std::move(made)).first;
  }

 private:
  struct Hash {
    size_t operator()(const Block& b) const {
      size_t h = 14695981039346656037ull;  // FNV-1a
      for (uint8_t c : *b) h = (h ^ c) * 1099511628211ull;
      return h;
    }
  };
  struct Equal {
    bool operator()(const Block& a, const Block& b) const { return *a == *b; }
  };
  std::mutex mLock;
  std::unordered_set<Block, Hash, Equal> mBlocks;  // guarded by mLock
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
  std::vector<uint8_t> bytes;
  bytes.reserve(raw ? 2 * base.size() : base.size());
  if (raw) bytes.insert(bytes.end(), raw->begin(), raw->end());
  bytes.insert(bytes.end(), base.begin(), base.end());
  list.mBytes = TemplateBlocks::Shared(std::move(bytes));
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
  } else if (mFrozen || mBytes.use_count() > 1) {
    auto own = std::make_shared<std::vector<uint8_t>>();
    own->reserve(mBytes->capacity());
    own->assign(mBytes->begin(), mBytes->end());
    mBytes = std::move(own);
  }
  mFrozen = false;
  return *mBytes;
}
