#pragma once
// The configuration manager: builds the editor panel at start-up from two encrypted XML documents
// among the resources, the SysEx description ("resources/sysex.tea", the message templates of the
// SysEx controls) and the panel description ("resources/uiconfig.tea", layers, controls and value
// lists). It registers the parameter symbols and the panel images, creates every layer and control
// the panel description declares, initialises the parameters bound to them, gives them their
// ControlAction (which it owns), and keeps the lookup tables that lead device messages back to
// their controls.
//
// Threads: everything that builds runs once, on the host's main thread, inside the plug-in's
// constructor. Afterwards the maps, lists and tables are only read: the lookup tables without a
// lock from the MIDI input thread and the main thread; value lists also from the MIDI input thread
// (use valueList() and layer(), which never insert, not mValueLists[...] or mLayers[...]).
//
// Logging: the start-up steps and the lookups the description makes write "CONFIG READER: " lines
// to the debug log while mDebugLogEnabled is set. A problem in the resources (missing or unreadable
// file, wrong key, an element that cannot be built) also goes to platform::Log, always.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ControlAction.h"
#include "IControl.h"
#include "IGraphicsStructs.h"
#include "UIConfigManagerTables.h"
#include "debugger.h"

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
class XMLNode;
}  // namespace tinyxml2

class ControlLayer;
class ICustomRadioButtonsControl;
class IGraphics;
class IKitBase;
class LibrarianViewControl;
class PatchLibrarian;

// One registered image: its key in the bitmap cache, its frame count, and whether its frames lie
// side by side (handed on to the bitmap handle when the image is looked up).
struct ImageInfo {
  int id = 0;
  int nStates = 1;
  bool framesHorizontal = false;
};

// One list of texts of the SysEx description: the texts of a plain `values` element or of one
// `multivalue` group.
using Values = std::vector<std::string>;

// One `sysex` entry of the SysEx description, numbered from 0 in document order. A SysEx control
// sends the first text of values[0] as its template; the rest is read but not used.
struct SysExContainer {
  std::vector<Values> values;                   // one per plain `values` element
  std::vector<std::vector<Values>> multiValues; // one per multi `values` element: its groups
  bool isMulti = false;                         // at least one multi `values` element
};

class UIConfigManager {
 public:
  // Resource ids and files of the two descriptions.
  static constexpr int kPanelDescriptionId = 100;
  static constexpr int kSysExDescriptionId = 101;
  static constexpr const char* kPanelDescriptionFile = "resources/uiconfig.tea";
  static constexpr const char* kSysExDescriptionFile = "resources/sysex.tea";
  // The parameter the librarian slot view is bound to (kLibrarianArea).
  static constexpr int kLibrarianAreaParam = 10463;

  // What the creator of the librarian slot view gives back: the view, and the same object as a
  // control for the manager to place.
  struct CreatedLibrarianView {
    LibrarianViewControl* view = nullptr;
    IControl* control = nullptr;
  };
  // Makes the librarian slot view for the panel's "patchBrowser" element (installed by the slot
  // view's owner before readUIConfig). Without one the element builds nothing and is logged.
  using LibrarianViewCreator = std::function<CreatedLibrarianView(
      IKitBase* plug, int x, int y, int paramIdx, IBitmap* bitmap, IRECT rect, PatchLibrarian* librarian)>;

  // Empty maps, lists and tables. The key of the descriptions is the RAVAZED_TEA_KEY setting (the
  // environment variable, else the built-in default; Tea::configuredKey).
  UIConfigManager();
  // Frees the control actions and clears the parameters' pointers to them (the plug-in object
  // must still exist). Layers and controls belong to the GUI and are not touched.
  ~UIConfigManager();
  UIConfigManager(const UIConfigManager&) = delete;
  UIConfigManager& operator=(const UIConfigManager&) = delete;

  // ---- Start-up (main thread, once) ----
  // Keeps the three pointers, then in this order: reads the SysEx description, registers the
  // images and the parameter symbols, loads and parses the panel description, reads its value
  // lists and builds its panel tree. text (the settings file's first line) is handed on unread.
  // A missing or unreadable description gives one log line and no entries (no panel); the rest
  // of the start-up still runs.
  void readUIConfig(IGraphics* graphics, IKitBase* plug, PatchLibrarian* librarian, std::string text);
  // Loads, decrypts and parses the SysEx description and appends its entries to mSysExValues.
  void readSysexValues();
  // Fills mValueLists from the parsed panel description (a later list of a name replaces an
  // earlier one).
  void readReasources(tinyxml2::XMLDocument* doc);
  // Interprets node and its following siblings: layer is the enclosing layer (none at the top),
  // part -1 outside a multilayer and the copy index inside one; text is passed down unread.
  void processXMLElement(tinyxml2::XMLNode* node, ControlLayer* layer, int part, std::string text);
  // Decrypts length bytes of a loaded resource with the manager's key and appends the plain bytes
  // to text (length rounded up to whole 8-byte blocks; the last block is completed with zeros in a
  // copy, nothing past data + length is read). Nothing for a length of 0 or less.
  void decrypt(const char* data, int length, std::string& text);

  // ---- Registries ----
  // Registers the 775 parameter symbols (UIConfigManagerInitParams.h).
  void initParams();
  // Registers symbol with index unless the symbol is registered already; then the first index stays
  // and "CONFIG READER: parameter <symbol> ALREADY EXISTS!" is logged.
  void mapParamToString(std::string symbol, int index);
  // The registered index; -1 (and "CONFIG READER: parameter <symbol> NOT FOUND!") for a symbol
  // never registered. Exact, case-sensitive.
  int getParamByName(const std::string& symbol);
  // Loads the 151 panel images into the bitmap cache and registers them by name. text is not read.
  void initImages(IGraphics* graphics, std::string text);
  // Loads file into the bitmap cache under id (unless the cache has that id already) and sets the
  // registry entry of name. A file that does not load leaves an entry whose lookups give an empty
  // bitmap (the GUI logs the failure).
  void preloadImage(IGraphics* graphics, int id, const char* name, const char* file, int nStates,
                    bool framesHorizontal);
  // The cached image of a registered name with its frame layout; for any other name the empty
  // bitmap (no image, 0 x 0, 1 frame, stacked) and "CONFIG READER: Image <name> NOT FOUND!".
  IBitmap getImageByName(IGraphics* graphics, std::string name);

  // ---- Read-only lookups (any thread after the build) ----
  // The texts of a value list; an empty list for a name the description lacks. Never inserts.
  const std::vector<std::string>& valueList(const std::string& name) const;
  // The most recent layer built under name, or none. Never inserts.
  ControlLayer* layer(const std::string& name) const;
  // Bytes the twenty lookup tables take.
  size_t lookupTableBytes() const;
  // Heap bytes of the SysEx message lists of all control actions.
  size_t actionMessageBytes() const;
  // The number of control actions the manager owns.
  size_t actionCount() const { return mActions.size(); }

  // ---- Text parsers ----
  // Appends the tokens of text, separated by runs of any of the delimiter characters; no empty
  // token. tokens is not cleared first.
  static void Tokenize(const std::string& text, std::vector<std::string>& tokens, const std::string& delimiters);
  // Reads up to count comma-separated decimal integers into values[0..]; an entry without a number
  // in the text is not written. Returns how many were written.
  static int getCSValues(std::string text, int* values, int count);
  // link[0..2] := linked parameter, link switch parameter, link value from "symbol,symbol[,value]":
  // each symbol's index plus the larger of part and 0. With fewer than two tokens, an unknown
  // symbol or a value that is not a number, all three are -1 (and the problem is logged); the
  // value is -1 unless there are exactly three tokens.
  void getBiDirectLinkValues(std::string text, int* link, int part);
  // from, to from "from:to"; both -1 unless the text holds exactly two colon-separated numbers.
  static void valueDisplay(const std::string& text, int* from, int* to);

  // ---- SysEx templates ----
  // The bytes of a template text: blank-separated hexadecimal numbers (reading stops at the first
  // character that is not a hex digit; a token without a leading one gives 0).
  static std::vector<int> convertStringSysextoVector(const std::string& text);
  // Replaces out's messages with count messages made from the template: with firstValue -1 the
  // template itself first, then values from its own byte at changingByte on; otherwise values from
  // firstValue on. Every generated message but the unchanged first carries part at list index 6
  // when part is 0 or more, and its value modulo 128 at changingByte - 1 (1-based changingByte).
  // Refused with a log line and no messages: a template shorter than 8 bytes or with a byte
  // outside 0..127, a changingByte outside the template, a count of 0 or less, a firstValue below
  // -1, a part above 15. Returns whether messages were made.
  bool calculateSysexWithChangingByte(const std::string& templateText, int changingByte, int count,
                                      ControlActionSysExMessage* out, int firstValue, int part);
  // The template text of a SysEx control: the first text of the first plain list of entry
  // sysexIndex of mSysExValues. False (and a log line) when the entry or the text does not exist.
  bool getSysexTemplate(int sysexIndex, std::string* text);
  // The same text in place (valid while mSysExValues is unchanged); null, logged, where there is none.
  const std::string* sysexTemplate(int sysexIndex);
  // The group text of a parameter: "Part <part + 1>" and ":<group>" when group is not empty, for
  // part 0 or more; group itself otherwise ("" for an empty group, leaving mParamGroupText alone).
  // The pointer stays valid until the next call.
  const char* getParamGroup(int part, std::string group);

  // ---- The factories' common steps ----
  // The action of parameter index, made with type when the parameter has none (else its type
  // becomes type), with control appended to its controls. None for an index outside the
  // parameter list (logged).
  ControlAction* bindControl(int index, IControl* control, int type);
  // A present link: the action's link becomes link, and the linked parameter gets the way back
  // ({index, link.mEnableParam, -1}; an action of type kSysExContinuous is made for it when it has
  // none). A link that is not present, or whose linked parameter is outside the parameter list,
  // changes nothing.
  void bindLink(ControlAction* action, int index, LinkInfo link);
  // Registers a SysEx control of the given element type ("seKnob", "seSliderVer", "seSliderHor",
  // "seButton", "seMenu") under its first message [part byte][page][parameter], in the table that
  // the type and the parameter index choose. An address outside the tables is logged, no entry.
  void registerSysExControl(const std::string& type, int index, const SysExTemplate& firstMessage, IControl* control);
  // Registers a CC control of the given element type ("ccKnob", "ccSliderVer", "ccSliderHor",
  // "ccButton", "ccMenu") at [row][ccNumber], row = part + 1 inside a part copy, else channel.
  // An address outside the tables is logged, no entry.
  void registerCCControl(const std::string& type, int index, int part, int channel, int ccNumber, IControl* control);
  // The TI address of a control element just made (attributes sysexIndexTI, ccNumberTI): the
  // action's TI messages (as many as its own, from the same first value) or TI controller, and the
  // control registered there in the table of its own address. Without a TI address the action has
  // none (the last binding decides). A TI address that does not suit the type is logged.
  void bindTIAddress(ControlAction* action, const std::string& type, int index, int part, int channel,
                     int sysexIndexTI, int ccNumberTI, int changingByte, IControl* control);
  // The table a SysEx or CC control of that type and parameter index goes to; none for other types.
  SysExControlTable* sysexTableFor(const std::string& type, int index);
  CCControlTable* ccTableFor(const std::string& type, int index, int part);
  // The symbol list by which the symbol's control chooses its table: 'A' and 'B' (CC knobs inside
  // part copies: the second and third knob tables), 'C' (SysEx menus: the second menu table), 0
  // for a symbol on none of them.
  static char lookupListOf(const std::string& symbol);

  // ---- Control factories (main thread, while the panel is built) ----
  // Each creates its control, places it (appended to layer's controls, or attached to the GUI
  // without a layer), initialises parameter index, binds the control to the parameter's action
  // and registers it in a lookup table, as its kind asks. An index outside the parameter list
  // builds nothing (logged) and gives none. Menus whose value list has the wrong length give none.
  ICustomRadioButtonsControl* createRadioControl(std::string name, int index, int x, int y, std::string image,
                                                 int buttons, int part, ControlLayer* layer, std::string group);
  ISwitchControl* createBoolControl(std::string name, int index, double defaultValue, int x, int y,
                                    std::string image, int part, ControlLayer* layer, std::string group);
  IContactControl* createSwitchControl(std::string name, int index, int zero, int x, int y, std::string image,
                                       int part, ControlLayer* layer, std::string group);
  // The cancel button of the progress overlay (the plug-in's constructor).
  IContactControl* createAutoOffSwitchControl(std::string name, int index, int x, int y, std::string image,
                                              int part, ControlLayer* layer, std::string group);
  ISwitchControl* createCCBoolControl(int ccNumber, int channel, std::string name, int index, int x, int y,
                                      std::string image, double defaultValue, double offValue, double onValue,
                                      LinkInfo link, int part, ControlLayer* layer, std::string group);
  ISwitchControl* createSysExBoolControl(std::string name, int index, int x, int y, std::string image,
                                         double defaultValue, int msgZeroVal, int sysexIndex, int changingByte,
                                         int part, LinkInfo link, ControlLayer* layer, std::string group);
  IKnobMultiControl* createNoValKnobControl(std::string name, int index, int x, int y, std::string image,
                                            double defaultValue, double minValue, double maxValue, double value4,
                                            int part, ControlLayer* layer, std::string group);
  IKnobMultiControl* createCCKnobControl(int ccNumber, int channel, std::string name, int index, int x, int y,
                                         std::string image, double defaultValue, double minValue, double maxValue,
                                         double value4, LinkInfo link, int part, ControlLayer* layer,
                                         std::string group);
  IKnobMultiControl* createSysExKnobControl(std::string name, int index, int x, int y, std::string image,
                                            double defaultValue, double minValue, double maxValue, double value4,
                                            int msgZeroVal, int sysexIndex, int changingByte, int part,
                                            LinkInfo link, ControlLayer* layer, std::string group);
  IFaderControl* createCCSliderControl(int ccNumber, int channel, std::string name, int index, int x, int y,
                                       int length, std::string image, double defaultValue, double minValue,
                                       double maxValue, LinkInfo link, int part, ControlLayer* layer,
                                       std::string group, EDirection direction, bool flag);
  IFaderControl* createSysExSliderControl(std::string name, int index, int x, int y, int length, std::string image,
                                          double defaultValue, double minValue, double maxValue, double value4,
                                          int msgZeroVal, int sysexIndex, int changingByte, int part,
                                          LinkInfo link, ControlLayer* layer, std::string group,
                                          EDirection direction, bool flag);
  ICaptionControl* createDropDownMenu(std::string name, int index, int x, int y, int width, int height, int part,
                                      ControlLayer* layer, std::string group, std::string text);
  ICaptionControl* createDropDownMenu2(std::string name, int index, int x, int y, int width, int height,
                                       int defaultValue, int lo, int hi, const std::vector<std::string>& list, int part,
                                       ControlLayer* layer, std::string group, std::string text);
  // Always attached to the GUI, whatever layer is given. A click reads the system's ports afresh
  // before the menu opens (refreshMIDIDeviceSelection).
  ICaptionControl* createMIDIDeviceSelectionControl(std::string name, int index, int x, int y, int width,
                                                    int height, int inputDev, int part, ControlLayer* layer,
                                                    std::string group);
  // Reads the system's ports afresh (the input ports when input) into plug's list and makes the port
  // selector parameter index's texts from it, when a selector was made. The value stays on the
  // entry it showed while that port is listed, else it becomes 0, "Reset MIDI Device"; no port is
  // opened or closed. The caller holds the plug lock.
  static void refreshMIDIDeviceSelection(IKitBase* plug, int index, bool input);
  ICaptionControl* createNoValDropDown(std::string name, int index, int x, int y, int width, int height,
                                       int defaultValue, int lo, int hi, int from, int to, int visible,
                                       const std::vector<std::string>& list, int part, ControlLayer* layer,
                                       std::string group, std::string text, bool white);
  ICaptionControl* createMultiSelectionCCControl(int ccNumber, int channel, std::string name, int index, int x,
                                                 int y, int width, int height, int defaultValue, int lo, int hi,
                                                 int from, int to, const std::vector<std::string>& list, int part,
                                                 ControlLayer* layer, std::string group, std::string text);
  ICaptionControl* createMultiSelectionSysExControl(std::string name, int index, int x, int y, int width,
                                                    int height, int defaultValue, int lo, int hi, int from, int to,
                                                    const std::vector<std::string>& list, int msgZeroVal, int color,
                                                    int sysexIndex, int changingByte, int part,
                                                    ControlLayer* layer, std::string group, std::string text,
                                                    bool white);
  // A text control bound to no parameter itself, appended to parameter index's action; the
  // parameter is not initialised.
  ITextControl* createControlDisplay(std::string name, int index, int x, int y, int width, int height, int part,
                                     ControlLayer* layer, std::string group, int displaySize, std::string text,
                                     bool white);
  ICaptionControl* createNameDisplay(std::string name, int index, int x, int y, int width, int height, int nameLen,
                                     int part, ControlLayer* layer, std::string group);

  // ---- Members (public: the plug-in reads them) ----
  std::map<std::string, ImageInfo> mImages;                       // image registry
  std::map<std::string, int> mParamNames;                         // parameter registry
  std::map<std::string, ControlLayer*> mLayers;                   // layers by name; not owned
  std::map<std::string, std::vector<std::string>> mValueLists;    // value lists by name
  std::vector<SysExContainer> mSysExValues;                       // the SysEx value list
  std::string mParamGroupText;                                    // behind getParamGroup's result
  IGraphics* mGraphics = nullptr;
  IKitBase* mPlug = nullptr;
  DebuggerOutput mDebugOutput;
  PatchLibrarian* mLibrarian = nullptr;
  // The librarian slot view made for the "patchBrowser" element (not owned), and the same object
  // as a control; none until then.
  LibrarianViewControl* mLibrarianView = nullptr;
  IControl* mLibrarianViewControl = nullptr;
  LibrarianViewCreator mLibrarianViewCreator;

  // The twenty control lookup tables (see UIConfigManagerTables.h).
  SysExControlTable mSysexKnobTable, mSysexKnob2Table, mSysexKnob3Table, mSysexSliderTable;
  SysExControlTable mSysexButtonTable, mSysexButton2Table, mSysexMenuTable, mSysexMenu2Table;
  CCControlTable mCCKnobTable, mCCKnob2Table, mCCKnob3Table, mDlyKnobTable, mRvbKnobTable, mCCSliderTable;
  CCControlTable mCCButtonTable, mCCButton2Table, mCCMenuTable, mCCMenu2Table, mDlyMenuTable, mRvbMenuTable;

  // The plug-in's debug log switch and path (set by the plug-in before readUIConfig).
  bool mDebugLogEnabled = false;
  std::string mLogFilePath;

 private:
  friend class PanelElementReader;  // the panel tree's interpreter (UIConfigManagerInterpreter.cpp)

  // A "CONFIG READER: " line to the debug log while it is on.
  void logLine(const std::string& text);
  // A problem with the resources: always to platform::Log, and to the debug log while it is on.
  void logProblem(const std::string& text);
  // Loads resource id/file, decrypts and parses it into doc and returns its root element when that
  // is named root; none (logged) for a missing file, a document that does not parse or another root.
  tinyxml2::XMLElement* loadDescription(int id, const char* file, const char* root, tinyxml2::XMLDocument* doc);
  // The same for the bytes of file already loaded (new[]; freed here), none for a missing file.
  tinyxml2::XMLElement* parseDescription(char* data, const char* file, const char* root, tinyxml2::XMLDocument* doc);
  // The parameter at index, or none (logged with what) when index is outside the parameter list.
  IParam* paramAt(int index, const char* what);
  // Appends control to layer's controls, or attaches it to the GUI without a layer.
  void place(IControl* control, ControlLayer* layer);
  // The action of parameter index, made with type when it has none (not bound to a control).
  ControlAction* actionFor(int index, int type);

  // The factories' shared steps (UIConfigManagerFactories.cpp).
  // The parameter a factory binds: none (logged with what) for an index outside the parameter
  // list, or when there is neither a layer nor a GUI to place the control on.
  IParam* factoryParam(int index, ControlLayer* layer, const char* what);
  // The display texts of a value menu of n values: the list when it holds n texts, else (where
  // numbered is allowed and from differs from to) from, from + 1, ...; false (logged) otherwise.
  bool setMenuTexts(IParam* param, int n, const std::vector<std::string>& list, bool numbered, int from, int to,
                    const char* what);
  // A SysEx control's messages: its template, count messages from firstValue, its lookup entry
  // (type names the element type), and the action's message list replaced by them.
  void bindSysExMessages(ControlAction* action, const std::string& type, int index, int sysexIndex,
                         int changingByte, int count, int firstValue, int part, IControl* control);
  // The fixed row-1 entries of the controls that send no MIDI (delay and reverb settings).
  void registerFixed(const std::string& kind, int index, IControl* control);

  unsigned int mTeaKey[4];
  // The actions, one per parameter that has one, with that parameter's index; owned.
  struct OwnedAction {
    int param;
    std::unique_ptr<ControlAction> action;
  };
  std::vector<OwnedAction> mActions;
};
