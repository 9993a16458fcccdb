/* The sound command protocol between the 68000 and our Z80 sound driver. Plain C: the 68000 programs,
 * the build tool and the tests include it.
 *
 * The 68000 writes a command byte to the sound register (0x320000); the Z80 takes it in its NMI
 * within a few hundred Z80 cycles (about a thousand 68000 cycles) and answers at once by writing the
 * reply latch, which the 68000 reads back at the same address. A command written before the previous one has
 * been taken may replace it, so the 68000 either sends at most one command per video frame or waits for the
 * reply. The same command twice in a row gives the same reply: send SND_CMD_NOP (reply 0x00) in between when
 * the second one must be told apart.
 *
 * Commands run at the driver's ticks (timer B, about 60 a second), at most four a tick, in the order
 * they came.
 *
 * Once a driver is ready after its reset (a few thousand Z80 cycles) it writes its ping reply, so the
 * 68000 can poll the reply for SND_PING_CART or SND_PING_SYSTEM after selecting a sound ROM; a
 * command written before that waits and is taken as soon as the driver is ready. */
#ifndef QUARVEX_SOUND_COMMANDS_H
#define QUARVEX_SOUND_COMMANDS_H

#define SND_CMD_NOP 0x00    /* nothing; reply 0x00 */
#define SND_CMD_PING 0x01   /* reply SND_PING_CART or SND_PING_SYSTEM */
#define SND_CMD_STOP 0x02   /* music and effects stop at the next tick; reply 0x02 */
#define SND_CMD_STATUS 0x03 /* reply SND_STATUS | SND_STATUS_* bits */
#define SND_CMD_SONG 0x10   /* + song 0-15: the song starts at the next tick; reply the command */
#define SND_CMD_EFFECT 0x20 /* + effect 0-31: the effect starts at the next tick; reply the command */

#define SND_PING_CART 0xA5   /* the cartridge's driver (M-ROM) */
#define SND_PING_SYSTEM 0x5A /* the system sound driver ("bios-snd.rom") */
#define SND_REPLY_BAD 0xFE   /* unknown command, or a song or effect this ROM does not hold */
#define SND_REPLY_BUSY 0xFD  /* sixteen commands are already waiting; this one was dropped */

#define SND_STATUS 0x40         /* status replies are 0x40-0x47 */
#define SND_STATUS_SONG 0x01    /* a song is playing */
#define SND_STATUS_EFFECT 0x02  /* an effect is playing */
#define SND_STATUS_WAITING 0x04 /* commands taken but not yet started */

/* The cartridge's songs. */
#define SND_SONG_TITLE 0   /* loops; opens with a count-in of four SSG ticks a quarter note apart */
#define SND_SONG_STAGE 1   /* loops */
#define SND_SONG_FANFARE 2 /* ends by itself */
#define SND_SONG_COUNT 3

/* The system sound driver's only song, which it also plays by itself after its reset. */
#define SND_SONG_JINGLE 0

/* The cartridge's effects. */
#define SND_EFFECT_CHIME 0     /* FM: A4, 440 Hz */
#define SND_EFFECT_BEEP 1      /* SSG tone: A5, 880 Hz */
#define SND_EFFECT_SNARE 2     /* ADPCM-A */
#define SND_EFFECT_VOICE 3     /* ADPCM-B */
#define SND_EFFECT_EXPLOSION 4 /* SSG noise and ADPCM-A */
#define SND_EFFECT_COIN 5      /* SSG tones */
#define SND_EFFECT_COUNT 6

#endif
