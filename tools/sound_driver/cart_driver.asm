; The cartridge's sound program (M-ROM): the full driver with the demo's songs and effects.
SYSTEM_DRIVER:	equ 0
	include "driver.asm"
	include "cart_tables.inc"
