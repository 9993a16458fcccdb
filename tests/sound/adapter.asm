; Scenarios for the Z80 adapter on a flat 64 KB memory. The test patches the jump at 0 to the
; scenario it runs; the table at 0x80 lists them.
	org 0
	jp 0
	ds 0x38 - $
	halt			; maskable interrupt, mode 1 and mode 0 with 0xFF on the bus
	ds 0x66 - $
	halt			; NMI
	ds 0x80 - $
	dw prefixes, irq_im1, irq_im2, irq_im0, halted, nmi, ports

prefixes:
	ld ix,0x1234		; DD 21: 14
	ld (ix+5),0x77		; DD 36: 19
	bit 0,(ix+1)		; DD CB: 20
	ld (0x9000),bc		; ED 43: 20
	nop

irq_im1:
	im 1
	ei
	nop
	nop

irq_im2:
	ld a,0x02
	ld i,a
	im 2
	ei
	nop
	nop

irq_im0:
	im 0
	ei
	nop
	nop

halted:
	im 1
	ei
	halt
	nop

nmi:
	di
	nop
	nop
	nop

ports:
	ld a,0x12
	in a,(0x34)
	ld bc,0xAB56
	out (c),a
	halt

	ds 0x2FF - $
	dw 0x0500		; mode 2 vector for I = 0x02 and 0xFF on the bus
	ds 0x500 - $
	halt
