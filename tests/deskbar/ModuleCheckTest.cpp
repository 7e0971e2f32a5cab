// The check a module passes before it is mapped, on the test item's own
// module cut at the places the dynamic loader would trust: the reason is
// the one a user needs to find the fault.
#include <ModuleCheck.h>

#include <CalidraBuildStamp.h>

#include <Errors.h>

#include <ScratchDirectory.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <elf.h>
#include <link.h>

namespace {

using BPrivate::check_loadable_module;

const std::string kModule = std::string(DESKBAR_TEST_APP) + "-item.so";

std::vector<char> module_bytes()
{
	std::ifstream file(kModule, std::ios::binary);
	return std::vector<char>(std::istreambuf_iterator<char>(file), {});
}

// Where the module's headers say its parts end, read here with the
// system's own structures.
struct ModuleLayout
{
	uint64 programTableEnd = 0;
	uint64 lastSegmentEnd = 0;
};

ModuleLayout layout_of(const std::vector<char>& bytes)
{
	ModuleLayout layout;
	ElfW(Ehdr) header;
	std::copy_n(bytes.begin(), sizeof(header), reinterpret_cast<char*>(&header));
	layout.programTableEnd = header.e_phoff + uint64(header.e_phnum) * header.e_phentsize;
	for (uint16 i = 0; i < header.e_phnum; i++) {
		ElfW(Phdr) segment;
		std::copy_n(bytes.begin() + header.e_phoff + i * header.e_phentsize, sizeof(segment),
		            reinterpret_cast<char*>(&segment));
		if (segment.p_type != PT_NULL)
			layout.lastSegmentEnd =
			    std::max<uint64>(layout.lastSegmentEnd, segment.p_offset + segment.p_filesz);
	}
	return layout;
}

TEST(ModuleCheck, AModuleCutOneByteShortOfWhatItsHeadersClaimIsRefusedWithTheReason)
{
	ScratchDirectory scratch("calidra-module-check");
	const std::vector<char> bytes = module_bytes();
	ASSERT_GT(bytes.size(), sizeof(ElfW(Ehdr)));
	const ModuleLayout layout = layout_of(bytes);
	// The section headers lie after every segment: a module cut inside
	// those still has all its code.
	ASSERT_LT(layout.lastSegmentEnd, bytes.size());

	const struct
	{
		const char* name;
		uint64 length;
		status_t status;
		const char* reason;
	} cases[] = {
	    {"whole", bytes.size(), B_OK, nullptr},
	    {"cut after its last segment", layout.lastSegmentEnd, B_OK, nullptr},
	    {"cut one byte inside its last segment", layout.lastSegmentEnd - 1, B_ERROR,
	     " is cut short: a segment lies past its end"},
	    {"cut one byte inside its program headers", layout.programTableEnd - 1, B_ERROR,
	     " is cut short: its program headers lie past its end"},
	    {"cut inside its ELF header", sizeof(ElfW(Ehdr)) - 1, B_ERROR,
	     " is too short for an ELF header"},
	};
	for (const auto& entry : cases) {
		SCOPED_TRACE(entry.name);
		const std::string path =
		    scratch.Write(entry.name, std::string_view(bytes.data(), entry.length));
		std::string error;
		EXPECT_EQ(check_loadable_module(path, &error), entry.status);
		if (entry.reason != nullptr) {
			EXPECT_EQ(error, path + entry.reason);
		}
	}
}

TEST(ModuleCheck, WhatIsNoModuleOfThisMachineIsRefusedWithTheReason)
{
	ScratchDirectory scratch("calidra-module-check");
	std::vector<char> foreign = module_bytes();
	foreign[EI_CLASS] = foreign[EI_CLASS] == ELFCLASS64 ? ELFCLASS32 : ELFCLASS64;
	std::vector<char> executable = module_bytes();
	reinterpret_cast<ElfW(Ehdr)*>(executable.data())->e_type = ET_EXEC;

	const struct
	{
		const char* name;
		std::string contents;
		const char* reason;
	} cases[] = {
	    {"text", std::string(100, 'x'), " is not an ELF file"},
	    {"other class", std::string(foreign.begin(), foreign.end()),
	     " is an ELF file of another class or byte order"},
	    {"executable", std::string(executable.begin(), executable.end()),
	     " is not a shared object"},
	};
	for (const auto& entry : cases) {
		SCOPED_TRACE(entry.name);
		const std::string path = scratch.Write(entry.name, entry.contents);
		std::string error;
		EXPECT_EQ(check_loadable_module(path, &error), B_ERROR);
		EXPECT_EQ(error, path + entry.reason);
	}
}

TEST(ModuleCheck, AModuleOfAnotherBuildIsRefusedNamingBothBuilds)
{
	const std::string foreign = std::string(DESKBAR_FOREIGN_APP) + "-item.so";
	std::string error;
	EXPECT_EQ(check_loadable_module(foreign, &error), B_ERROR);
	EXPECT_EQ(error, foreign + " was built by another build of the platform; this host is " +
	                     CALIDRA_BUILD_STAMP);

	// Without any stamp: the module as a linker leaves it before the stamp
	// is added, its note renamed to another owner.
	ScratchDirectory scratch("calidra-module-check");
	std::vector<char> bytes = module_bytes();
	const std::string owner = "Calidra";
	auto found = std::search(bytes.begin(), bytes.end(), owner.begin(), owner.end());
	ASSERT_NE(found, bytes.end());
	*found = 'X';
	const std::string unstamped =
	    scratch.Write("unstamped", std::string_view(bytes.data(), bytes.size()));
	EXPECT_EQ(check_loadable_module(unstamped, &error), B_ERROR);
	EXPECT_EQ(error, unstamped + " carries no build stamp; this host is " + CALIDRA_BUILD_STAMP);
}

} // namespace
