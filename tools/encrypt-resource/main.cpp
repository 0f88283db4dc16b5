// ravazed-encrypt IN.xml OUT.tea [--key HEX | --key-file FILE]
//
// Encrypts a plain description file for the editor: TEA blocks, no header, the text padded with
// zero bytes to a multiple of 8 (at least one zero byte). A text that holds a zero byte is refused
// (the editor would stop reading there). The key is --key, else the first line of --key-file, else
// the RAVAZED_TEA_KEY setting (environment, else the built-in default). The key is never printed.
// The output is written to a temporary file beside OUT and renamed into place.
//
// Exit status: 0 done, 1 the input cannot be read (a folder, a missing or unreadable file) or holds
// a zero byte, or OUT cannot be written, 2 bad arguments or key.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "tea.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: ravazed-encrypt IN.xml OUT.tea [--key HEX | --key-file FILE]\n"
               "  Encrypts a description file with the editor's key (32 hexadecimal digits).\n"
               "  Without --key or --key-file the RAVAZED_TEA_KEY setting is used.\n");
  return 2;
}

// The whole file; false with the reason for a path that is no regular file (a folder opens like
// one and gives nothing) or that cannot be read to its end.
bool ReadFile(const std::string& path, std::string* out, std::string* why) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) {
    *why = "there is no such file";
    return false;
  }
  if (!std::filesystem::is_regular_file(status)) {
    *why = std::filesystem::is_directory(status) ? "it is a folder, not a file" : "it is not a regular file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *why = std::strerror(errno);
    return false;
  }
  std::string text;
  char block[8192];
  while (in.read(block, sizeof block) || in.gcount() > 0) text.append(block, static_cast<size_t>(in.gcount()));
  if (in.bad()) {
    *why = "a read failed";
    return false;
  }
  *out = std::move(text);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string in, out, keyText, keyFile;
  bool haveKey = false, haveKeyFile = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      Usage();
      return 0;
    }
    if (a == "--key" || a == "--key-file") {
      if (i + 1 >= argc) return Usage();
      (a == "--key" ? keyText : keyFile) = argv[++i];
      (a == "--key" ? haveKey : haveKeyFile) = true;
    } else if (in.empty()) {
      in = a;
    } else if (out.empty()) {
      out = a;
    } else {
      return Usage();
    }
  }
  if (in.empty() || out.empty() || (haveKey && haveKeyFile)) return Usage();

  unsigned int key[4];
  if (haveKeyFile) {
    std::string text, why;
    if (!ReadFile(keyFile, &text, &why)) {
      std::fprintf(stderr, "ravazed-encrypt: cannot read the key file %s: %s\n", keyFile.c_str(), why.c_str());
      return 2;
    }
    keyText = text.substr(0, text.find_first_of("\r\n"));
    haveKey = true;
  }
  if (haveKey) {
    if (!Tea::parseKey(keyText, key)) {
      std::fprintf(stderr, "ravazed-encrypt: the key is not 32 hexadecimal digits\n");
      return 2;
    }
  } else {
    Tea::configuredKey(key);
  }

  std::string plain, why;
  if (!ReadFile(in, &plain, &why)) {
    std::fprintf(stderr, "ravazed-encrypt: cannot read %s: %s\n", in.c_str(), why.c_str());
    return 1;
  }
  if (Tea::HoldsZeroByte(plain)) {
    std::fprintf(stderr, "ravazed-encrypt: %s holds a zero byte at offset %zu; the editor would stop reading there\n",
                 in.c_str(), plain.find('\0'));
    return 1;
  }
  const std::vector<unsigned char> bytes = Tea::encryptText(plain, key);

  const std::string tmp = out + ".tmp";
  {
    std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
    o.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!o.flush()) {
      std::fprintf(stderr, "ravazed-encrypt: cannot write %s\n", tmp.c_str());
      std::remove(tmp.c_str());
      return 1;
    }
  }
  if (std::rename(tmp.c_str(), out.c_str()) != 0) {
    std::fprintf(stderr, "ravazed-encrypt: cannot write %s: %s\n", out.c_str(), std::strerror(errno));
    std::remove(tmp.c_str());
    return 1;
  }
  return 0;
}
