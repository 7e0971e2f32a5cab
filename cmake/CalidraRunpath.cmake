# Where an installed program or library finds the libraries it needs.
#
# In the build tree a binary finds the kits through the absolute folders they
# are built in; installed, through its RUNPATH relative to itself ($ORIGIN).
# CMake's own rewrite at install keeps room for the installed RUNPATH by
# ending the build tree's with an empty entry, and the loader reads an empty
# entry as the current directory: a library of the right name in the folder
# the user starts Calidra from would be loaded. So installed binaries are
# linked with the build tree's RUNPATH here, without that room, and given
# their installed one at install by a rewrite of our own.
include_guard(GLOBAL)

# calidra_install_runpath(<target> DESTINATION <folder> RUNPATH <runpath>)
#
# <target>, installed by install(TARGETS) to <folder> under the prefix,
# carries <runpath> there. Its build tree RUNPATH names the folders of the
# shared libraries it links, worked out once every target is known.
function(calidra_install_runpath target)
	cmake_parse_arguments(PARSE_ARGV 1 ARG "" "DESTINATION;RUNPATH" "")
	if(ARG_UNPARSED_ARGUMENTS OR NOT ARG_DESTINATION OR NOT ARG_RUNPATH)
		message(FATAL_ERROR "calidra_install_runpath(${target} DESTINATION folder RUNPATH runpath)")
	endif()
	set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "")
	# Deferred to the end of the top folder, after the install rules of every
	# folder, with the arguments' values of now.
	cmake_language(EVAL CODE "
		cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]]
			CALL _calidra_link_runpath [[${target}]] [[${ARG_DESTINATION}]] [[${ARG_RUNPATH}]])")
endfunction()

# The shared libraries our own <target> links directly, as the link line
# has them: its own links and, through static and interface libraries and
# the public links of shared ones, what they pass on.
function(_calidra_linked_shared_libraries target result)
	get_target_property(pending ${target} LINK_LIBRARIES)
	set(seen)
	set(shared)
	while(pending)
		list(POP_FRONT pending item)
		string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
		if(NOT TARGET "${item}" OR item IN_LIST seen)
			continue()
		endif()
		list(APPEND seen ${item})
		get_target_property(aliased ${item} ALIASED_TARGET)
		if(aliased)
			list(APPEND pending ${aliased})
			continue()
		endif()
		get_target_property(imported ${item} IMPORTED)
		if(imported)
			continue()
		endif()
		get_target_property(type ${item} TYPE)
		if(type STREQUAL "SHARED_LIBRARY")
			list(APPEND shared ${item})
		endif()
		get_target_property(passed ${item} INTERFACE_LINK_LIBRARIES)
		if(passed)
			list(APPEND pending ${passed})
		endif()
	endwhile()
	set(${result} ${shared} PARENT_SCOPE)
endfunction()

function(_calidra_link_runpath target destination runpath)
	_calidra_linked_shared_libraries(${target} libraries)
	set(folders)
	foreach(library IN LISTS libraries)
		list(APPEND folders "$<TARGET_FILE_DIR:${library}>")
	endforeach()
	if(NOT folders)
		return()
	endif()
	list(JOIN folders ":" buildRunpath)
	string(REPLACE "$" "\\$" runpath "${runpath}")
	target_link_options(${target} PRIVATE "LINKER:-rpath,${buildRunpath}")
	install(CODE "
		file(RPATH_CHANGE
			FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/$<TARGET_FILE_NAME:${target}>\"
			OLD_RPATH \"${buildRunpath}\"
			NEW_RPATH \"${runpath}\")")
endfunction()
