# Build-time assembly of our own 68000 and Z80 programs (test programs, system ROM, cartridge).
find_program(M68K_AS m68k-linux-gnu-as REQUIRED)
find_program(M68K_LD m68k-linux-gnu-ld REQUIRED)
find_program(M68K_OBJCOPY m68k-linux-gnu-objcopy REQUIRED)
find_program(M68K_GCC m68k-linux-gnu-gcc)
find_program(Z80ASM z80asm REQUIRED)

# add_m68k_binary(NAME SOURCES a.s [b.c ...] [ORIGIN addr] [LINKER_SCRIPT file] [OUTPUT file])
# Assembles (as -m68000) or compiles (gcc -mcpu=68000, freestanding) the sources, links them at
# ORIGIN (default 0) or with the linker script, and writes the raw big-endian image to OUTPUT
# (default: NAME.bin in the current binary folder). A target named NAME builds it.
function(add_m68k_binary name)
  cmake_parse_arguments(ARG "" "ORIGIN;LINKER_SCRIPT;OUTPUT" "SOURCES;INCLUDES" ${ARGN})
  if(NOT ARG_ORIGIN)
    set(ARG_ORIGIN 0)
  endif()
  if(NOT ARG_OUTPUT)
    set(ARG_OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}.bin)
  endif()
  set(objdir ${CMAKE_CURRENT_BINARY_DIR}/${name}.objs)
  set(objects)
  set(include_flags)
  foreach(inc ${ARG_INCLUDES} ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND include_flags -I ${inc})
  endforeach()
  foreach(src ${ARG_SOURCES})
    get_filename_component(abs ${src} ABSOLUTE)
    get_filename_component(base ${src} NAME)
    set(obj ${objdir}/${base}.o)
    if(abs MATCHES "\\.c$")
      if(NOT M68K_GCC)
        message(FATAL_ERROR "m68k-linux-gnu-gcc is needed for ${src}")
      endif()
      add_custom_command(OUTPUT ${obj}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${objdir}
        COMMAND ${M68K_GCC} -mcpu=68000 -ffreestanding -nostdlib -fno-pic -fno-builtin -O2 -Wall -Wextra
                ${include_flags} -c ${abs} -o ${obj}
        DEPENDS ${abs} IMPLICIT_DEPENDS C ${abs} VERBATIM)
    else()
      add_custom_command(OUTPUT ${obj}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${objdir}
        COMMAND ${M68K_AS} -m68000 --register-prefix-optional ${include_flags} -o ${obj} ${abs}
        DEPENDS ${abs} VERBATIM)
    endif()
    list(APPEND objects ${obj})
  endforeach()
  if(ARG_LINKER_SCRIPT)
    get_filename_component(script ${ARG_LINKER_SCRIPT} ABSOLUTE)
    set(link_flags -T ${script})
    set(link_deps ${script})
  else()
    set(link_flags -Ttext=${ARG_ORIGIN} -e 0)
    set(link_deps)
  endif()
  set(elf ${objdir}/${name}.elf)
  add_custom_command(OUTPUT ${ARG_OUTPUT}
    COMMAND ${M68K_LD} -z noexecstack ${link_flags} -o ${elf} ${objects}
    COMMAND ${M68K_OBJCOPY} -O binary ${elf} ${ARG_OUTPUT}
    DEPENDS ${objects} ${link_deps} VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${ARG_OUTPUT})
endfunction()

# add_z80_binary(NAME SOURCE file.asm [OUTPUT file]): z80asm into a raw image; target NAME.
function(add_z80_binary name)
  cmake_parse_arguments(ARG "" "SOURCE;OUTPUT" "DEPENDS" ${ARGN})
  if(NOT ARG_OUTPUT)
    set(ARG_OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}.bin)
  endif()
  get_filename_component(abs ${ARG_SOURCE} ABSOLUTE)
  get_filename_component(dir ${abs} DIRECTORY)
  add_custom_command(OUTPUT ${ARG_OUTPUT}
    COMMAND ${Z80ASM} -I ${dir} -o ${ARG_OUTPUT} ${abs}
    DEPENDS ${abs} ${ARG_DEPENDS} VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${ARG_OUTPUT})
endfunction()
