// The build stamp of the library or module this is linked into: an ELF note
// of owner "Calidra", type 1, whose text is the platform's build identity
// (see cmake/CalidraBuildStamp.cmake). A note lies in a PT_NOTE segment,
// which the host reads from the file before it maps a module. A target may
// define CALIDRA_BUILD_STAMP itself, as a test's module of another build does.
#ifndef CALIDRA_BUILD_STAMP
#include <CalidraBuildStamp.h>
#endif

// namesz, descsz and type, then the name and the text, each padded to 4.
asm(".pushsection .note.calidra.build, \"a\", %note\n"
    "\t.balign 4\n"
    "\t.long 2f - 1f\n"
    "\t.long 4f - 3f\n"
    "\t.long 1\n"
    "1:\t.asciz \"Calidra\"\n"
    "2:\t.balign 4\n"
    "3:\t.asciz \"" CALIDRA_BUILD_STAMP "\"\n"
    "4:\t.balign 4\n"
    "\t.popsection\n");
