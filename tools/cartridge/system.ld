/* The system ROM: 128 KB at 0xC00000, one section. */
OUTPUT_FORMAT("elf32-m68k")
ENTRY(system_reset)
SECTIONS
{
    . = 0xC00000;
    .text : { *(.text) *(.rodata*) }
    /DISCARD/ : { *(.data) *(.bss) *(.comment) *(.note*) }
}
