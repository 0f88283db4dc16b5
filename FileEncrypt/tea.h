#pragma once
// The cipher of the description files: TEA (Tiny Encryption Algorithm: 64-bit block, 128-bit key of
// four 32-bit words k0..k3, 32 rounds). Within a block, byte 0 is the most significant byte of the
// first word and byte 4 that of the second. An encrypted file is plain 8-byte blocks, no header:
// the plain text ends at its first zero byte, and the encrypting side pads the last block with
// zero bytes.
//
// The key is a setting, RAVAZED_TEA_KEY: 32 hexadecimal digits, k0 first, most significant digit
// first. The build's value (the CMake cache variable of the same name) is compiled in as the
// default; the environment variable replaces it at run time. The key is never logged or shown.
#include <cstddef>
#include <string>
#include <vector>

class Tea {
 public:
  // Decrypts or encrypts one 8-byte block in place with the four key words.
  static void simpledecrypt(unsigned char* block, const unsigned int* key);
  static void simpleencrypt(unsigned char* block, const unsigned int* key);

  // The encrypted file of a plain text: the text, zero bytes up to the next multiple of 8 (at least
  // one, so a text whose length is a multiple of 8 gets a whole block of them), every block
  // encrypted. The text must not hold a zero byte (see HoldsZeroByte).
  static std::vector<unsigned char> encryptText(const std::string& plain, const unsigned int* key);
  // Decrypts length bytes of data, rounded up to whole blocks, and appends all plain bytes (zero
  // bytes included) to text. A last block that extends past length is completed with zero bytes in
  // a copy: nothing past data + length is read. Nothing for a length of 0 or less.
  static void decryptBuffer(const char* data, long length, const unsigned int* key, std::string& text);
  static bool HoldsZeroByte(const std::string& text) { return text.find('\0') != std::string::npos; }

  // Reads a key of exactly 32 hexadecimal digits; false (key untouched) for anything else.
  static bool parseKey(const std::string& hex, unsigned int* key);
  // The key compiled into the program.
  static void defaultKey(unsigned int* key);
  // The key in force: the environment variable RAVAZED_TEA_KEY when it is set and well formed,
  // else the default. A malformed setting gives one log line (without its text).
  static void configuredKey(unsigned int* key);
  // The name of the setting.
  static constexpr const char* kKeySetting = "RAVAZED_TEA_KEY";
};
