#pragma once
// A single-line text field of the view toolkit stand-in. Typing goes through the field's formatter,
// which may refuse an edit; ending the edit (Return, or the field losing focus) tells the delegate.
#include <string>

#include "ViewKit.h"

namespace platform {

// Decides whether a partly typed text may stand.
class Formatter : public Object {
 public:
  virtual bool IsPartialStringValid(const std::string& text) = 0;
};

class TextField;

class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  virtual void TextDidEndEditing(TextField* field) = 0;
};

enum class TextAlignment { kLeft, kCenter, kRight };

struct RGBA {
  double r = 0, g = 0, b = 0, a = 1;
};

class TextField : public View {
 public:
  explicit TextField(const Rect& frame) : View(frame) {}

  const std::string& StringValue() const { return mText; }
  void SetStringValue(const std::string& text) { mText = text; }
  void SetFont(const std::string& name, double size) { mFontName = name; mFontSize = size; }
  const std::string& FontName() const { return mFontName; }
  double FontSize() const { return mFontSize; }
  void SetAlignment(TextAlignment a) { mAlign = a; }
  TextAlignment Alignment() const { return mAlign; }
  void SetTextColor(const RGBA& c) { mTextColor = c; }
  void SetBackgroundColor(const RGBA& c) { mBackColor = c; }
  const RGBA& TextColor() const { return mTextColor; }
  const RGBA& BackgroundColor() const { return mBackColor; }
  void SetBordered(bool on) { mBordered = on; }
  bool IsBordered() const { return mBordered; }
  void SetAllowsRichText(bool on) { mRichText = on; }
  bool AllowsRichText() const { return mRichText; }
  void SetTruncatesLines(bool on) { mTruncates = on; }
  bool TruncatesLines() const { return mTruncates; }
  void SetFocusRing(bool on) { mFocusRing = on; }
  bool HasFocusRing() const { return mFocusRing; }
  // The formatter is retained.
  void SetFormatter(Formatter* f);
  Formatter* GetFormatter() const { return mFormatter; }
  void SetDelegate(TextFieldDelegate* d) { mDelegate = d; }
  TextFieldDelegate* Delegate() const { return mDelegate; }
  bool AcceptsFirstResponder() override { return true; }
  // Losing the focus ends the edit.
  void ResignFirstResponder() override { EndEditing(); }

  // The user types: one character at a time (UTF-8 sequences stay whole); each is appended only
  // when the formatter accepts the resulting text. Returns how many characters were taken.
  int TypeText(const std::string& text);
  // Backspace removes the last character.
  void DeleteBackward();
  // Return, or the field losing focus: the delegate is told.
  void EndEditing();

 protected:
  ~TextField() override;

 private:
  std::string mText, mFontName;
  double mFontSize = 12;
  TextAlignment mAlign = TextAlignment::kLeft;
  RGBA mTextColor, mBackColor;
  bool mBordered = true, mRichText = true, mTruncates = false, mFocusRing = true;
  Formatter* mFormatter = nullptr;
  TextFieldDelegate* mDelegate = nullptr;
};

}  // namespace platform
