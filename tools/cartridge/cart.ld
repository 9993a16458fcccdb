/* The demo cartridge's program: the first P-ROM file at 0, its variables in work RAM after the result
   block. */
OUTPUT_FORMAT("elf32-m68k")
ENTRY(cart_start)
MEMORY
{
    rom (rx) : ORIGIN = 0x000000, LENGTH = 1M
    ram (rw) : ORIGIN = 0x100100, LENGTH = 0xDF00
}
SECTIONS
{
    .text : { KEEP(*(.vectors)) *(.text*) *(.rodata*) . = ALIGN(2); } > rom
    .data : { _data_start = .; *(.data*) . = ALIGN(2); _data_end = .; } > ram AT > rom
    _data_load = LOADADDR(.data);
    .bss (NOLOAD) : { _bss_start = .; *(.bss*) *(COMMON) . = ALIGN(2); _bss_end = .; } > ram
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}
