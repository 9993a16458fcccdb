// Finding the code: entry points by recursive descent from the seeds, then routines over them.
#include <algorithm>
#include "tools/translator/translator.h"

namespace {

// Works in two passes over the code reached from the seeds. The first decodes from a worklist and
// collects the entry points; the second takes them in ascending order and grows a routine from
// each one that has no owner yet. The second pass needs the complete entry set, because meeting an
// entry point decides whether code is claimed, copied or cut.
bool same_range(uint32_t a, uint32_t b) { return code_range(a) >= 0 && code_range(a) == code_range(b); }

}  // namespace

bool can_enter(uint32_t address) {
    if ((address & 1) || code_range(address) < 0) return false;
    const instruction in = decode_at(address);
    return in.valid && flow_of(in).translated;
}

code_plan find_code(const std::vector<uint32_t>& seeds, size_t foreign_budget) {
    code_plan plan;
    std::set<uint32_t> visited;
    std::vector<uint32_t> work;
    // Refused addresses are dropped silently, so the seeds need no checking beforehand.
    auto add_entry = [&](uint32_t a) {
        if (!can_enter(a)) return;
        plan.entries.insert(a);
        work.push_back(a);
    };
    for (uint32_t s : seeds) add_entry(s);
    while (!work.empty()) {
        const uint32_t x = work.back();
        work.pop_back();
        if (!visited.insert(x).second) continue;
        const instruction in = decode_at(x);
        if (!in.valid) continue;
        const flow f = flow_of(in);
        // Done before the translated test, so an instruction that is not translated can still make
        // its successor an entry point.
        if (f.next_is_entry && same_range(x, in.next)) add_entry(in.next);
        if (!f.translated) continue;
        if (f.has_target) {
            const uint32_t t = f.target;
            if (f.followed) {
                if (!(t & 1) && same_range(x, t)) {
                    // A branch at 0x1000 to 0x1010 is just walked; one to 0x0FF0 also becomes an
                    // entry point, and visited drops the second push.
                    work.push_back(t);
                    // Every loop closes with a branch back: its head must be a place to stop at.
                    if (t <= x) add_entry(t);
                }
            } else {
                add_entry(t);
            }
        }
        if (f.falls_through && same_range(x, in.next)) work.push_back(in.next);
    }

    for (uint32_t e : plan.entries) {
        if (plan.owner.count(e)) continue;
        routine_plan r;
        r.first = e;
        r.entries.push_back(e);
        plan.owner[e] = e;
        std::vector<uint32_t> todo{e};
        while (!todo.empty()) {
            const uint32_t x = todo.back();
            todo.pop_back();
            if (r.code.count(x) || r.cut.count(x)) continue;
            if (x != e && plan.entries.count(x)) {
                auto it = plan.owner.find(x);
                if (it != plan.owner.end()) {
                    // Code owned by another routine is copied while this one holds fewer than
                    // foreign_budget instructions: with 400, such an entry point met at 399 is
                    // copied and at 400 is cut. The size is tested just at these points, so a
                    // routine can grow past the budget.
                    if (it->second != e && r.code.size() >= foreign_budget) {
                        r.cut.insert(x);
                        continue;
                    }
                } else {
                    plan.owner[x] = e;
                    r.entries.push_back(x);
                }
            }
            const instruction in = decode_at(x);
            if (!in.valid) continue;
            const flow f = flow_of(in);
            if (!f.translated) continue;
            r.code.insert(x);
            // The code after a call comes back through the executor: keep it in the caller's routine.
            if (f.next_is_entry && plan.entries.count(in.next) && !plan.owner.count(in.next) &&
                same_range(e, in.next))
                todo.push_back(in.next);
            if (f.falls_through && same_range(e, in.next)) todo.push_back(in.next);
            if (f.has_target && f.followed && !(f.target & 1) && same_range(e, f.target))
                todo.push_back(f.target);
        }
        // Entry points below e already have owners when its walk starts, so e stays first after
        // sorting.
        std::sort(r.entries.begin(), r.entries.end());
        plan.routines.push_back(std::move(r));
    }
    return plan;
}
