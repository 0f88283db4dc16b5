/*
 * Implements TEA on 8-byte blocks that are read as two big-endian 32-bit words, together with the
 * key handling around it. encryptText zero-pads a text to whole blocks and encrypts each block in
 * place. decryptBuffer decrypts data block by block onto a string. configuredKey loads the
 * compiled default and lets the environment setting replace it, and both keys go through parseKey.
 */
#include "tea.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "PlatformLog.h"
#include "tea_default_key.h"  // RAVAZED_TEA_DEFAULT_KEY, written by the build from its setting

namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;
constexpr int kRounds = 32;
constexpr size_t kBlock = 8;

// Big-endian: the bytes 12 34 56 78 give 0x12345678, and WriteWord is its exact inverse.
uint32_t ReadWord(const unsigned char* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void WriteWord(unsigned char* p, uint32_t w) {
  p[0] = static_cast<unsigned char>(w >> 24);
  p[1] = static_cast<unsigned char>(w >> 16);
  p[2] = static_cast<unsigned char>(w >> 8);
  p[3] = static_cast<unsigned char>(w);
}

// Either case is accepted; the -1 for any other character makes parseKey reject the whole key.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Runs the encryption rounds backwards: sum starts at its value after the last round and falls by
// kDelta each round, and z is undone before y because encryption changes y first. The arithmetic
// wraps modulo 2^32.
void Tea::simpledecrypt(unsigned char* block, const unsigned int* key) {
  uint32_t y = ReadWord(block), z = ReadWord(block + 4);
  uint32_t sum = kDelta * kRounds;  // 0xC6EF3720
  for (int i = 0; i < kRounds; ++i) {
    z -= ((y << 4) + key[2]) ^ (y + sum) ^ ((y >> 5) + key[3]);
    y -= ((z << 4) + key[0]) ^ (z + sum) ^ ((z >> 5) + key[1]);
    sum -= kDelta;
  }
  WriteWord(block, y);
  WriteWord(block + 4, z);
}

void Tea::simpleencrypt(unsigned char* block, const unsigned int* key) {
  uint32_t y = ReadWord(block), z = ReadWord(block + 4);
  uint32_t sum = 0;
  for (int i = 0; i < kRounds; ++i) {
    sum += kDelta;
    y += ((z << 4) + key[0]) ^ (z + sum) ^ ((z >> 5) + key[1]);
    z += ((y << 4) + key[2]) ^ (y + sum) ^ ((y >> 5) + key[3]);
  }
  WriteWord(block, y);
  WriteWord(block + 4, z);
}

std::vector<unsigned char> Tea::encryptText(const std::string& plain, const unsigned int* key) {
  // For example, 5 bytes give (0 + 1) * 8 = 8, and 8 bytes give (1 + 1) * 8 = 16 with the second
  // block all zeros.
  const size_t size = (plain.size() / kBlock + 1) * kBlock;  // at least one zero byte
  std::vector<unsigned char> out(size, 0);
  std::memcpy(out.data(), plain.data(), plain.size());
  for (size_t at = 0; at < size; at += kBlock) simpleencrypt(out.data() + at, key);
  return out;
}

void Tea::decryptBuffer(const char* data, long length, const unsigned int* key, std::string& text) {
  if (!data || length <= 0) return;
  text.reserve(text.size() + size_t(length) + kBlock);
  for (long at = 0; at < length; at += long(kBlock)) {
    unsigned char block[kBlock] = {0};
    // Bytes left, at most 8: for a length of 13 the second block copies 5 bytes and keeps 3 zeros.
    const long n = length - at < long(kBlock) ? length - at : long(kBlock);
    std::memcpy(block, data + at, size_t(n));
    simpledecrypt(block, key);
    text.append(reinterpret_cast<const char*>(block), kBlock);
  }
}

bool Tea::parseKey(const std::string& hex, unsigned int* key) {
  if (hex.size() != 32) return false;
  unsigned int words[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < 32; ++i) {
    const int d = HexDigit(hex[i]);
    if (d < 0) return false;
    // Digit i shifts into word i / 8, so digits 0 to 7 build key[0] with the first digit in its
    // top 4 bits.
    words[i / 8] = (words[i / 8] << 4) | unsigned(d);
  }
  std::memcpy(key, words, sizeof words);
  return true;
}

void Tea::defaultKey(unsigned int* key) {
  if (!parseKey(RAVAZED_TEA_DEFAULT_KEY, key)) std::memset(key, 0, 4 * sizeof *key);  // the build checks it
}

void Tea::configuredKey(unsigned int* key) {
  // The default is loaded first, so an unset, empty or malformed variable leaves the built-in key
  // in place.
  defaultKey(key);
  const char* setting = std::getenv(kKeySetting);
  if (!setting || !*setting) return;
  if (!parseKey(setting, key)) {
    platform::Log("Description key: the setting %s is not 32 hexadecimal digits; the built-in key is used",
                  kKeySetting);
  }
}
