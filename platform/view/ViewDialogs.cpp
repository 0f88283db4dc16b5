/*
 * Alerts and file panels ask the view responder for the answer, then check it. A button index
 * outside the list becomes -1, and an empty chosen path counts as cancel.
 */
#include "ViewDialogs.h"

#include "ViewResponder.h"

namespace platform {

int Alert::RunModal() const {
  int b = GetViewResponder().RunAlert(*this);
  return (b >= 0 && b < static_cast<int>(buttons.size())) ? b : -1;
}

bool FilePanel::RunModal(std::string* path) const {
  std::string chosen;
  if (!GetViewResponder().RunFilePanel(*this, &chosen) || chosen.empty()) return false;
  if (path) *path = chosen;
  return true;
}

}  // namespace platform
