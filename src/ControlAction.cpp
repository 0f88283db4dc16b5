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
  mLength = message.size();
  mBytes.insert(mBytes.end(), message.begin(), message.end());
  return true;
}
