# Test executables of one area, each discovered test named "<area>.Suite.Case".
include_guard(GLOBAL)

# calidra_add_test(<name> SOURCES file... [LIBS target...] [PREFIX prefix]
#                  [DISCOVERY_TIMEOUT seconds] [PROPERTIES name value...])
#
# Builds the GoogleTest executable <name> from SOURCES, linked to LIBS, the
# shared test helpers and our warnings, and registers every test in it with
# CTest under PREFIX, by default the name of the folder it is written in
# followed by a dot ("board." in tests/board). PROPERTIES are set on each
# discovered test (a timeout, an environment, labels); DISCOVERY_TIMEOUT
# gives listing the tests more than the default few seconds, for
# executables that load the whole program first.
function(calidra_add_test name)
	cmake_parse_arguments(PARSE_ARGV 1 ARG "" "PREFIX;DISCOVERY_TIMEOUT" "SOURCES;LIBS;PROPERTIES")
	if(ARG_UNPARSED_ARGUMENTS)
		message(FATAL_ERROR "calidra_add_test: unexpected ${ARG_UNPARSED_ARGUMENTS}")
	endif()
	if(NOT ARG_SOURCES)
		message(FATAL_ERROR "calidra_add_test: ${name} has no SOURCES")
	endif()
	if(NOT DEFINED ARG_PREFIX)
		get_filename_component(area ${CMAKE_CURRENT_SOURCE_DIR} NAME)
		set(ARG_PREFIX "${area}.")
	endif()

	add_executable(${name} ${ARG_SOURCES})
	target_link_libraries(${name} PRIVATE ${ARG_LIBS} calidra_test_support calidra_warnings)

	set(discovery TEST_PREFIX "${ARG_PREFIX}")
	if(DEFINED ARG_DISCOVERY_TIMEOUT)
		list(APPEND discovery DISCOVERY_TIMEOUT ${ARG_DISCOVERY_TIMEOUT})
	endif()
	if(ARG_PROPERTIES)
		list(APPEND discovery PROPERTIES ${ARG_PROPERTIES})
	endif()
	gtest_discover_tests(${name} ${discovery})
endfunction()
