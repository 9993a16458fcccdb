/*
 * Checks the 68000 address map by reading and writing through the bus and comparing the results
 * with the ROM and RAM arrays behind it. Map changes go through the bank register,
 * select_vector_page, lock_backup_ram and bus_reset, and several tests look at page_table
 * directly, which is indexed by 64 KB page. Each test starts from the fixture's default build
 * unless it calls build with other sizes.
 */
#include "tests/bus/bus_fixture.h"

using address_map = bus_fixture;

TEST_F(address_map, VectorPageOnAndOff) {
    EXPECT_EQ(cpu_read16(0x000000), system_rom[0] << 8 | system_rom[1]);
    EXPECT_EQ(cpu_read8(0x00007F), system_rom[0x7F]);
    // The system ROM overlay ends at 0x7F; the rest of the first page shows the program ROM.
    EXPECT_EQ(cpu_read16(0x000080), prom[0x80] << 8 | prom[0x81]);
    EXPECT_EQ(cpu_read8(0x00FFFF), prom[0xFFFF]);
    select_vector_page(0);
    EXPECT_EQ(cpu_read16(0x000000), prom[0] << 8 | prom[1]);
    select_vector_page(1);
    EXPECT_EQ(cpu_read8(0x000000), system_rom[0]);
    // The program vectors are selected again first, so that the reset has something to undo.
    select_vector_page(0);
    bus_reset();
    EXPECT_EQ(cpu_read8(0x000000), system_rom[0]);
}

TEST_F(address_map, ProgramRomFirstMegabyteAndSystemRomMirrors) {
    EXPECT_EQ(cpu_read8(0x010000), prom[0x10000]);
    EXPECT_EQ(cpu_read8(0x0FFFFF), prom[0xFFFFF]);
    EXPECT_EQ(cpu_read8(0xC00000), system_rom[0]);
    EXPECT_EQ(cpu_read8(0xC10005), system_rom[0x10005]);
    // The system ROM repeats every 0x20000 bytes, so offset 0x20005 comes back to 5.
    EXPECT_EQ(cpu_read8(0xC20005), system_rom[5]);
    EXPECT_EQ(cpu_read8(0xCFFFFF), system_rom[0x1FFFF]);
    // A 192 KB program ROM repeats within the first megabyte: 0x030001 wraps to 1, while 0x020003
    // is still inside it.
    build(0x30000);
    EXPECT_EQ(cpu_read8(0x030001), prom[1]);
    EXPECT_EQ(cpu_read8(0x0F0002), prom[0x2]);  // page 15: 15 x 64 KB mod 192 KB = 0
    EXPECT_EQ(cpu_read8(0x020003), prom[0x20003]);
}

TEST_F(address_map, BankWindow) {
    struct bank_case {
        uint32_t address;
        uint8_t value;
        uint32_t bank;
        uint32_t shown;  // P-ROM offset seen at 0x200000
    };
    // The low three bits of the value pick the megabyte. Value 0x07 gives bank 0x700000, which
    // wraps to 0x300000 in the 4 MB after the first megabyte and so shows offset 0x400000. Value
    // 0x0C loses its bit 3 and acts as 4, which wraps to the start of that area.
    const bank_case cases[] = {
        {0x2FFFF1, 0x03, 0x300000, 0x400000}, {0x2FFFF0, 0x07, 0x700000, 0x400000},
        {0x2FFFFF, 0x01, 0x100000, 0x200000}, {0x2FFFF8, 0x0C, 0x400000, 0x100000},
        {0x2FFFF4, 0x00, 0x000000, 0x100000},
    };
    for (const bank_case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.address << " " << int{c.value});
        cpu_write8(c.address, c.value);
        EXPECT_EQ(bank_offset, c.bank);
        EXPECT_EQ(page_table.read_pages[0x20], prom.data() + c.shown);
        // Reads the window's last page, the one that also holds the bank register. For value 0x03
        // the expected offset is 0x3F0000 + 0x100000 + 0x1234 = 0x4F1234.
        EXPECT_EQ(cpu_read8(0x2F1234), prom[(c.shown - 0x100000 + 0xF0000) % 0x400000 + 0x100000 + 0x1234]);
    }
    // A word write counts with its own low bits.
    slow_write16(0x2FFFF2, 0x0102);
    EXPECT_EQ(bank_offset, 0x200000u);
    bus_reset();
    EXPECT_EQ(bank_offset, 0u);
    EXPECT_EQ(cpu_read8(0x200000), prom[0x100000]);
}

TEST_F(address_map, WritesOutsideTheBankRegisterChangeNothing) {
    // One byte below the register's first address, 0x2FFFF0.
    cpu_write8(0x2FFFEF, 0x03);
    slow_write16(0x200000, 0x0003);
    EXPECT_EQ(bank_offset, 0u);
    // With just one megabyte of program ROM the window repeats that megabyte, and the bank
    // register has no effect.
    build(0x100000);
    EXPECT_EQ(cpu_read8(0x200000), prom[0]);
    EXPECT_EQ(cpu_read8(0x2F0001), prom[0xF0001]);
    cpu_write8(0x2FFFF0, 0x03);
    EXPECT_EQ(bank_offset, 0u);
    EXPECT_EQ(cpu_read8(0x200000), prom[0]);
}

TEST_F(address_map, WorkRamMirrors) {
    cpu_write8(0x100000, 0x5C);
    EXPECT_EQ(cpu_read8(0x110000), 0x5C);
    EXPECT_EQ(cpu_read8(0x1F0000), 0x5C);
    // The top of the mirrored area reaches the last byte of the 64 KB array.
    cpu_write8(0x1FFFFF, 0x77);
    EXPECT_EQ(work_ram[0xFFFF], 0x77);
    bus_reset();
    EXPECT_EQ(cpu_read8(0x100000), 0x5C);
}

TEST_F(address_map, BackupRamLock) {
    // Backup RAM starts out locked, so this write is lost.
    cpu_write8(0xD00000, 0x42);
    EXPECT_EQ(cpu_read8(0xD00000), 0x00);
    lock_backup_ram(0);
    cpu_write8(0xD00000, 0x42);
    EXPECT_EQ(cpu_read8(0xD00000), 0x42);
    EXPECT_EQ(cpu_read8(0xDF0000), 0x42);
    lock_backup_ram(1);
    // The lock stops writes but leaves the contents readable.
    cpu_write8(0xD00000, 0x43);
    EXPECT_EQ(cpu_read8(0xD00000), 0x42);
    lock_backup_ram(0);
    // Unlocked just before the reset, so the lost write below shows that the reset locks it again.
    bus_reset();
    cpu_write8(0xD00000, 0x44);
    EXPECT_EQ(cpu_read8(0xD00000), 0x42);
}

TEST_F(address_map, NoBackupRamReadsAllOnes) {
    build(0x500000, 0);
    lock_backup_ram(0);
    cpu_write8(0xD00000, 0x42);
    EXPECT_EQ(cpu_read8(0xD00000), 0xFF);
    // The array itself is checked too, since the all-ones read alone would not show where the
    // write went.
    EXPECT_EQ(backup_ram[0], 0);
}

TEST_F(address_map, RomWritesAreIgnoredAndUnmappedReadsAreAllOnes) {
    for (uint32_t address : {0x000000u, 0x000100u, 0x0FFFFFu, 0xC00000u, 0xCFFFFFu}) {
        uint8_t before = cpu_read8(address);
        // The complement differs in each bit, so a write that got through could not go unnoticed.
        cpu_write8(address, static_cast<uint8_t>(~before));
        slow_write16(address & 0xFFFFFE, 0x1234);
        EXPECT_EQ(cpu_read8(address), before) << std::hex << address;
    }
    for (uint32_t address : {0x800000u, 0x900000u, 0xBFFFFEu, 0xE00000u, 0xFFFFFEu}) {
        EXPECT_EQ(cpu_read8(address), 0xFF) << std::hex << address;
        EXPECT_EQ(cpu_read8(address + 1), 0xFF) << std::hex << address;
        EXPECT_EQ(cpu_read16(address), 0xFFFF) << std::hex << address;
    }
    // None of these accesses may reach a device either.
    EXPECT_TRUE(device_events.empty());
}

// While a block runs logged, map edits land in the saved table and the live one stays empty.
TEST_F(address_map, EditsWhileLoggingGoToTheSavedTable) {
    page_table_record before = page_table;
    // The live table is copied before it is cleared, because the edits below build on the saved
    // one.
    saved_page_table = page_table;
    std::memset(&page_table, 0, sizeof page_table);
    access_logging = 1;
    slow_write8(0x2FFFF1, 0x02);
    select_vector_page(0);
    lock_backup_ram(0);
    access_logging = 0;
    page_table_record empty{};
    EXPECT_EQ(std::memcmp(&page_table, &empty, sizeof empty), 0);
    EXPECT_EQ(bank_offset, 0x200000u);
    // Bank 0x200000 lies one megabyte further on in the ROM, past the fixed first megabyte.
    EXPECT_EQ(saved_page_table.read_pages[0x20], prom.data() + 0x300000);
    EXPECT_EQ(saved_page_table.read_pages[0x00], prom.data());
    EXPECT_EQ(saved_page_table.write_pages[0xD5], backup_ram);
    EXPECT_EQ(before.read_pages[0x00], vector_page);

    access_logging = 1;
    bus_reset();
    access_logging = 0;
    EXPECT_EQ(std::memcmp(&page_table, &empty, sizeof empty), 0);
    // A reset while logging must rebuild the saved table byte for byte as the fixture left it.
    EXPECT_EQ(std::memcmp(&saved_page_table, &before, sizeof before), 0);
}
