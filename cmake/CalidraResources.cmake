# Resources stored in the build's own executables and modules.
include_guard(GLOBAL)

# calidra_add_resources(<target> [DESCRIPTIONS file...] [MERGE file...]
#                       [DEPENDS target...])
#
# After every link of <target>, stores in its output file the resources the
# text descriptions name and those of the MERGE resource files, replacing
# whatever resources it carried. A change to any of these files relinks the
# target, so its resources never lag behind them. DEPENDS names the targets
# that produce the MERGE files.
function(calidra_add_resources target)
	cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "DESCRIPTIONS;MERGE;DEPENDS")
	if(ARG_UNPARSED_ARGUMENTS)
		message(FATAL_ERROR "calidra_add_resources: unexpected ${ARG_UNPARSED_ARGUMENTS}")
	endif()

	set(arguments)
	foreach(description IN LISTS ARG_DESCRIPTIONS)
		list(APPEND arguments --description ${description})
	endforeach()
	foreach(file IN LISTS ARG_MERGE)
		list(APPEND arguments --merge ${file})
	endforeach()

	add_custom_command(TARGET ${target} POST_BUILD
		COMMAND calidra_rescomp $<TARGET_FILE:${target}> ${arguments}
		COMMENT "Storing resources in ${target}"
		VERBATIM)
	add_dependencies(${target} calidra_rescomp ${ARG_DEPENDS})
	set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${ARG_DESCRIPTIONS} ${ARG_MERGE})
endfunction()

# calidra_generate_glyphs(OUTPUT file DESCRIPTION file)
#
# Makes the resource file OUTPUT from a glyph description at build time.
function(calidra_generate_glyphs)
	cmake_parse_arguments(PARSE_ARGV 0 ARG "" "OUTPUT;DESCRIPTION" "")
	add_custom_command(OUTPUT ${ARG_OUTPUT}
		COMMAND calidra_glyphgen ${ARG_DESCRIPTION} ${ARG_OUTPUT}
		DEPENDS calidra_glyphgen ${ARG_DESCRIPTION}
		COMMENT "Generating glyphs from ${ARG_DESCRIPTION}"
		VERBATIM)
endfunction()
