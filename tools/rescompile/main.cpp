// Stores resources in a linked executable or shared object, or writes them
// as a stand-alone resource file:
//
//   calidra_rescomp TARGET [--description FILE]... [--merge RESOURCEFILE]...
//   calidra_rescomp --help
//
// Descriptions are text (see ResourceDescription.h); merged files are
// resource files or executables whose resources are copied. The target's
// earlier resources are replaced by exactly these.
#include "ResourceDescription.h"
#include "ToolUsage.h"

#include <File.h>
#include <ResourceWriter.h>
#include <Resources.h>
#include <StatusText.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

using BPrivate::DescribedResource;
using BPrivate::ResourceDescription;
using BPrivate::ResourceWriter;

namespace {

// Answers false so that the add functions can report and give up in one statement; main() turns
// that into exit status 1.
bool fail(const char* file, const std::string& message)
{
	fprintf(stderr, "calidra_rescomp: %s: %s\n", file, message.c_str());
	return false;
}

// Parses the whole description before adding anything, so a syntax error on a late line adds none
// of its resources to the writer.
bool add_described(const char* path, ResourceWriter* writer)
{
	std::ifstream stream(path, std::ios::binary);
	if (!stream)
		return fail(path, "cannot be read");
	std::ostringstream text;
	text << stream.rdbuf();

	ResourceDescription description;
	if (description.Parse(text.str()) != B_OK)
		return fail(path, description.Error());
	for (const DescribedResource& resource : description.Resources()) {
		status_t status = writer->AddResource(resource.type, resource.id, resource.name.c_str(),
		                                      resource.data.data(), resource.data.size());
		if (status != B_OK)
			return fail(path,
			            "resource \"" + resource.name + "\": " + BPrivate::status_text(status));
	}
	return true;
}

bool add_merged(const char* path, ResourceWriter* writer)
{
	// The resources are read through this file, so it is declared first and outlives them.
	BFile file(path, B_READ_ONLY);
	BResources resources(&file);
	if (resources.InitCheck() != B_OK)
		return fail(path, std::string("no readable resources: ") +
		                      BPrivate::status_text(resources.InitCheck()));

	type_code type;
	int32 id;
	const char* name;
	size_t size;
	// Walks the index upwards until GetResourceInfo() reports that there is no such entry.
	for (int32 i = 0; resources.GetResourceInfo(i, &type, &id, &name, &size); i++) {
		const void* data = resources.LoadResource(type, id, &size);
		// An empty name is handed on as null, so an unnamed resource is not given "" as its name.
		status_t status =
		    writer->AddResource(type, id, name[0] != '\0' ? name : nullptr, data, size);
		if (status != B_OK)
			return fail(path,
			            std::string("resource \"") + name + "\": " + BPrivate::status_text(status));
	}
	return true;
}

constexpr char kUsage[] =
    "usage: calidra_rescomp TARGET [--description FILE]... [--merge RESOURCEFILE]...\n";

int usage(bool asked)
{
	return BPrivate::print_tool_usage(kUsage, asked);
}

} // namespace

// Takes the target first, then pairs of option and file, and gathers the resources of all pairs in
// one writer in the order given. The target is not opened until every input has been read, so a
// bad input or option leaves it untouched.
int main(int argc, char** argv)
{
	if (argc < 2 || BPrivate::is_option(argv[1]))
		return usage(argc >= 2 && BPrivate::is_help_option(argv[1]));
	const char* target = argv[1];

	ResourceWriter writer;
	for (int i = 2; i < argc; i += 2) {
		// Help is tested before the check for a value, so a trailing --help is answered as help
		// and not as an option lacking its file.
		if (BPrivate::is_help_option(argv[i]))
			return usage(true);
		// Each option needs a file after it; the loop steps by two and would otherwise read past
		// the last argument.
		if (i + 1 >= argc)
			return usage(false);
		bool added;
		if (strcmp(argv[i], "--description") == 0)
			added = add_described(argv[i + 1], &writer);
		else if (strcmp(argv[i], "--merge") == 0)
			added = add_merged(argv[i + 1], &writer);
		else
			return usage(false);
		if (!added)
			return 1;
	}

	// There is no B_ERASE_FILE here: the target may be an executable or shared object whose own
	// contents have to survive. A target that does not exist is created.
	BFile file(target, B_READ_WRITE | B_CREATE_FILE);
	status_t status = file.InitCheck();
	// Nothing is written unless the file opened; both kinds of failure leave their code in status
	// and share the report below.
	if (status == B_OK)
		status = writer.WriteTo(&file);
	if (status != B_OK) {
		fail(target, std::string("resources not stored: ") + BPrivate::status_text(status));
		return 1;
	}
	return 0;
}
