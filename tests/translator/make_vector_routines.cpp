// Writes one single-instruction routine for each sampled vector, translated from the vector's own
// memory at its own PC. Usage: make_vector_routines OUT.cpp (the vectors from vector_folder).
#include <cstdio>
#include <map>
#include "tests/translator/vector_file.h"
#include "tools/translator/translator.h"

namespace {

std::map<uint32_t, uint16_t> memory;

bool vector_word(uint32_t address, uint16_t* word) {
    auto it = memory.find(address & 0xFFFFFE);
    if (it == memory.end()) return false;
    *word = it->second;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    code_word = vector_word;
    std::string units =
        "// Generated from the recorded 68000 vectors: do not edit.\n"
        "#include \"recompiled/routine_helpers.h\"\n#include \"tests/translator/vector_routines.h\"\n\n"
        "namespace {\n\n" +
        unit_helpers();
    std::string table = "const vector_routine vector_routines[] = {\n";
    size_t count = 0;
    const std::string dir = vector_folder();
    int file_index = 0;
    for (const char* file : vector_files) {
        if (!sampled_file(file)) continue;
        std::vector<recorded_vector> all;
        if (!read_vector_file(dir + "/" + file + ".json.bin", all)) {
            std::fprintf(stderr, "error: cannot read the vectors of %s\n", file);
            return 1;
        }
        for (size_t k : sample_of(all)) {
            const test_vector& v = all[k].v;
            memory.clear();
            for (const ram_word& w : v.initial.ram) memory[w.address & 0xFFFFFE] = w.value;
            const uint32_t pc = (v.initial.reg[18] - 4) & 0xFFFFFF;
            memory[pc] = static_cast<uint16_t>(v.initial.prefetch[0]);
            memory[(pc + 2) & 0xFFFFFF] = static_cast<uint16_t>(v.initial.prefetch[1]);
            if (!decode_at(pc).valid) continue;
            char name[32];
            std::snprintf(name, sizeof name, "v_%d_%zu", file_index, k);
            units += '\n';
            units += emit_single(pc, name);
            char line[96];
            std::snprintf(line, sizeof line, "    {\"%s\", %zu, %s},\n", file, k, name);
            table += line;
            count++;
        }
        file_index++;
    }
    units += "\n}  // namespace\n\n";
    table += "};\nconst size_t vector_routine_count = " + std::to_string(count) + ";\n";
    std::FILE* f = std::fopen(argv[1], "w");
    if (!f) return 1;
    std::fputs((units + table).c_str(), f);
    return std::fclose(f) == 0 ? 0 : 1;
}
