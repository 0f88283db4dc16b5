#include "ControlAction.h"

SysExTemplate SysExMessageList::message(size_t v) const {
  const uint8_t* bytes = data(v);
  if (!bytes) return {};
  return SysExTemplate(bytes, bytes + mLength);
}

bool SysExMessageList::append(const SysExTemplate& message) {
  if (message.empty() || (mLength != 0 && message.size() != mLength)) return false;
  for (int b : message)
    if (b < 0 || b > 255) return false;
  std::vector<uint8_t>& bytes = writable();
  mLength = message.size();
  bytes.insert(bytes.end(), message.begin(), message.end());
  return true;
}

std::vector<uint8_t>& SysExMessageList::writable() {
  if (!mBytes) {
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
