# quarvex_translate(NAME
#     DESCRIPTOR symbol DESCRIPTOR_HEADER header DESCRIPTOR_SOURCES file...
#     ROM_PATH dir [BIOS_PATH dir] [BIOS file] [ROM_FILES file...] [MISSES file...] [ENTRIES hex...]
#     [UNITS n] [PREFIX name] [FOLLOW n] [DEPENDS target...] [WERROR])
# Builds a translator for the game whose descriptor is compiled from DESCRIPTOR_SOURCES, runs it at build
# time on the ROM set in ROM_PATH (after the DEPENDS targets have made it) and compiles its output into
# the static library NAME, which defines <PREFIX>_entry_table and <PREFIX>_entry_count (PREFIX defaults
# to the descriptor's short name; give it when a header names the table). ROM_FILES and MISSES are
# watched: a change translates again. WERROR makes a warning in the generated code fail the build.
include_guard(GLOBAL)

function(quarvex_translate name)
  cmake_parse_arguments(ARG "WERROR" "DESCRIPTOR;DESCRIPTOR_HEADER;ROM_PATH;BIOS_PATH;BIOS;UNITS;PREFIX;FOLLOW"
                        "DESCRIPTOR_SOURCES;ROM_FILES;MISSES;ENTRIES;DEPENDS" ${ARGN})
  if(NOT ARG_UNITS)
    set(ARG_UNITS 16)
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name})
  set(main ${CMAKE_CURRENT_BINARY_DIR}/${name}_translator_main.cpp)
  file(CONFIGURE OUTPUT ${main} CONTENT
"// The translator for the game described by @ARG_DESCRIPTOR@.
#include \"@ARG_DESCRIPTOR_HEADER@\"
#include \"tools/translator/translator.h\"

int main(int argc, char** argv) { return translator_main(argc, argv, @ARG_DESCRIPTOR@); }
")
  add_executable(${name}_translator ${main} ${ARG_DESCRIPTOR_SOURCES})
  target_link_libraries(${name}_translator PRIVATE translator)
  target_include_directories(${name}_translator PRIVATE ${PROJECT_SOURCE_DIR})

  set(args --out ${out} --rom-path ${ARG_ROM_PATH} --units ${ARG_UNITS})
  if(ARG_BIOS_PATH)
    list(APPEND args --bios-path ${ARG_BIOS_PATH})
  endif()
  if(ARG_BIOS)
    list(APPEND args --bios ${ARG_BIOS})
  endif()
  if(ARG_PREFIX)
    list(APPEND args --prefix ${ARG_PREFIX})
  endif()
  if(ARG_FOLLOW)
    list(APPEND args --follow ${ARG_FOLLOW})
  endif()
  foreach(m ${ARG_MISSES})
    list(APPEND args --misses ${m})
  endforeach()
  foreach(e ${ARG_ENTRIES})
    list(APPEND args --entry ${e})
  endforeach()

  set(units)
  math(EXPR last "${ARG_UNITS} - 1")
  foreach(i RANGE ${last})
    if(i LESS 10)
      list(APPEND units ${out}/routines_0${i}.cpp)
    else()
      list(APPEND units ${out}/routines_${i}.cpp)
    endif()
  endforeach()
  set(outputs ${out}/routines.h ${out}/entry_table.cpp ${units})
  add_custom_command(OUTPUT ${outputs}
    COMMAND $<TARGET_FILE:${name}_translator> ${args}
    DEPENDS ${name}_translator ${ARG_ROM_FILES} ${ARG_MISSES}
    COMMENT "Translating the 68000 code for ${name}" VERBATIM)
  add_custom_target(${name}_units DEPENDS ${outputs})
  if(ARG_DEPENDS)
    add_dependencies(${name}_units ${ARG_DEPENDS})
  endif()

  add_library(${name} STATIC ${out}/entry_table.cpp ${units})
  add_dependencies(${name} ${name}_units)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} PRIVATE ${out})
  # The routines call into the machine: its libraries must come after them on the link line.
  target_link_libraries(${name} PUBLIC quarvex_machine)
  # Debug information for thousands of generated lines costs more build time than it gives.
  target_compile_options(${name} PRIVATE -g0 --param=inline-unit-growth=400 --param=max-inline-insns-single=400 --param=large-function-growth=400)
  if(ARG_WERROR)
    target_compile_options(${name} PRIVATE -Werror)
  endif()
endfunction()
