// The component registry, opening and closing instances, and selector dispatch.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AudioUnit.h"
#include "PlatformLog.h"

// One registered component. UnregisterComponent only clears registered; the record itself stays in
// the registry, so Component pointers and instances opened from it stay dereferenceable.
struct ComponentRecord {
  ComponentDescription description;
  ComponentRoutine entry;
  std::string name;
  bool registered = true;
};

// storage is atomic so GetComponentInstanceStorage and SetComponentInstanceStorage can run on
// different threads without the registry lock.
struct ComponentInstanceRecord {
  ComponentRecord* component;
  std::atomic<void*> storage{nullptr};
};

namespace {

struct Registry {
  std::mutex lock;
  std::vector<std::unique_ptr<ComponentRecord>> components;  // kept until exit, so handles stay valid
};

Registry& GetRegistry() {
  static Registry registry;
  return registry;
}

// A zero field in want acts as a wildcard. A want with only componentType set matches every
// component of that type, whatever its subtype or manufacturer.
bool Matches(const ComponentDescription& have, const ComponentDescription& want) {
  return (!want.componentType || want.componentType == have.componentType) &&
         (!want.componentSubType || want.componentSubType == have.componentSubType) &&
         (!want.componentManufacturer || want.componentManufacturer == have.componentManufacturer);
}

SInt32 sSystemVersion = 0x1068;

}  // namespace

// The returned pointer is owned by the registry. Registering an equal description twice makes two
// separate records.
Component RegisterComponentEntry(const ComponentDescription* description, ComponentRoutine entry, const char* name) {
  if (!description || !entry) return nullptr;
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto record = std::make_unique<ComponentRecord>();
  record->description = *description;
  record->entry = entry;
  record->name = name ? name : "";
  r.components.push_back(std::move(record));
  return r.components.back().get();
}

void UnregisterComponent(Component component) {
  if (!component) return;
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  component->registered = false;
}

// Records up to and including after are skipped. If after is not in the registry, nothing is ever
// passed and the result is nullptr. Unregistered records still serve as the position for after but
// are never returned.
Component FindNextComponent(Component after, const ComponentDescription* lookingFor) {
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  bool passed = after == nullptr;
  for (auto& c : r.components) {
    if (!passed) {
      passed = c.get() == after;
      continue;
    }
    if (c->registered && (!lookingFor || Matches(c->description, *lookingFor))) return c.get();
  }
  return nullptr;
}

OSStatus OpenAComponent(Component component, ComponentInstance* outInstance) {
  if (!outInstance) return paramErr;
  *outInstance = nullptr;
  if (!component || !component->registered) return invalidComponentID;
  // The instance exists before the open selector so the component can store state on it. Storage
  // is still null here, so the entry routine sees nullptr storage during open.
  auto* instance = new ComponentInstanceRecord;
  instance->component = component;
  OSStatus status = CallComponentDispatch(instance, kComponentOpenSelect);
  // On refusal the instance is freed and *outInstance stays nullptr, already cleared above.
  if (status != noErr) {
    platform::Log("component \"%s\" refused to open (%d)", component->name.c_str(), int(status));
    delete instance;
    return status;
  }
  *outInstance = instance;
  return noErr;
}

OSStatus CloseComponent(ComponentInstance instance) {
  if (!instance) return badComponentInstance;
  OSStatus status = CallComponentDispatch(instance, kComponentCloseSelect);
  // The instance is deleted whatever status close returns, so the handle is dead after this call.
  delete instance;
  return status;
}

OSStatus GetComponentInfo(Component component, ComponentDescription* description, char* name, size_t nameSize) {
  if (!component) return invalidComponentID;
  if (description) *description = component->description;
  if (name && nameSize > 0) {
    // At most nameSize - 1 bytes are copied and the last byte is forced to a terminator. With
    // nameSize 4 and the name "Delay", the buffer holds "Del".
    std::strncpy(name, component->name.c_str(), nameSize - 1);
    name[nameSize - 1] = '\0';
  }
  return noErr;
}

OSStatus GetComponentInfo(ComponentInstance instance, ComponentDescription* description, char* name, size_t nameSize) {
  if (!instance) return badComponentInstance;
  return GetComponentInfo(instance->component, description, name, nameSize);
}

void* GetComponentInstanceStorage(ComponentInstance instance) { return instance ? instance->storage.load() : nullptr; }

void SetComponentInstanceStorage(ComponentInstance instance, void* storage) {
  if (instance) instance->storage = storage;
}

Component GetComponentOf(ComponentInstance instance) { return instance ? instance->component : nullptr; }

// Both the can-do query and the version are answered by the component's entry routine; its status
// is returned widened to long.
long CallComponentCanDo(ComponentInstance instance, SInt16 selector) {
  return CallComponentDispatch(instance, kComponentCanDoSelect, selector);
}

long GetComponentVersion(ComponentInstance instance) { return CallComponentDispatch(instance, kComponentVersionSelect); }

OSStatus au_detail::Dispatch(ComponentInstance instance, ComponentParameters* params) {
  if (!instance || !instance->component) return badComponentInstance;
  // The entry routine receives the packed parameters and the instance's current storage pointer.
  return instance->component->entry(params, instance->storage.load());
}

OSErr Gestalt(OSType selector, SInt32* response) {
  if (!response) return OSErr(paramErr);
  // Only gestaltSystemVersion is answered, from sSystemVersion, which SetGestaltSystemVersion can
  // change.
  if (selector != gestaltSystemVersion) return OSErr(gestaltUndefSelectorErr);
  *response = sSystemVersion;
  return noErr;
}

void SetGestaltSystemVersion(SInt32 version) { sSystemVersion = version; }
