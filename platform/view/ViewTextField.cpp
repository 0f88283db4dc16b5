/*
 * A text field retains its formatter and offers typing one character at a time through it,
 * backspace, and ending the edit through the delegate.
 */
#include "ViewTextField.h"

namespace platform {

TextField::~TextField() {
  if (mFormatter) mFormatter->Release();
}

void TextField::SetFormatter(Formatter* f) {
  if (f) f->Retain();
  if (mFormatter) mFormatter->Release();
  mFormatter = f;
}

int TextField::TypeText(const std::string& text) {
  int taken = 0;
  size_t i = 0;
  while (i < text.size()) {
    size_t n = 1;
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length, so "é" (0xC3 0xA9) is tried as one two-byte
    // character. A refused character is skipped and the ones after it are still tried.
    if (c >= 0xF0) n = 4;
    else if (c >= 0xE0) n = 3;
    else if (c >= 0xC0) n = 2;
    std::string candidate = mText + text.substr(i, n);
    if (!mFormatter || mFormatter->IsPartialStringValid(candidate)) {
      mText = candidate;
      ++taken;
    }
    i += n;
  }
  return taken;
}

void TextField::DeleteBackward() {
  if (mText.empty()) return;
  size_t i = mText.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(mText[i]) & 0xC0) == 0x80) --i;
  mText.erase(i);
}

void TextField::EndEditing() {
  Retain();  // the delegate usually removes the field
  if (mDelegate) mDelegate->TextDidEndEditing(this);
  Release();
}

}  // namespace platform
