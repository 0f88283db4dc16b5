#pragma once
// PNG images through libpng: loading into a new kit bitmap and writing a bitmap out.
#include <string>

class KitBitmap;
class KitMemBitmap;

// Decodes the PNG file into a new bitmap (the caller owns it). None, with a log line naming the
// file and the reason, when the file is missing or not a readable PNG, or when its header claims a
// size whose pixels would take more than 64 MB (refused before any pixel memory is taken).
KitMemBitmap* KitLoadPNG(const char* path);

// Writes the bitmap as an 8-bit RGBA PNG. False, with a log line, when it cannot be written.
bool KitWritePNG(const KitBitmap* bitmap, const char* path);
