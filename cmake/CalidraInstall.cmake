# What an installed program brings along: its manual page and desktop entry.
include_guard(GLOBAL)

find_program(HELP2MAN help2man)
if(NOT HELP2MAN)
	message(FATAL_ERROR "help2man makes the manual pages; install it (tools/install-deps)")
endif()

# calidra_add_man_page(<target> INCLUDE <file.h2m>)
#
# Makes <target>.1 at build time from the program's own --help and
# --version, with the hand-written sections of the include file, and
# installs it among the section 1 manual pages.
function(calidra_add_man_page target)
	cmake_parse_arguments(PARSE_ARGV 1 ARG "" "INCLUDE" "")
	set(page ${CMAKE_CURRENT_BINARY_DIR}/${target}.1)
	add_custom_command(OUTPUT ${page}
		COMMAND ${HELP2MAN} --no-info --include=${ARG_INCLUDE} --output=${page}
			$<TARGET_FILE:${target}>
		DEPENDS ${target} ${ARG_INCLUDE}
		COMMENT "Making the manual page ${target}.1"
		VERBATIM)
	add_custom_target(${target}_man_page ALL DEPENDS ${page})
	install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
