// Operands: effective addresses, reads, writes and the flags of moves, as the interpreter core
// computes them.
#include "tools/translator/emitter.h"

namespace emit {

// Takes the index extension word apart: top four bits for the register, bit 11 for a long index,
// low byte for a signed displacement. 0xA8FE gives all of A2 plus 0xFFFFFFFE, which wraps to minus
// 2.
std::string emitter::index_text(uint16_t w) {
    const int x = w >> 12;
    const std::string reg = x < 8 ? dreg(x) : areg(x - 8);
    const std::string idx = (w & 0x800) ? reg : "static_cast<uint32_t>(static_cast<int16_t>(" + reg + "))";
    const uint32_t disp = static_cast<uint32_t>(static_cast<int8_t>(w & 0xFF));
    return hex(disp) + " + " + idx;
}

// Emits a constant called name, so each name can be used once per block. Modes 0, 1 and 11 must be
// dealt with by the caller, as the default case takes whatever is left as PC-indexed.
std::string emitter::address_of(int mode, int reg, int size, const std::string& name) {
    // Byte steps on A7 are 2, which keeps the stack pointer even.
    const uint32_t step = (size == 1 && reg == 7) ? 2 : static_cast<uint32_t>(size);
    switch (mode) {
        case 2:
            line("const uint32_t " + name + " = " + areg(reg) + ";");
            break;
        case 3:
            line("const uint32_t " + name + " = " + areg(reg) + ";");
            // The old value is already in the constant, so the access uses the address before the
            // step.
            line(areg(reg) + format(" += %u;", step));
            break;
        case 4:
            line(areg(reg) + format(" -= %u;", step));
            line("const uint32_t " + name + " = " + areg(reg) + ";");
            break;
        case 5: {
            const uint32_t disp = static_cast<uint32_t>(static_cast<int16_t>(next_ext()));
            line("const uint32_t " + name + " = " + areg(reg) + " + " + hex(disp) + ";");
            break;
        }
        case 6: {
            const uint16_t w = next_ext();
            line("const uint32_t " + name + " = " + areg(reg) + " + " + index_text(w) + ";");
            break;
        }
        case 7:
            line("const uint32_t " + name + " = " +
                 address_text(static_cast<uint32_t>(static_cast<int16_t>(next_ext()))) + ";");
            break;
        case 8:
            line("const uint32_t " + name + " = " + address_text(next_ext32()) + ";");
            break;
        case 9: {
            // The base is the address of the extension word, so it is saved before next_ext moves
            // ext on. With the opcode at 0x1000 and displacement 0x10 the result is 0x1012.
            const uint32_t base = ext;
            const uint32_t disp = static_cast<uint32_t>(static_cast<int16_t>(next_ext()));
            line("const uint32_t " + name + " = " + address_text(base + disp) + ";");
            break;
        }
        default: {
            const uint32_t base = ext;
            const uint16_t w = next_ext();
            line("const uint32_t " + name + " = " + address_text(base) + " + " + index_text(w) + ";");
            break;
        }
    }
    return name;
}

uint32_t emitter::immediate(int size) {
    // A byte immediate still takes up a whole extension word; its value is the low half.
    if (size == 1) return next_ext() & 0xFF;
    if (size == 2) return next_ext();
    return next_ext32();
}

std::string emitter::read(int mode, int reg, int size, const std::string& name) {
    if (mode == 0) {
        line("const uint32_t " + name + " = " + dreg(reg) +
             (size == 4 ? "" : std::string(" & ") + mask_text(size)) + ";");
    } else if (mode == 1) {
        line("const uint32_t " + name + " = " + areg(reg) +
             (size == 4 ? "" : std::string(" & ") + mask_text(size)) + ";");
    } else if (mode == 11) {
        line("const uint32_t " + name + " = " + hex(immediate(size)) + ";");
    } else {
        // The suffix keeps the address constant apart from the value constant in the same block.
        const std::string a = address_of(mode, reg, size, name + "_address");
        line("const uint32_t " + name + " = mem_read" + bits(size) + "(" + a + ");");
    }
    return name;
}

// Byte and word writes keep the upper register bits: writing byte 0xFF to 0x12345678 gives
// 0x123456FF.
void emitter::set_dn(int size, int reg, const std::string& value) {
    if (size == 4)
        line(dreg(reg) + " = " + value + ";");
    else
        line(dreg(reg) + " = (" + dreg(reg) + (size == 1 ? " & 0xFFFFFF00u) | ((" : " & 0xFFFF0000u) | ((") +
             value + ") & " + mask_text(size) + ");");
}

void emitter::write(int mode, int reg, int size, const std::string& value, const std::string& name) {
    if (mode == 0) {
        set_dn(size, reg, value);
        return;
    }
    // The address is worked out anew here, stepping registers and taking extension words. After a
    // read of the same memory operand, this would do both twice.
    const std::string a = address_of(mode, reg, size, name);
    line(std::string("mem_write") + bits(size) + "(" + a + ", " + value + ");");
}

// The text of v is pasted in twice and without parentheses, so it should be a plain name. Bits
// above the operand size are ignored.
void emitter::nz(int size, const std::string& v) {
    line(format("cpu_state.n = (%s >> %d) & 1;", v.c_str(), top_bit(size)));
    if (size == 4)
        line("cpu_state.z = " + v + " == 0;");
    else
        line("cpu_state.z = (" + v + " & " + mask_text(size) + ") == 0;");
}

// X is left alone, as moves and logical operations require.
void emitter::logic_flags(int size, const std::string& v) {
    nz(size, v);
    line("cpu_state.v = 0;");
    line("cpu_state.c = 0;");
}

}  // namespace emit
