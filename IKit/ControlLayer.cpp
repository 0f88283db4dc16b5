#include "ControlLayer.h"

#include "IControl.h"

std::atomic<uint64_t> ControlTreeGeneration::sGeneration{0};

ControlLayer::ControlLayer(int id, std::string name) : mId(id), mName(std::move(name)) {}

ControlLayer::~ControlLayer() {
  for (auto it = mControls.rbegin(); it != mControls.rend(); ++it) delete *it;
  for (auto it = mSubLayers.rbegin(); it != mSubLayers.rend(); ++it) delete *it;
  mControls.clear();
  mSubLayers.clear();
}

// Every control of the layer's tree ends dirty: the ones it hides or shows through their own Hide,
// the sub-layers it leaves as they are through setControlsDirty. Each control is visited once.
void ControlLayer::Hide(bool hide) {
  mVisible = !hide;
  for (IControl* c : mControls) c->Hide(hide);
  for (ControlLayer* l : mSubLayers) {
    if (hide || l->mId == mSelectedId) {
      l->Hide(hide);
    } else {
      l->setControlsDirty();
    }
  }
}

void ControlLayer::GrayOut(bool gray) {
  for (IControl* c : mControls) c->GrayOut(gray);
  for (ControlLayer* l : mSubLayers)
    if (gray || l->mId == mSelectedId) l->GrayOut(gray);
}

void ControlLayer::GrayOutCustomZone(bool gray, int zone) {
  mSelectedId = zone;
  if (zone < 10 || zone > 152) return;
  for (ControlLayer* l : mSubLayers)
    if (l->mId == zone) l->GrayOut(gray);
}

void ControlLayer::GrayOutUserArp(bool /*gray*/, int selected, int length) {
  mSelectedId = selected;
  if (selected < 120 || selected > 152) return;
  for (ControlLayer* l : mSubLayers)
    if (l->mId > length && l->mId <= 152) l->GrayOut(true);
}

namespace {

// The sub-layer ids that showMultiLayers(s) shows or hides. Ids below 10 are shared by every range
// but the ones that only select. Each row: the range of s, then up to three ranges of ids besides
// the shared ones (first > last marks an unused range), and whether the ids below 10 take part.
struct MultiLayerRange {
  int sFirst, sLast;
  bool shared;  // ids below 10
  int ranges[3][2];
};

const MultiLayerRange kMultiLayerRanges[] = {
    {10, 19, true, {{10, 19}, {70, 299}, {1, 0}}},  // with the shared ids: every b <= 19
    {20, 29, true, {{20, 29}, {120, 299}, {1, 0}}},
    {30, 39, true, {{30, 39}, {120, 299}, {1, 0}}},
    {40, 49, true, {{40, 49}, {120, 299}, {1, 0}}},
    {50, 59, true, {{50, 59}, {120, 299}, {1, 0}}},
    {60, 69, true, {{60, 69}, {120, 299}, {1, 0}}},
    {70, 79, true, {{70, 79}, {120, 299}, {1, 0}}},
    {80, 89, true, {{80, 89}, {120, 299}, {1, 0}}},
    {90, 99, true, {{90, 99}, {120, 299}, {1, 0}}},
    {100, 108, true, {{100, 109}, {120, 299}, {1, 0}}},
    {110, 118, true, {{110, 119}, {1, 0}, {1, 0}}},
    {120, 298, true, {{120, 299}, {1, 0}, {1, 0}}},
    {300, 2147483647, true, {{300, 2147483647}, {1, 0}, {1, 0}}},
};

const MultiLayerRange* RangeFor(int s) {
  for (const MultiLayerRange& r : kMultiLayerRanges)
    if (s >= r.sFirst && s <= r.sLast) return &r;
  return nullptr;  // below 10, 109, 119, 299: only the selected id changes
}

bool InRange(const MultiLayerRange& r, int b) {
  // The 10 group reaches down over all ids below 10 (negative ones included).
  if (r.shared && b < 10) return true;
  for (const auto& span : r.ranges)
    if (b >= span[0] && b <= span[1]) return true;
  return false;
}

}  // namespace

void ControlLayer::showMultiLayers(int selected) {
  mSelectedId = selected;
  const MultiLayerRange* range = RangeFor(selected);
  if (!range) return;
  const bool showAll = selected >= 120 && selected <= 298;
  for (ControlLayer* l : mSubLayers)
    if (InRange(*range, l->mId)) l->Hide(showAll ? false : l->mId != selected);
}

void ControlLayer::setControlsDirty() {
  for (IControl* c : mControls) c->SetDirty(false);
  for (ControlLayer* l : mSubLayers) l->setControlsDirty();
}

void ControlLayer::setIgnoreHiddenWhenUpdatingScreen(bool ignore) {
  mIgnoreHidden = ignore;
  if (!mControls.empty()) mControls.front()->mIgnoreHidden = ignore;
  for (ControlLayer* l : mSubLayers) l->setIgnoreHiddenWhenUpdatingScreen(ignore);
}

bool ControlLayer::isDirty(IRECT* r) {
  if (!mVisible && !mIgnoreHidden) return false;
  bool dirty = false;
  for (IControl* c : mControls) {
    if (c->mHidden && !c->mIgnoreHidden) continue;
    if (!c->IsDirty()) continue;
    *r = r->Union(&c->mRECT);
    dirty = true;
  }
  for (ControlLayer* l : mSubLayers)
    if (l->isDirty(r)) dirty = true;
  return dirty;
}

// A hidden layer's tree is not on screen, whatever its sub-layers were told: nothing of it is drawn,
// as nothing of it takes clicks. Its controls are cleaned all the same (no area: nothing drawn).
void ControlLayer::Draw(IGraphics* graphics, IRECT* r) {
  for (IControl* c : mControls) {
    if (mVisible && !c->mHidden && r && r->Intersects(&c->mRECT)) c->Draw(graphics);
    c->SetClean();
  }
  for (ControlLayer* l : mSubLayers) l->Draw(graphics, mVisible ? r : nullptr);
}

IControl* ControlLayer::isHit(int x, int y) {
  if (!mVisible) return nullptr;
  for (auto it = mSubLayers.rbegin(); it != mSubLayers.rend(); ++it)
    if (IControl* c = (*it)->isHit(x, y)) return c;
  for (auto it = mControls.rbegin(); it != mControls.rend(); ++it)
    if (!(*it)->mHidden && (*it)->IsHit(x, y)) return *it;
  return nullptr;
}

void ControlLayer::SetParameterFromPlug(int paramIdx, double value, bool normalized) {
  for (IControl* c : mControls) {
    if (c->mParamIdx == paramIdx) c->SetValueFromPlug(value);
    const int aux = c->AuxParamIdx(paramIdx);
    if (aux >= 0) c->SetAuxParamValueFromPlug(aux, value);
  }
  for (ControlLayer* l : mSubLayers) l->SetParameterFromPlug(paramIdx, value, normalized);
}

IControl* ControlLayer::getControlFromParam(int paramIdx) {
  if (!mVisible) return nullptr;
  for (auto it = mSubLayers.rbegin(); it != mSubLayers.rend(); ++it)
    if (IControl* c = (*it)->getControlFromParam(paramIdx)) return c;
  for (auto it = mControls.rbegin(); it != mControls.rend(); ++it)
    if ((*it)->mParamIdx == paramIdx) return *it;
  return nullptr;
}
