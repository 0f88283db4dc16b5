// URLs and the bundle registry.
#include <map>
#include <mutex>

#include "CFObject.h"

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef path, CFURLPathStyle, Boolean isDirectory) {
  if (!CFIsKind(path, kCFKindString)) return nullptr;
  CFObject* url = new CFObject(kCFKindURL);
  url->text = CFObj(path)->text;
  // With isDirectory set, a missing trailing slash is added: "/tmp/x" becomes "/tmp/x/", and an
  // empty path becomes "/".
  if (isDirectory && (url->text.empty() || url->text.back() != '/')) url->text += '/';
  return url;
}

CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle) {
  if (!CFIsKind(url, kCFKindURL)) return nullptr;
  std::string path = CFObj(url)->text;
  // Exactly one trailing slash is removed, but a lone "/" is kept as it is.
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return CFStringCreateWithCString(kCFAllocatorDefault, path.c_str(), kCFStringEncodingUTF8);
}

namespace {

struct BundleRegistry {
  std::mutex lock;
  // Bundles are keyed by identifier text, one bundle object per identifier.
  std::map<std::string, CFObject*> bundles;  // immortal objects
  std::string mainIdentifier;
};

// Kept for the life of the process (never destroyed, so registered bundles stay valid at exit).
BundleRegistry& Registry() {
  static BundleRegistry* registry = new BundleRegistry;
  return *registry;
}

}  // namespace

CFBundleRef CFBundleRegister(const char* identifier, const char* path) {
  if (!identifier || !*identifier) return nullptr;
  BundleRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  // operator[] inserts a null slot for a new identifier. Registering the same identifier again
  // reuses the existing object and only swaps its URL, so earlier references stay valid.
  CFObject*& bundle = r.bundles[identifier];
  if (!bundle) {
    bundle = new CFObject(kCFKindBundle);
    bundle->immortal = true;
    bundle->text = identifier;
  }
  if (bundle->bundleURL) CFRelease(bundle->bundleURL);
  // A null path is treated as "", which the directory URL turns into "/". The temporary string is
  // released once the URL has copied its text.
  CFStringRef p = CFStringCreateWithCString(kCFAllocatorDefault, path ? path : "", kCFStringEncodingUTF8);
  bundle->bundleURL = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, p, kCFURLPOSIXPathStyle, true);
  CFRelease(p);
  return bundle;
}

void CFBundleSetMainBundleIdentifier(const char* identifier) {
  BundleRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.mainIdentifier = identifier ? identifier : "";
}

CFBundleRef CFBundleGetMainBundle() {
  BundleRegistry& r = Registry();
  std::string id;
  {
    std::lock_guard<std::mutex> guard(r.lock);
    id = r.mainIdentifier;
    // An empty main identifier means no main bundle is set.
    if (id.empty()) return nullptr;
    auto it = r.bundles.find(id);
    if (it != r.bundles.end()) return it->second;
  }
  // The registration happens after the lock is dropped because CFBundleRegister takes the same
  // non-recursive mutex. An unregistered main identifier gets the path ".", stored as "./".
  return CFBundleRegister(id.c_str(), ".");
}

CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef identifier) {
  if (!CFIsKind(identifier, kCFKindString)) return nullptr;
  BundleRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.bundles.find(CFObj(identifier)->text);
  return it == r.bundles.end() ? nullptr : it->second;
}

CFStringRef CFBundleGetIdentifier(CFBundleRef bundle) {
  if (!CFIsKind(bundle, kCFKindBundle)) return nullptr;
  // The identifier comes back as an interned immortal string, so the caller must not rely on
  // releasing it.
  return CFStringMakeConstant(bundle->text.c_str());
}

CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle) {
  if (!CFIsKind(bundle, kCFKindBundle) || !bundle->bundleURL) return nullptr;
  // The URL is retained before it is returned, so the caller owns one reference and must release
  // it.
  return static_cast<CFURLRef>(CFRetain(bundle->bundleURL));
}
