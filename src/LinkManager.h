#pragma once
// Parameter links: a change of one parameter also sets and sends a linked parameter while the link's
// switch parameter is on. The link comes from the panel description (ControlAction::mLink), or from
// one of 21 fixed pairings of the filter, LFO, envelope-follower and vocoder sections, which take
// over while their section's link switch is on.
#include "ControlAction.h"

class Ravazed;

class LinkManager {
 public:
  // Called by the two parameter-change handlers right before the changed parameter's own control
  // action. idx is the changed parameter and rawValue its value; value is not used. Nothing
  // happens without a link, while the link's switch is 0, or when the linked parameter has no
  // control action. Otherwise the linked parameter takes rawValue (limited to its range), its
  // message is sent under the usual send rule and its controls show the changed parameter's
  // position. Takes the plug lock.
  void controlLinker(Ravazed* plug, LinkInfo link, int idx, int value, double rawValue);

  // A fixed pairing for one changed parameter: its switch and its linked parameter, both of the
  // changed parameter's part. The switch is on at exactly 1, or with switchFromOne at 1 or more.
  struct Pairing {
    int switchParam = -1;
    int linkedParam = -1;
    bool switchFromOne = false;
    bool switchOn(int switchValue) const { return switchFromOne ? switchValue >= 1 : switchValue == 1; }
  };
  // The pairing of idx; false when idx is in none.
  static bool pairingOf(int idx, Pairing* out);
};
