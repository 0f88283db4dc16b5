#pragma once
// One plug-in parameter: a typed value with a range, a step, a normalisation to 0..1, a default,
// a display precision, a name, a unit label, a group and a list of display texts. Controls edit it
// through the normalised value; the plug-in reads and writes mValue directly. No lock of its own.
#include <memory>
#include <string>
#include <vector>

struct ControlAction;

// The text shown for one integer value.
struct DisplayTextEntry {
  enum { kTextSize = 56 };  // at most 55 characters
  int mValue;
  char mText[kTextSize];
};
using DisplayTextList = std::vector<DisplayTextEntry>;

class IParam {
 public:
  enum EParamType { kTypeNone = 0, kTypeBool = 1, kTypeInt = 2, kTypeEnum = 3, kTypeDouble = 4, kTypeText = 5 };
  enum { kNameSize = 55 };            // name, label and group: at most 54 characters
  enum { kDisplaySize = 56 };         // a display text or a formatted value: at most 55 characters
  enum { kMaxDisplayPrecision = 6 };

  IParam();
  ~IParam();
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  // Set-up. Each keeps a type that is already set, so InitText before or after yields a text
  // parameter. Longer names and texts are cut to their fields.
  void InitBool(const char* name, bool defaultVal, const char* label = "", const char* group = "",
                int extra1 = 0, int extra2 = 0);
  void InitEnum(const char* name, int defaultVal, int nEnums, const char* label = "", const char* group = "",
                int extra1 = 0, int extra2 = 0);
  void InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                  const char* label = "", const char* group = "", int extra1 = 0, int extra2 = 0);
  void InitText() { mType = kTypeText; }

  // Sets the text of integer value v. v equal to the number of texts appends one and makes v the
  // maximum; v below it replaces that text; any other v does nothing.
  void SetDisplayText(int v, const char* text);
  void ResetDisplayTexts() {
    mDisplayTexts.reset();
    mTextsShared = false;
  }
  // Replaces the texts by a list made with MakeDisplayTexts, shared with the other parameters that
  // show the same list; afterwards exactly as if its texts had been set one by one in value order
  // (the maximum becomes its last value; an empty list leaves the maximum). A later SetDisplayText
  // changes a copy of this parameter's own. None is taken as an empty list.
  void SetDisplayTexts(std::shared_ptr<const DisplayTextList> texts);
  // The list of texts[i] for value i, each cut as SetDisplayText cuts it.
  static std::shared_ptr<const DisplayTextList> MakeDisplayTexts(const std::vector<std::string>& texts);

  // Normalisation. A range of one value normalises to 0 (a text parameter to not-a-number);
  // SetNormalized of a value that is not finite keeps the value.
  void SetNormalized(double normalized);
  double GetNormalized() const { return GetNormalized(mValue); }
  double GetNormalized(double value) const;

  // Texts. out must hold kDisplaySize bytes; the text is always cut to fit.
  void GetDisplayForHost(double value, bool normalized, char* out, bool withDisplayText = true) const;
  void GetDisplayForHost(char* out, bool withDisplayText = true) const {
    GetDisplayForHost(mValue, false, out, withDisplayText);
  }
  // The text of the first display text with value v, or "".
  const char* GetDisplayText(int v) const;
  int GetNDisplayTexts() const { return mDisplayTexts ? static_cast<int>(mDisplayTexts->size()) : 0; }
  // Exact, case-sensitive; writes the value of the first matching text to *v.
  bool MapDisplayText(const char* text, int* v) const;
  const char* GetNameForHost() const { return mName; }
  const char* GetParamGroupForHost() const { return mParamGroup; }
  // "" when the integer part of the current value has a non-empty display text, else the label.
  const char* GetLabelForHost() const;
  void GetBounds(double* minVal, double* maxVal) const {
    *minVal = mMin;
    *maxVal = mMax;
  }

  // Plain value helpers for the plug-in's own code.
  double Value() const { return mValue; }
  int Int() const { return static_cast<int>(mValue); }
  bool Bool() const { return mValue >= 0.5; }
  void Set(double value) { mValue = value; }
  int Type() const { return mType; }

  int mType;
  double mValue;
  double mMin;
  double mMax;
  double mStep;
  double mShape;
  double mDefault;
  int mExtra1, mExtra2;
  int mDisplayPrecision;
  char mName[kNameSize];
  char mLabel[kNameSize];
  char mParamGroup[kNameSize];
  bool mNegateDisplay;
  bool mCanAutomate;
  bool mIsMeta;
  ControlAction* mControlAction;                // the MIDI binding; not owned

 private:
  // The entry for value v at position v; none while there are no texts. Shared (and then never
  // written) when it came from SetDisplayTexts.
  std::shared_ptr<const DisplayTextList> mDisplayTexts;
  bool mTextsShared = false;

  void SetNames(const char* name, const char* label, const char* group);
};
