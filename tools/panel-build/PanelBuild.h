#pragma once
// Builds the editor's two plain descriptions from the page sources: the panel description
// (uiconfig.xml: the value lists, then the panel tree) and the SysEx description (sysex.xml), and
// refuses sources that the editor would read without complaint but build wrongly.
//
// Build-only forms besides those of the page source reader (include, repeat):
//   sysex="72 00 28"   on a SysEx control (seKnob, seSliderVer, seSliderHor, seButton, seMenu): page,
//                      part and parameter number, hexadecimal. Every distinct message becomes one
//                      <sysex> entry (00 20 33 01, device ID 00, the three bytes, value 00); the
//                      control gets its sysexIndex and changingByte 9. Inside part copies the part
//                      byte is the copy's own, whatever the source writes.
//   sysexTI="73 00 5C" the control's TI address where the TI models' differs (its sysexIndexTI);
//   ccNumberTI="54"    likewise on a CC control. The editor sends these on a TI model.
//   <caption .../>     painted onto the images by the art tool; left out of the description.
// Value lists come from list tables (value-lists.tsv form: columns list, entries, texts joined by
// " | "): the device tables and the panel's own resources/panel/lists.tsv.
#include <string>
#include <vector>

#include "PanelDevice.h"
#include "PanelSource.h"

namespace panelbuild {

using panelsrc::Message;

using panelsrc::ValueList;
using panelsrc::ReadListTable;

struct Result {
  std::string uiconfig;  // XML text of the panel description
  std::string sysex;     // XML text of the SysEx description
  int elements = 0;      // elements written into the panel tree
  int sysexEntries = 0;
  int lists = 0;
};

// The layer names that the editor looks up, each of which must name exactly one layer.
const std::vector<std::string>& LookedUpLayerNames();

// Checks the sources and writes both descriptions. Every problem found is added to errors with the
// source file and line; the result is only valid when none was found.
bool Build(const panelsrc::PanelSources& sources, const std::vector<ValueList>& lists, Result* out,
           std::vector<Message>* errors);

}  // namespace panelbuild
