#pragma once
// An RGB image as a PNG file, written here rather than by the toolkit: the
// Windows build of wxWidgets has no PNG handler (Debian's source package
// carries neither libpng nor zlib to build one in). The image data go in
// stored (uncompressed) deflate blocks: a chart of 640 x 420 pixels is about
// 800 KB, which any PNG reader opens.
//
// Layout: the 8-byte signature; IHDR (width, height, bit depth 8, colour
// type 2 = RGB, no interlace); one IDAT holding a zlib stream (header 78 01,
// blocks of at most 65535 bytes each led by its final flag and its length
// and the length's complement, low byte first, then the Adler-32 of the
// data, high byte first) of the rows, each led by filter byte 0; IEND. Every
// chunk: length (4 bytes, high byte first), type, data, CRC-32 of type and data.
#include <string>

namespace kolvane {

// `rgb`: width * height pixels, three bytes each, row by row from the top.
std::string EncodePng(int width, int height, const unsigned char* rgb);

}  // namespace kolvane
