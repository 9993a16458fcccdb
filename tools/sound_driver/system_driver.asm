; "bios-snd.rom": the same driver with the start-up jingle only.
SYSTEM_DRIVER:	equ 1
	include "driver.asm"
	include "system_tables.inc"
