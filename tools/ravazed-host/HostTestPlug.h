#pragma once
// The framework's own test plug-in: identity and parameter count as the editor has them
// (10,465 parameters, all hidden from the host), a 1124 x 567 panel with a few controls, state
// chunks of all parameter values. The host program runs it until it hosts the editor itself.
#include "AudioUnit.h"

class IKitAU;

namespace hostplug {

constexpr int kNumParams = 10465;
constexpr int kWidth = 1124;
constexpr int kHeight = 567;
constexpr const char* kBundleID = "com.Duzidiri.audiounit.Ravazed Editor";
constexpr const char* kViewClass = "Ravazed_View";

// The plug-in factory the dispatcher's open selector calls.
IKitAU* MakeTestPlug();
// The component entry of the test plug-in.
OSStatus TestPlugEntry(ComponentParameters* params, void* storage);
// Its component description: music device '2iko' by 'Vlq1'.
ComponentDescription TestPlugDescription();

}  // namespace hostplug
