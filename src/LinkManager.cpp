// Parameter links and the fixed pairings of linked sections.
#include "LinkManager.h"

#include <algorithm>
#include <vector>

#include "IControl.h"
#include "IParam.h"
#include "Ravazed.h"
#include "UIConfigManagerInitParams.h"

namespace {

// One row of the pairings: all three are per-part blocks, taken for the changed parameter's part.
struct PairingRow {
  // The name of the parameter block whose change sets off this row; each name is resolved once,
  // through the symbol registry, to the block's first index.
  const char* changed;
  const char* switchParam;
  bool switchFromOne;  // the switch is on at 1 or more, else at exactly 1
  const char* linked;
};

// Twenty-one rows. The filter, LFO and vocoder rows come in mirrored pairs, so a change on either
// side reaches the other. The three envelope-follower rows run one way only, from kEnv* to
// kFilterE*.
const PairingRow kPairingRows[] = {
    {"kFilter1Reso", "kFilter1n2AdjLink", false, "kFilter2Reso"},
    {"kFilter1EnvAmnt", "kFilter1n2AdjLink", false, "kFilter2EnvAmnt"},
    {"kFilter1KeyF", "kFilter1n2AdjLink", false, "kFilter2KeyF"},
    {"kFilter2Reso", "kFilter1n2AdjLink", false, "kFilter1Reso"},
    {"kFilter2EnvAmnt", "kFilter1n2AdjLink", false, "kFilter1EnvAmnt"},
    {"kFilter2KeyF", "kFilter1n2AdjLink", false, "kFilter1KeyF"},
    {"kVeloFilter1Env", "kFilter1n2AdjLink", false, "kVeloFilter2Env"},
    {"kVeloFilter2Env", "kFilter1n2AdjLink", false, "kVeloFilter1Env"},
    {"kVeloReso1", "kFilter1n2AdjLink", false, "kVeloReso2"},
    {"kVeloReso2", "kFilter1n2AdjLink", false, "kVeloReso1"},
    {"kLfo1Osc1", "kLfo1OscLinkSW", false, "kLfo1Osc2"},
    {"kLfo1Osc2", "kLfo1OscLinkSW", false, "kLfo1Osc1"},
    {"kLfo2Filter1", "kLfo2FilterLinkSW", false, "kLfo2Filter2"},
    {"kLfo2Filter2", "kLfo2FilterLinkSW", false, "kLfo2Filter1"},
    {"kEnvFA", "kInputFollowerMode", true, "kFilterEA"},
    {"kEnvFR", "kInputFollowerMode", true, "kFilterER"},
    {"kEnvFG", "kInputFollowerMode", true, "kFilterES"},
    {"kVocCarQFac", "kVocCtrlLink", false, "kVocModQFac"},
    {"kVocCarSprd", "kVocCtrlLink", false, "kVocModSprd"},
    {"kVocModSprd", "kVocCtrlLink", false, "kVocCarSprd"},
    {"kVocModQFac", "kVocCtrlLink", false, "kVocCarQFac"},
};

// The rows with their blocks' first indices, resolved once from the symbol registry.
struct ResolvedRow {
  int changed, switchParam, linked;
  bool switchFromOne;
};

// Built on the first call as a function-local static. A row with any name missing from the
// registry is left out, so pairingOf never matches it.
const std::vector<ResolvedRow>& Pairings() {
  static const std::vector<ResolvedRow> rows = [] {
    std::vector<ResolvedRow> out;
    for (const PairingRow& r : kPairingRows) {
      const ParamSymbolRow* c = FindParamSymbolRow(r.changed);
      const ParamSymbolRow* s = FindParamSymbolRow(r.switchParam);
      const ParamSymbolRow* l = FindParamSymbolRow(r.linked);
      if (c && s && l) out.push_back({c->index, s->index, l->index, r.switchFromOne});
    }
    return out;
  }();
  return rows;
}

}  // namespace

bool LinkManager::pairingOf(int idx, Pairing* out) {
  for (const ResolvedRow& r : Pairings()) {
    // Each block spans 16 parts, and the first row whose block holds idx is taken. Example: a
    // changed block at 300 and idx 305 give part 5, so the switch is switchParam + 5 and the
    // linked parameter is linked + 5.
    if (idx < r.changed || idx >= r.changed + 16) continue;
    const int part = idx - r.changed;
    // out may be null, in which case only the answer is given.
    if (out) *out = Pairing{r.switchParam + part, r.linked + part, r.switchFromOne};
    return true;
  }
  return false;
}

void LinkManager::controlLinker(Ravazed* plug, LinkInfo link, int idx, int, double rawValue) {
  if (!plug) return;
  IKitMutexLock lock(plug->mMutex);
  // A description link with a negative index returns before the pairing is looked at. A fixed
  // pairing therefore takes over only for a parameter that already has a link.
  if (link.mLinkedParam < 0 || link.mEnableParam < 0) return;
  const int n = plug->NParams();
  Pairing pairing;
  // The bound check guards GetParam. While the section's switch is off, the description's own link
  // stays in force.
  if (pairingOf(idx, &pairing) && pairing.switchParam < n &&
      pairing.switchOn(plug->GetParam(pairing.switchParam)->Int())) {
    link.mEnableParam = pairing.switchParam;
    link.mLinkedParam = pairing.linkedParam;
  }
  // These checks run after any takeover, so they cover the link from either source.
  if (idx < 0 || idx >= n || link.mLinkedParam >= n || link.mEnableParam >= n) return;
  if (plug->GetParam(link.mEnableParam)->mValue == 0.0) return;
  ControlAction* target = plug->GetParam(link.mLinkedParam)->mControlAction;
  if (!target) return;  // a link target without an action has nothing to send

  // The destructor clears the flag on any exit from the block, a throwing action included.
  struct LinkScope {  // mLinkActive is true only while the linked parameter's action runs
    explicit LinkScope(Ravazed* p) : plug(p) { plug->mLinkActive = true; }
    ~LinkScope() { plug->mLinkActive = false; }
    Ravazed* plug;
  };
  {
    LinkScope scope(plug);
    plug->processControlAction(target, link.mLinkedParam, rawValue);
  }
  // The linked parameter's controls are moved to the changed parameter's normalized position, not
  // to the linked parameter's own.
  const double position = plug->GetParam(idx)->GetNormalized();
  // The loop runs over a copy, so a change to target->mControls during SetValueFromPlug does not
  // disturb it.
  const std::vector<IControl*> controls = target->mControls;
  for (IControl* c : controls) c->SetValueFromPlug(position);
}
