#pragma once
// A named group of controls and sub-layers with an integer id: a tab page, the variant of a section
// that depends on a mode switch, one arpeggiator step, a menu's click zone, an overlay. A layer
// shows only the sub-layer whose id equals its selected id; graying works the same way, and
// showMultiLayers selects one sub-layer of a fixed range of ids.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "IGraphicsStructs.h"

class IControl;
class IGraphics;
class ControlLayer;

// A list of control or layer pointers that behaves like std::vector, but counts every change of
// its membership in one process-wide generation. The GUI keeps an index from parameters to their
// controls and rebuilds it when the generation moved, so code may keep appending to the lists
// directly (layer->mControls.push_back(c)). Replacing an element in place (list[i] = c) is not
// counted: take the element out and insert the new one instead.
class ControlTreeGeneration {
 public:
  static uint64_t Current() { return sGeneration.load(std::memory_order_acquire); }
  static void Bump() { sGeneration.fetch_add(1, std::memory_order_acq_rel); }

 private:
  static std::atomic<uint64_t> sGeneration;
};

template <typename T>
class TrackedPtrList : public std::vector<T*> {
  using Base = std::vector<T*>;

 public:
  using typename Base::const_iterator;
  using typename Base::iterator;
  using Base::Base;

  void push_back(T* p) { Base::push_back(p); ControlTreeGeneration::Bump(); }
  void emplace_back(T* p) { Base::push_back(p); ControlTreeGeneration::Bump(); }
  void pop_back() { Base::pop_back(); ControlTreeGeneration::Bump(); }
  iterator insert(const_iterator pos, T* p) { auto it = Base::insert(pos, p); ControlTreeGeneration::Bump(); return it; }
  iterator erase(const_iterator pos) { auto it = Base::erase(pos); ControlTreeGeneration::Bump(); return it; }
  iterator erase(const_iterator a, const_iterator b) { auto it = Base::erase(a, b); ControlTreeGeneration::Bump(); return it; }
  void clear() { Base::clear(); ControlTreeGeneration::Bump(); }
  void resize(size_t n) { Base::resize(n); ControlTreeGeneration::Bump(); }
};

using ControlList = TrackedPtrList<IControl>;
using LayerList = TrackedPtrList<ControlLayer>;

class ControlLayer {
 public:
  // Not visible, no controls, no sub-layers, selected id 0, ignore-hidden off.
  ControlLayer(int id, std::string name);
  // Deletes its controls last to first, then its sub-layers last to first.
  ~ControlLayer();
  ControlLayer(const ControlLayer&) = delete;
  ControlLayer& operator=(const ControlLayer&) = delete;

  // Hiding hides every control and every sub-layer; showing shows the controls and only the
  // sub-layers whose id equals mSelectedId (the others keep their state).
  void Hide(bool hide);
  // Graying grays every control and every sub-layer; ungraying ungrays the controls and only the
  // sub-layers whose id equals mSelectedId.
  void GrayOut(bool gray);
  // Selects zone; for a zone from 10 to 152 grays or ungrays the sub-layers with that id.
  void GrayOutCustomZone(bool gray, int zone);
  // Selects selected; for a selected id from 120 to 152 grays every sub-layer with
  // length < id <= 152. The first argument is not used: it never ungrays.
  void GrayOutUserArp(bool gray, int selected, int length);
  // Selects S and shows the sub-layer S while hiding the others of S's range (see the table in
  // ControlLayer.cpp); for S from 120 to 298 the whole range is shown.
  void showMultiLayers(int selected);

  // Every control of this layer and its sub-layers gets SetDirty(false).
  void setControlsDirty();
  // mIgnoreHidden of this layer and every sub-layer, and the ignore-hidden flag of the first
  // control of each of them.
  void setIgnoreHiddenWhenUpdatingScreen(bool ignore);

  // The layer's share of the GUI's dirty collection, drawing, hit-testing and value pushing. Only
  // a layer that is shown, with every layer above it, is on screen: Draw draws the visible controls
  // of such layers within r (none for a null r) and leaves every control of its tree clean.
  bool isDirty(IRECT* r);
  void Draw(IGraphics* graphics, IRECT* r);
  IControl* isHit(int x, int y);
  void SetParameterFromPlug(int paramIdx, double value, bool normalized);
  IControl* getControlFromParam(int paramIdx);

  bool IsVisible() const { return mVisible; }
  int GetId() const { return mId; }
  const std::string& GetName() const { return mName; }

  int mId;
  std::atomic<bool> mVisible{false};  // set by Hide on any thread, read by drawing and hit-testing
  ControlList mControls;   // owned, in the order added
  LayerList mSubLayers;    // owned, in the order added
  std::string mName;
  int mSelectedId = 0;
  bool mIgnoreHidden = false;
};
