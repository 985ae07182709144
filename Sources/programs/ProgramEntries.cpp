// SPDX-License-Identifier: GPL-2.0-or-later
#include "ProgramEntries.hpp"

#include "DefragSession.hpp"
#include "DidivivoSession.hpp"
#include "DivuvovuSession.hpp"
#include "RazuDevadersProgram.hpp"
#include "RidevoreSession.hpp"
#include "TurboPascalDemo.hpp"
#include "ZurazedeSession.hpp"

namespace {

// A program leaves the screen at the prompt as it is.
template <typename Run> GuestEntry program(const char* name, Run run) {
    // The lambda holds its own copy of run, so the entry still works after this function has
    // returned.
    return {name, [run](GuestContext& ctx, const Params& params) {
                run(ctx, params);
                // Asked once run has come back: the sessions' results are not looked at, so this
                // is where a run cut short is told from one that ended by itself.
                return ctx.stopping() ? GuestEnd::stopped : GuestEnd::returned;
            }};
}

} // namespace

// Every session is a temporary made inside its entry's lambda, so no session object carries over
// to the next run.
GuestEntries programEntries() {
    return {
        program("defrag",
                [](GuestContext& ctx, const Params& p) { DefragSession(ctx).run(hasWord(p, {"AUTO"})); }),
        program("razudevaders",
                [](GuestContext& ctx, const Params& p) {
                    RazuDevadersProgram(ctx).runRazuDevaders(hasWord(p, {"AUTORUN", "AUTO"}));
                }),
        program("ridevore",
                [](GuestContext& ctx, const Params& p) {
                    // Only the first word asks for the computer's player.
                    const bool computer =
                        ctx.ghostActive() || (!p.empty() && hasWord({p.front()}, {"AUTORUN", "AUTO"}));
                    // With the words "X AUTO" the person plays, since "X" is in front; an active
                    // ghost plays whatever the words are. front() needs a word, hence the empty
                    // test before it.
                    RidevoreSession(ctx).run(computer);
                }),
        program("turbopascal", [](GuestContext& ctx, const Params&) { TurboPascalDemo(ctx).run(); }),
        program("zurazede",
                [](GuestContext& ctx, const Params& p) { ZurazedeSession(ctx).run(hasWord(p, {"AUTO"})); }),
        program("divuvovu",
                [](GuestContext& ctx, const Params& p) { DivuvovuSession(ctx).run(hasWord(p, {"AUTO"})); }),
        program("didivivo", [](GuestContext& ctx, const Params&) { DidivivoSession(ctx).run(); }),
    };
}
