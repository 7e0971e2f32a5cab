// Writes a surface as an 8-bit RGB PNG file: what the pixels show, without
// their alpha.
#ifndef _PNG_WRITER_H
#define _PNG_WRITER_H

#include <SupportDefs.h>

namespace BPrivate {

class Surface;

class PngWriter
{
public:
	// B_BAD_VALUE for an empty surface or no path, B_IO_ERROR when the file
	// cannot be written (a partial file is removed).
	[[nodiscard]] static status_t Write(const Surface& surface, const char* path);
};

} // namespace BPrivate

#endif // _PNG_WRITER_H
