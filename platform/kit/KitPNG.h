#pragma once
// PNG images through libpng: opening one for drawing (its header read now, its pixels decoded when
// first drawn), loading one whole into a new bitmap, and writing a bitmap out.
#include <cstddef>
#include <cstdint>
#include <string>

class KitBitmap;
class KitMemBitmap;

// Reads the PNG file (whole: it is not read again) and its header, and returns an image of the
// header's size (the caller owns it) whose pixels are decoded from those bytes the first time they
// are asked for (KitPNGImage). None, with a log line naming the file and the reason, when the file
// is missing or its header is not readable, or when the header claims a size whose pixels would
// take more than 64 MB: the same lines, at the same moment, as KitLoadPNG. Damage further in the
// file is found, and logged, only when the pixels are decoded.
KitBitmap* KitOpenPNG(const char* path);

// Decodes the PNG file into a new bitmap (the caller owns it). None, with a log line naming the
// file and the reason, when the file is missing or not a readable PNG, or when its header claims a
// size whose pixels would take more than 64 MB (refused before any pixel memory is taken).
KitMemBitmap* KitLoadPNG(const char* path);

// Decodes the bytes of a PNG file (read by KitOpenPNG, name saying where from) into width x height
// 0xAARRGGBB words at pixels, every word written. False, with a log line naming the file and the
// reason, when the data is damaged or is not of that size; the words are then undefined.
bool KitDecodePNG(const unsigned char* bytes, size_t size, const char* name, int width, int height, uint32_t* pixels);

// Writes the bitmap as an 8-bit RGBA PNG. False, with a log line, when it cannot be written.
bool KitWritePNG(const KitBitmap* bitmap, const char* path);
