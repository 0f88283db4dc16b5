#include "IParam.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Copies text into a fixed field of size bytes, cut to size - 1 characters, always terminated.
void CopyCut(char* field, size_t size, const char* text) {
  if (!text) text = "";
  size_t n = strnlen(text, size - 1);
  std::memcpy(field, text, n);
  field[n] = '\0';
}

// x to the power e; the linear shape 1, which nearly every parameter has, costs no pow call (the
// dump decoders set hundreds of parameters per dump).
inline double Shaped(double x, double e) { return e == 1.0 ? x : std::pow(x, e); }

}  // namespace

IParam::IParam()
    : mType(kTypeNone),
      mValue(0.0),
      mMin(0.0),
      mMax(1.0),
      mStep(1.0),
      mShape(1.0),
      mDefault(0.0),
      mExtra1(0),
      mExtra2(0),
      mDisplayPrecision(0),
      mNegateDisplay(false),
      mCanAutomate(true),
      mIsMeta(false),
      mControlAction(nullptr) {
  mName[0] = mLabel[0] = mParamGroup[0] = '\0';
}

IParam::~IParam() = default;

void IParam::SetNames(const char* name, const char* label, const char* group) {
  CopyCut(mName, sizeof(mName), name);
  CopyCut(mLabel, sizeof(mLabel), label);
  CopyCut(mParamGroup, sizeof(mParamGroup), group);
}

void IParam::InitBool(const char* name, bool defaultVal, const char* label, const char* group, int extra1,
                      int extra2) {
  if (mType == kTypeNone) mType = kTypeBool;
  SetNames(name, label, group);
  mExtra1 = extra1;
  mExtra2 = extra2;
  mValue = mDefault = defaultVal ? 1.0 : 0.0;
  mMin = 0.0;
  mMax = 1.0;
  mStep = 1.0;
  mDisplayPrecision = 0;
  SetDisplayText(0, "off");
  SetDisplayText(1, "on");
}

void IParam::InitEnum(const char* name, int defaultVal, int nEnums, const char* label, const char* group,
                      int extra1, int extra2) {
  if (mType == kTypeNone) mType = kTypeEnum;
  SetNames(name, label, group);
  mExtra1 = extra1;
  mExtra2 = extra2;
  mValue = mDefault = defaultVal;
  mMin = 0.0;
  mMax = std::max(1, nEnums - 1);
  mStep = 1.0;
  mDisplayPrecision = 0;
}

void IParam::InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                        const char* label, const char* group, int extra1, int extra2) {
  if (mType == kTypeNone) mType = kTypeDouble;
  SetNames(name, label, group);
  mExtra1 = extra1;
  mExtra2 = extra2;
  mValue = mDefault = defaultVal;
  mMin = minVal;
  mMax = std::max(maxVal, minVal + step);
  mStep = step;
  mDisplayPrecision = 0;
  for (double d = step; std::floor(d) != d && mDisplayPrecision < kMaxDisplayPrecision; d *= 10.0) {
    ++mDisplayPrecision;
  }
}

void IParam::SetDisplayText(int v, const char* text) {
  int count = GetNDisplayTexts();
  // Texts are added in value order, one at a time; anything else is outside the data model.
  if (v < 0 || v > count) return;
  std::shared_ptr<DisplayTextList> own;
  if (mTextsShared || !mDisplayTexts) {
    own = mDisplayTexts ? std::make_shared<DisplayTextList>(*mDisplayTexts) : std::make_shared<DisplayTextList>();
    mDisplayTexts = own;
    mTextsShared = false;
  } else {
    own = std::const_pointer_cast<DisplayTextList>(mDisplayTexts);  // this parameter's own list
  }
  if (v == count) {
    own->push_back(DisplayTextEntry());
    mMax = v;
  }
  DisplayTextEntry& e = (*own)[static_cast<size_t>(v)];
  e.mValue = v;
  CopyCut(e.mText, sizeof(e.mText), text);
}

void IParam::SetDisplayTexts(std::shared_ptr<const DisplayTextList> texts) {
  if (texts && !texts->empty()) mMax = static_cast<double>(texts->size() - 1);
  mDisplayTexts = std::move(texts);
  mTextsShared = mDisplayTexts != nullptr;
}

std::shared_ptr<const DisplayTextList> IParam::MakeDisplayTexts(const std::vector<std::string>& texts) {
  auto list = std::make_shared<DisplayTextList>(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    (*list)[i].mValue = static_cast<int>(i);
    CopyCut((*list)[i].mText, sizeof((*list)[i].mText), texts[i].c_str());
  }
  return list;
}

void IParam::SetNormalized(double normalized) {
  // A text parameter normalises to not-a-number; pushing that back must not make its stored value
  // (which the saved state carries) not-a-number too.
  if (!std::isfinite(normalized)) return;
  double v = mMin + (mMax - mMin) * Shaped(normalized, mShape);
  if (mType != kTypeDouble) v = mStep * std::floor(v / mStep + 0.5);
  v = std::min(v, mMax);
  // Only a change is written: pushing every value back to the controls (a restored state) then
  // leaves the values alone that a transfer job started by the restore is reading.
  if (v != mValue) mValue = v;
}

double IParam::GetNormalized(double value) const {
  // A range of one value (a list of one entry) has no width to divide by. A text parameter keeps
  // its not-a-number, so that every edit of it counts as a change.
  if (mType != kTypeText && !(mMax > mMin)) return 0.0;
  double v = value < mMin ? mMin : std::min(mMax, value);
  return Shaped((v - mMin) / (mMax - mMin), 1.0 / mShape);
}

void IParam::GetDisplayForHost(double value, bool normalized, char* out, bool withDisplayText) const {
  if (normalized) value = mMin + Shaped(value, mShape) * (mMax - mMin);

  if (withDisplayText && std::isfinite(value) && value > INT_MIN && value < INT_MAX) {
    const char* text = GetDisplayText(static_cast<int>(value));
    if (text[0]) {
      CopyCut(out, kDisplaySize, text);
      return;
    }
  }

  if (mNegateDisplay) value = -value;

  if (mDisplayPrecision > 0) {
    std::snprintf(out, kDisplaySize, "%.*f", std::min(mDisplayPrecision, int(kMaxDisplayPrecision)), value);
  } else {
    // Truncated to an integer; values beyond the int range are held at its ends.
    int i = 0;
    if (std::isnan(value)) i = 0;
    else if (value >= static_cast<double>(INT_MAX)) i = INT_MAX;
    else if (value <= static_cast<double>(INT_MIN)) i = INT_MIN;
    else i = static_cast<int>(value);
    std::snprintf(out, kDisplaySize, "%d", i);
  }
}

const char* IParam::GetDisplayText(int v) const {
  if (!mDisplayTexts) return "";
  for (const DisplayTextEntry& e : *mDisplayTexts) {
    if (e.mValue == v) return e.mText;
  }
  return "";
}

bool IParam::MapDisplayText(const char* text, int* v) const {
  if (!text || !mDisplayTexts) return false;
  for (const DisplayTextEntry& e : *mDisplayTexts) {
    if (std::strcmp(e.mText, text) == 0) {
      *v = e.mValue;
      return true;
    }
  }
  return false;
}

const char* IParam::GetLabelForHost() const {
  if (std::isfinite(mValue) && mValue > INT_MIN && mValue < INT_MAX) {
    if (GetDisplayText(static_cast<int>(mValue))[0]) return "";
  }
  return mLabel;
}
