// Turns the glyph description into a stand-alone resource file with one
// 'BBMP' resource per glyph, each a flattened bitmap archive:
//
//   calidra_glyphgen DESCRIPTION OUTPUT
//   calidra_glyphgen --help
#include "GlyphBitmap.h"
#include "GlyphDescription.h"
#include "ToolUsage.h"

#include <Bitmap.h>
#include <File.h>
#include <Message.h>
#include <ResourceWriter.h>
#include <StatusText.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

using BPrivate::Glyph;
using BPrivate::GlyphDescription;
using BPrivate::ResourceWriter;

namespace {

constexpr type_code kBitmapResourceType = 'BBMP';

// Answers exit status 1 so that main() can return it directly; a wrong command line gives
// kUsageErrorStatus instead.
int fail(const char* file, const std::string& message)
{
	fprintf(stderr, "calidra_glyphgen: %s: %s\n", file, message.c_str());
	return 1;
}

// Goes from glyph to bitmap to archive message to bytes, stopping at the first step that fails.
status_t flatten_archive(const Glyph& glyph, std::vector<char>* flattened)
{
	std::unique_ptr<BBitmap> bitmap = BPrivate::make_glyph_bitmap(glyph);
	if (bitmap == nullptr)
		return B_NO_MEMORY;
	BMessage archive;
	status_t status = bitmap->Archive(&archive);
	if (status != B_OK)
		return status;
	// Flatten() writes into memory it is given, so the buffer must have its full size beforehand.
	flattened->resize(archive.FlattenedSize());
	return archive.Flatten(flattened->data(), flattened->size());
}

constexpr char kUsage[] = "usage: calidra_glyphgen DESCRIPTION OUTPUT\n";

int usage(bool asked)
{
	return BPrivate::print_tool_usage(kUsage, asked);
}

} // namespace

// All resources are built in memory before the output is opened. The order matters because opening
// erases the file: a bad description leaves an earlier output as it was.
int main(int argc, char** argv)
{
	// The tool takes no options but help: its file names never start with a dash.
	for (int i = 1; i < argc; i++) {
		// The first option found decides: help succeeds, anything else is a usage error, even when
		// the number of arguments is right.
		if (BPrivate::is_option(argv[i]))
			return usage(BPrivate::is_help_option(argv[i]));
	}
	if (argc != 3)
		return usage(false);
	const char* descriptionPath = argv[1];
	const char* outputPath = argv[2];

	std::ifstream stream(descriptionPath, std::ios::binary);
	if (!stream)
		return fail(descriptionPath, "cannot be read");
	std::ostringstream text;
	text << stream.rdbuf();
	GlyphDescription description;
	// The string passed in dies with this statement; the description keeps names and messages as
	// strings of its own, not as views.
	if (description.Parse(text.str()) != B_OK)
		return fail(descriptionPath, description.Error());

	ResourceWriter writer;
	// Ids count from 1 in the order of the glyph lines, so inserting a glyph in the middle shifts
	// the ids of those after it, while names stay put.
	int32 id = 1;
	for (const Glyph& glyph : description.Glyphs()) {
		std::vector<char> flattened;
		status_t status = flatten_archive(glyph, &flattened);
		if (status == B_OK) {
			status = writer.AddResource(kBitmapResourceType, id++, glyph.name.c_str(),
			                            flattened.data(), flattened.size());
		}
		if (status != B_OK)
			return fail(descriptionPath,
			            "glyph \"" + glyph.name + "\": " + BPrivate::status_text(status));
	}

	// B_ERASE_FILE drops the old contents, so that no tail of a longer earlier file remains.
	BFile output(outputPath, B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE);
	status_t status = output.InitCheck();
	if (status == B_OK)
		status = writer.WriteTo(&output);
	if (status != B_OK)
		return fail(outputPath, std::string("not written: ") + BPrivate::status_text(status));
	return 0;
}
