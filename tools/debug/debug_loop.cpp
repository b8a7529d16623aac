// The stepping instantiation of the machine's run loop: the one loop of
// vm/run_loop.hpp, with the session's hook before every instruction.
#include "session.hpp"
#include "vm/run_loop.hpp"

namespace quorin::debugger {

namespace {

struct SessionHooks {
  static constexpr bool kStepping = true;
  Session& session;
  void before(VMState& s) { session.before(s); }
};

}  // namespace

void runStepping(VMState& s, Session& session) {
  SessionHooks hooks{session};
  runLoop(s, hooks);
}

}  // namespace quorin::debugger
