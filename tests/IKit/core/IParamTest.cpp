/*
 * Checks how IParam maps between normalised 0..1 values and plain values, what its Init forms set
 * for range, type, precision and texts, how display texts set the range, and how values and labels
 * are formatted for the host within fixed-size buffers. The SetNormalized cases are table driven:
 * MakeParam builds each parameter from a NormCase row through the matching Init call, or by
 * writing fields directly for the int type. The other tests call Init methods in varying orders
 * and read public fields such as mValue, mMax and mDisplayPrecision.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <cstring>
#include <string>

#include "IParam.h"

namespace {

// One row per SetNormalized case: the range and step used to build the parameter, the normalised
// input, and the mValue expected afterwards.
struct NormCase {
  const char* what;
  int type;  // IParam::EParamType
  double min, max, step;
  double normalized;
  double expected;
};

IParam* MakeParam(IParam& p, const NormCase& c) {
  switch (c.type) {
    case IParam::kTypeEnum:
      // InitEnum is given max + 1 entries so that the range is 0..max.
      p.InitEnum("e", 0, static_cast<int>(c.max) + 1);
      break;
    case IParam::kTypeBool:
      p.InitBool("b", false);
      break;
    case IParam::kTypeInt:  // built by hand: nothing in the product initialises an int parameter
      p.mType = IParam::kTypeInt;
      p.mMin = c.min;
      p.mMax = c.max;
      p.mStep = c.step;
      break;
    default:
      p.InitDouble("d", 0.0, c.min, c.max, c.step);
  }
  return &p;
}

TEST(IParamTest, SetNormalizedRoundsSteppedTypesAndLimitsToMaximum) {
  // Worked cases: 0.6 × 4 = 2.4 gives 2, and 0.625 × 4 = 2.5 gives 3. For the int type, -10 + 0.6
  // × 20 = 2 lies nearer the step 0 than 5, while 0.65 gives 3, which goes to 5. For the double
  // type, 0.33 × 10 = 3.3 is kept unrounded, 1.5 is held at 10, and -0.2 gives -2 without
  // clamping.
  const NormCase cases[] = {
      {"enum 0..4 rounds 2.4 down", IParam::kTypeEnum, 0, 4, 1, 0.6, 2.0},
      {"enum 0..4 rounds halves up", IParam::kTypeEnum, 0, 4, 1, 0.625, 3.0},
      {"enum above 1 gives the maximum", IParam::kTypeEnum, 0, 4, 1, 1.5, 4.0},
      {"int -10..10 step 5", IParam::kTypeInt, -10, 10, 5, 0.6, 0.0},
      {"int -10..10 step 5 upper half", IParam::kTypeInt, -10, 10, 5, 0.65, 5.0},
      {"bool below half", IParam::kTypeBool, 0, 1, 1, 0.49, 0.0},
      {"bool at half", IParam::kTypeBool, 0, 1, 1, 0.5, 1.0},
      {"double is not rounded", IParam::kTypeDouble, 0, 10, 0.5, 0.6, 6.0},
      {"double keeps fractions", IParam::kTypeDouble, 0, 10, 0.5, 0.33, 3.3},
      {"double above 1 gives the maximum", IParam::kTypeDouble, 0, 10, 0.5, 1.5, 10.0},
      {"double below 0 is not clamped", IParam::kTypeDouble, 0, 10, 0.5, -0.2, -2.0},
  };
  for (const NormCase& c : cases) {
    IParam p;
    MakeParam(p, c)->SetNormalized(c.normalized);
    // The tolerance allows for 0.33 × 10 not being exact in binary.
    EXPECT_NEAR(p.mValue, c.expected, 1e-9) << c.what;
  }
}

TEST(IParamTest, GetNormalizedClampsIntoRange) {
  IParam p;
  p.InitDouble("d", 0.0, 0.0, 10.0, 0.5);
  // 2.5 / 10 = 0.25, while 12 and -3 are held to 1 and 0.
  EXPECT_DOUBLE_EQ(p.GetNormalized(2.5), 0.25);
  EXPECT_DOUBLE_EQ(p.GetNormalized(12.0), 1.0);
  EXPECT_DOUBLE_EQ(p.GetNormalized(-3.0), 0.0);
  // A text parameter has no range: its normalised value is not a number.
  IParam t;
  t.InitEnum("name", 0, 1);
  t.InitText();
  t.SetDisplayText(0, "Init");
  EXPECT_TRUE(std::isnan(t.GetNormalized()));
}

TEST(IParamTest, ARangeOfOneValueNormalisesToZeroAndNotANumberIsNotStored) {
  IParam e;
  e.InitEnum("list", 0, 1);
  e.ResetDisplayTexts();
  e.SetDisplayText(0, "only bank");
  // With a single display text the range collapses to min equal to max. The normalised value is
  // then 0 rather than a division by zero.
  ASSERT_EQ(e.mMax, e.mMin);
  EXPECT_EQ(e.GetNormalized(), 0.0);
  IParam t;
  t.InitEnum("name", 0, 1);
  t.InitText();
  t.ResetDisplayTexts();
  t.SetDisplayText(0, "Init");
  // For a text parameter GetNormalized is not a number, as the previous test shows. SetNormalized
  // must leave mValue at 0 for that value, and for infinity too.
  t.SetNormalized(t.GetNormalized(0.0));  // a redraw pushes a text parameter's value back
  EXPECT_EQ(t.mValue, 0.0);
  t.SetNormalized(std::numeric_limits<double>::infinity());
  EXPECT_EQ(t.mValue, 0.0);
}

TEST(IParamTest, InitFormsSetRangeTypeAndTexts) {
  IParam b;
  // The arguments are name, default, label and group. The bool gets a 0..1 range and the display
  // texts "off" and "on".
  b.InitBool("Arp", true, "", "Part 1");
  EXPECT_EQ(b.mType, IParam::kTypeBool);
  EXPECT_DOUBLE_EQ(b.mValue, 1.0);
  EXPECT_DOUBLE_EQ(b.mMax, 1.0);
  EXPECT_STREQ(b.GetDisplayText(0), "off");
  EXPECT_STREQ(b.GetDisplayText(1), "on");
  EXPECT_STREQ(b.mParamGroup, "Part 1");

  // An enum built with 0 or 1 entries still gets a maximum of 1.
  for (int count : {0, 1}) {
    IParam e;
    e.InitEnum("e", 0, count);
    EXPECT_DOUBLE_EQ(e.mMax, 1.0) << count;
  }

  IParam d;
  // When min equals max, the maximum is widened by one step to 0.5, and a step of 0.5 gives one
  // decimal of precision.
  d.InitDouble("d", 0.0, 0.0, 0.0, 0.5);
  EXPECT_DOUBLE_EQ(d.mMax, 0.5);
  EXPECT_EQ(d.mDisplayPrecision, 1);

  // The precision counts the step's decimals: 0.25 gives 2 and 0.001 gives 3. A third has no
  // finite decimal form and gives 6.
  const std::pair<double, int> precisions[] = {{1.0, 0}, {0.5, 1}, {0.25, 2}, {0.1, 1}, {0.001, 3}, {1.0 / 3.0, 6}};
  for (const auto& pr : precisions) {
    IParam q;
    q.InitDouble("q", 0.0, 0.0, 10.0, pr.first);
    EXPECT_EQ(q.mDisplayPrecision, pr.second) << pr.first;
  }

  // InitText before or after InitEnum gives a text parameter.
  IParam t1, t2;
  t1.InitEnum("t", 0, 1);
  t1.InitText();
  t2.InitText();
  t2.InitEnum("t", 0, 1);
  EXPECT_EQ(t1.mType, IParam::kTypeText);
  EXPECT_EQ(t2.mType, IParam::kTypeText);
}

TEST(IParamTest, DisplayTextsGrowInOrderAndSetTheMaximum) {
  IParam e;
  e.InitEnum("Mode", 0, 8);
  e.SetDisplayText(0, "Saw");
  e.SetDisplayText(1, "Pulse");
  e.SetDisplayText(2, "Wave");
  EXPECT_DOUBLE_EQ(e.mMax, 2.0);  // the texts decide the range, not the count given to InitEnum
  e.SetDisplayText(1, "Square");  // replacing leaves the range alone
  EXPECT_DOUBLE_EQ(e.mMax, 2.0);
  EXPECT_STREQ(e.GetDisplayText(1), "Square");
  // An index past the last text gives an empty string.
  EXPECT_STREQ(e.GetDisplayText(7), "");

  // A value more than one past the end, or a negative one, is outside the data model: nothing happens.
  e.SetDisplayText(5, "Far");
  e.SetDisplayText(-1, "Neg");
  // Only indices 0, 1 and 2 exist, so the count stays at 3.
  EXPECT_EQ(e.GetNDisplayTexts(), 3);
  EXPECT_DOUBLE_EQ(e.mMax, 2.0);

  int v = -7;
  // MapDisplayText matches exactly and by case. It writes the index only when it finds a match,
  // which is why "wave" leaves v at -7.
  EXPECT_TRUE(e.MapDisplayText("Wave", &v));
  EXPECT_EQ(v, 2);
  v = -7;
  EXPECT_FALSE(e.MapDisplayText("wave", &v));
  EXPECT_EQ(v, -7);

  e.ResetDisplayTexts();
  e.SetDisplayText(0, "Only");
  // After a reset, the new texts alone decide the range, so one text gives a maximum of 0.
  EXPECT_DOUBLE_EQ(e.mMax, 0.0);
}

TEST(IParamTest, LongNamesAndTextsAreCutToTheirFields) {
  // MIDI port names from ALSA or JACK reach display texts and can exceed 55 characters.
  const std::string longName(200, 'x');
  IParam p;
  p.InitEnum(longName.c_str(), 0, 1, longName.c_str(), longName.c_str());
  // Name, label and group each keep 54 characters, while a display text keeps 55, the kDisplaySize
  // of 56 less its terminator.
  EXPECT_EQ(std::strlen(p.mName), 54u);
  EXPECT_EQ(std::strlen(p.mLabel), 54u);
  EXPECT_EQ(std::strlen(p.mParamGroup), 54u);
  p.SetDisplayText(0, longName.c_str());
  EXPECT_EQ(std::string(p.GetDisplayText(0)), longName.substr(0, 55));

  char out[IParam::kDisplaySize + 8];
  std::memset(out, '#', sizeof(out));
  // The last argument asks for the display text instead of the number.
  p.GetDisplayForHost(0.0, false, out, true);
  EXPECT_EQ(std::strlen(out), 55u);
  EXPECT_EQ(out[IParam::kDisplaySize], '#');  // nothing written past the 56-byte text
}

TEST(IParamTest, DisplayForHostFormatsWithinTheBuffer) {
  char out[IParam::kDisplaySize + 8];

  IParam d;
  d.InitDouble("d", 0.0, -10.0, 10.0, 0.01);
  // A step of 0.01 gives two decimals.
  d.GetDisplayForHost(2.5, false, out);
  EXPECT_STREQ(out, "2.50");
  // mNegateDisplay flips only the sign that is shown, not the stored value.
  d.mNegateDisplay = true;
  d.GetDisplayForHost(2.5, false, out);
  EXPECT_STREQ(out, "-2.50");
  d.mNegateDisplay = false;
  d.GetDisplayForHost(0.75, true, out);  // normalised: -10 + 0.75 x 20
  EXPECT_STREQ(out, "5.00");

  IParam i;
  i.InitDouble("i", 0.0, 0.0, 10.0, 1.0);
  // With a step of 1.0 there are no decimals, and 3.9 prints as 3, not 4.
  i.GetDisplayForHost(3.9, false, out);
  EXPECT_STREQ(out, "3");

  IParam b;
  b.InitBool("b", true);
  b.GetDisplayForHost(1.0, false, out, true);
  EXPECT_STREQ(out, "on");
  // Without display texts, the bool prints its number with no decimals.
  b.GetDisplayForHost(1.0, false, out, false);
  EXPECT_STREQ(out, "1");

  // A huge value in fixed-point notation would run to hundreds of characters.
  std::memset(out, '#', sizeof(out));
  // Fixed-point 1e300 needs over 300 characters and is cut to 55.
  d.GetDisplayForHost(1e300, false, out);
  EXPECT_EQ(std::strlen(out), 55u);
  EXPECT_EQ(out[IParam::kDisplaySize], '#');
}

TEST(IParamTest, LabelIsHiddenWhereTheValueHasAText) {
  IParam b;
  // The bool has display texts, so its label "sw" is not reported. The double has none, so "ms" is
  // kept.
  b.InitBool("b", false, "sw");
  EXPECT_STREQ(b.GetLabelForHost(), "");
  IParam d;
  d.InitDouble("d", 0.0, 0.0, 10.0, 1.0, "ms");
  EXPECT_STREQ(d.GetLabelForHost(), "ms");
}

}  // namespace
