# Compiles one line, `#include <HEADER>`, for each of HEADERS as a file of
# the program would be compiled: with the very command the build uses for
# PROGRAM_FILE, read from COMPILE_COMMANDS. EXPECT is "refused" (every
# header must be missing from the program's include path) or "compiles"
# (every header must compile). Scratch files go to SCRATCH.
#
#	cmake -DCOMPILE_COMMANDS=... -DPROGRAM_FILE=... -DSCRATCH=...
#	      -DEXPECT=refused "-DHEADERS=A.h;B.h" -P CompileInProgram.cmake
foreach(variable COMPILE_COMMANDS PROGRAM_FILE SCRATCH EXPECT HEADERS)
	if(NOT DEFINED ${variable})
		message(FATAL_ERROR "CompileInProgram: ${variable} is not set")
	endif()
endforeach()

file(READ ${COMPILE_COMMANDS} commands)
string(JSON count LENGTH ${commands})
math(EXPR last "${count} - 1")
set(program_command "")
foreach(index RANGE ${last})
	string(JSON file GET ${commands} ${index} file)
	if(file STREQUAL PROGRAM_FILE)
		string(JSON program_command GET ${commands} ${index} command)
		string(JSON directory GET ${commands} ${index} directory)
		break()
	endif()
endforeach()
if(program_command STREQUAL "")
	message(FATAL_ERROR "CompileInProgram: ${COMPILE_COMMANDS} has no command for ${PROGRAM_FILE}")
endif()

# The compiler and its flags, without what names the output and the input.
separate_arguments(words UNIX_COMMAND "${program_command}")
set(flags "")
set(skip_next FALSE)
foreach(word ${words})
	if(skip_next)
		set(skip_next FALSE)
	elseif(word MATCHES "^-(o|c|MT|MF)$")
		set(skip_next TRUE)
	elseif(NOT word STREQUAL "-MD")
		list(APPEND flags "${word}")
	endif()
endforeach()

file(MAKE_DIRECTORY ${SCRATCH})
set(wrong "")
foreach(header ${HEADERS})
	string(MAKE_C_IDENTIFIER ${header} stem)
	set(probe ${SCRATCH}/${stem}.cpp)
	file(WRITE ${probe} "#include <${header}>\n")
	execute_process(COMMAND ${flags} -fsyntax-only ${probe}
		WORKING_DIRECTORY ${directory}
		RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
	# Refused means not found, not broken in some other way.
	string(FIND "${output}" "${header}: No such file or directory" missing)
	if(EXPECT STREQUAL "refused" AND (result EQUAL 0 OR missing EQUAL -1))
		list(APPEND wrong ${header})
		message("${header}: a program file that includes it compiles, or fails for another reason:\n${output}")
	elseif(EXPECT STREQUAL "compiles" AND NOT result EQUAL 0)
		list(APPEND wrong ${header})
		message("${header}: a program file that includes it does not compile:\n${output}")
	endif()
endforeach()
if(wrong)
	message(FATAL_ERROR "Expected ${EXPECT} in ${PROGRAM_FILE}'s compile, but not: ${wrong}")
endif()
