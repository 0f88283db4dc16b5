#include "ShippedPanel.h"

#include <gtest/gtest.h>

namespace shipped {

namespace {

// Owns the shared editor: it goes when the last test has run, before the program's own objects.
class SharedEditorOwner : public testing::Environment {
 public:
  void TearDown() override { editor.reset(); }
  std::unique_ptr<Editor> editor;
};

SharedEditorOwner* const gOwner =
    static_cast<SharedEditorOwner*>(testing::AddGlobalTestEnvironment(new SharedEditorOwner));

}  // namespace

Editor& SharedEditor() {
  if (!gOwner->editor)
    gOwner->editor = std::make_unique<Editor>();
  else
    gOwner->editor->Reset();
  return *gOwner->editor;
}

}  // namespace shipped
